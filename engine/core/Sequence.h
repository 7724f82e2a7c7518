#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class SequenceRunner;
struct SequenceRecord;

/// A timed sequence: a C++20 coroutine that a component starts on itself. Inside, `co_await`
/// one of `waitSeconds`, `nextFrame` or `endOfFrame`. It runs at once up to its first wait,
/// and ends when it returns, when its component is destroyed or when its object is deactivated.
///
///     engine::Sequence GameOverFunc() {
///         co_await engine::waitSeconds(5.0f);
///         ...
///     }
///     startSequence(GameOverFunc());
class Sequence {
  public:
    struct promise_type {
        SequenceRecord* record = nullptr;
        std::exception_ptr error;

        Sequence get_return_object() {
            return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Sequence() { reset(); }

    /// Hands the coroutine over to whoever runs it.
    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

  private:
    explicit Sequence(Handle handle) : handle_(handle) {}
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

/// What a suspended sequence waits for.
enum class WaitKind { Seconds, NextFrame, EndOfFrame };

/// The awaitable behind `waitSeconds`, `nextFrame` and `endOfFrame`.
struct SequenceWait {
    WaitKind kind;
    double seconds = 0.0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle handle) const;
    void await_resume() const noexcept {}
};

/// Waits `seconds` of scaled time: it stands still while the global time scale is 0. A negative
/// wait counts as 0; one that is not finite (NaN, infinite) throws std::invalid_argument, which
/// ends the sequence with an error in the log.
SequenceWait waitSeconds(double seconds);
/// Resumes in the next frame, with the other sequences waiting one frame.
inline SequenceWait nextFrame() {
    return {WaitKind::NextFrame, 0.0};
}
/// Resumes at the end of this frame, after the late steps.
inline SequenceWait endOfFrame() {
    return {WaitKind::EndOfFrame, 0.0};
}

}  // namespace engine
