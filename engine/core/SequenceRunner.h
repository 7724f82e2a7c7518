#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Sequence.h"

namespace engine {

class Component;

/// A started timed sequence and what it waits for.
struct SequenceRecord {
    Sequence::Handle handle;
    Component* owner = nullptr;
    WaitKind waiting = WaitKind::NextFrame;
    double wakeTime = 0.0;
    std::uint64_t order = 0;
    bool running = false;
    bool stopped = false;
    class SequenceRunner* runner = nullptr;
    // The owner's running sequences, linked so that ending them all costs only their number.
    // The first's previous is the last.
    SequenceRecord* previousOfOwner = nullptr;
    SequenceRecord* nextOfOwner = nullptr;
};

/// Runs the timed sequences of one world: resumes them when their wait is over and ends them with
/// their component or their object's deactivation.
class SequenceRunner {
  public:
    /// Reports an exception that escaped a sequence (the world logs it).
    using ErrorHandler = std::function<void(Component&, std::exception_ptr)>;

    explicit SequenceRunner(const double& scaledTime) : now_(scaledTime) {}
    ~SequenceRunner();

    void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

    /// Runs `sequence` at once up to its first wait.
    void start(Component& owner, Sequence sequence);
    /// Ends every sequence of `owner`. Safe from inside one of them: a running one ends at its
    /// next wait.
    void stopAll(Component& owner);

    /// Resumes the sequences that waited one frame, then those whose scaled wait has passed.
    void resumeFrameAndTimed();
    /// Resumes the sequences that waited for the end of the frame.
    void resumeEndOfFrame();

    std::size_t running() const;

    /// Called by a sequence's awaitable when it suspends.
    void park(SequenceRecord& record, WaitKind kind, double seconds);

  private:
    void resume(SequenceRecord& record);
    void finish(SequenceRecord& record);
    void resumeList(std::vector<SequenceRecord*>& list);
    void link(SequenceRecord& record);
    void unlink(SequenceRecord& record);

    const double& now_;
    ErrorHandler onError_;
    std::vector<std::unique_ptr<SequenceRecord>> records_;
    // Each component's running sequences, oldest first, by their first (looked up, never
    // walked); Component::hasSequences_ says whether a component has an entry.
    std::unordered_map<const Component*, SequenceRecord*> firstOfOwner_;
    std::vector<SequenceRecord*> nextFrame_;
    std::vector<SequenceRecord*> endOfFrame_;
    // Min-heap on (wakeTime, order) of sequences waiting scaled seconds.
    std::vector<SequenceRecord*> timed_;
    std::uint64_t nextOrder_ = 0;
    std::size_t finishedSinceCompaction_ = 0;
};

}  // namespace engine
