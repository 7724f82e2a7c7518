#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Service.h"

namespace engine {

/// One shape of the debug drawing: a wire sphere (`from` is its centre) or a line.
struct DebugShape {
    enum class Kind { Sphere, Line };
    Kind kind = Kind::Line;
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    float radius = 0.0f;
    Color color;
    friend bool operator==(const DebugShape&, const DebugShape&) = default;
};

/// What an editor would draw over the scene to show a component's reasoning (a sight sphere,
/// the edges of a view cone, a line of sight), for whoever listens: the shapes drawn during a
/// frame are handed to every listener at the end of that frame, then dropped. Drawing has no
/// effect on play.
///
/// With nobody listening, drawing records nothing; components ask listening() first so that
/// they do not even work out what they would draw. Get it with `world.service<DebugDraw>()`.
class DebugDraw final : public Service {
  public:
    /// Called at the end of every frame with the frame's number and its shapes (possibly none).
    using Listener = std::function<void(std::uint64_t frame, std::span<const DebugShape> shapes)>;
    using ListenerId = std::uint32_t;

    explicit DebugDraw(World& world);

    /// Whether anyone listens.
    bool listening() const { return !listeners_.empty(); }
    /// Starts handing frames to `listener`; the id ends that with unlisten.
    ListenerId listen(Listener listener);
    /// Stops handing frames to the listener `id` (an unknown id does nothing).
    void unlisten(ListenerId id);

    void sphere(Vec3 center, float radius, Color color);
    void line(Vec3 from, Vec3 to, Color color);
    /// The two edges of a view cone seen from above: lines from `apex` of `length` units, turned
    /// `halfAngleDegrees` to either side of `direction` about the world's up axis.
    void coneEdges(Vec3 apex, Vec3 direction, float halfAngleDegrees, float length, Color color);

    /// The shapes drawn so far this frame (empty while nobody listens).
    std::span<const DebugShape> frameShapes() const { return shapes_; }

    void endOfFrame() override;

  private:
    World& world_;
    std::vector<std::pair<ListenerId, Listener>> listeners_;
    ListenerId nextId_ = 1;
    std::vector<DebugShape> shapes_;
};

}  // namespace engine
