/*
 * Collects shapes while at least one listener is registered and hands the frame's batch to each of
 * them in endOfFrame, which then empties it. The drawing calls check for listeners themselves, so
 * calling them with nobody listening is harmless.
 */
#include "engine/debug/DebugDraw.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/World.h"

namespace engine {

DebugDraw::DebugDraw(World& world) : world_(world) {}

DebugDraw::ListenerId DebugDraw::listen(Listener listener) {
    const ListenerId id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void DebugDraw::unlisten(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    // endOfFrame returns early without listeners, so shapes left here would otherwise reach
    // whoever listens next.
    if (listeners_.empty()) {
        shapes_.clear();
    }
}

void DebugDraw::sphere(Vec3 center, float radius, Color color) {
    if (listening()) {
        shapes_.push_back({DebugShape::Kind::Sphere, center, center, radius, color});
    }
}

void DebugDraw::line(Vec3 from, Vec3 to, Color color) {
    if (listening()) {
        shapes_.push_back({DebugShape::Kind::Line, from, to, 0.0f, color});
    }
}

void DebugDraw::coneEdges(Vec3 apex, Vec3 direction, float halfAngleDegrees, float length,
                          Color color) {
    if (!listening()) {
        return;
    }
    const float span = glm::length(direction);
    // Written as a negation so that a NaN length is turned away along with zero, before the
    // division below.
    if (!(span > 0.0f)) {
        return;
    }
    // Only the heading of direction matters: (0, 0, 2) with length 5 gives (0, 0, 5).
    const Vec3 along = direction / span * length;
    for (const float sign : {1.0f, -1.0f}) {
        const Quat turn = glm::angleAxis(glm::radians(sign * halfAngleDegrees), kUp);
        line(apex, apex + turn * along, color);
    }
}

void DebugDraw::endOfFrame() {
    if (listeners_.empty()) {
        return;
    }
    const std::uint64_t frame = world_.time().frameCount;
    // A listener may stop listening while frames are handed out; walk a copy of the ids.
    std::vector<ListenerId> ids;
    ids.reserve(listeners_.size());
    for (const auto& [id, listener] : listeners_) {
        ids.push_back(id);
    }
    for (const ListenerId id : ids) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(),
                               [id](const auto& entry) { return entry.first == id; });
        if (it != listeners_.end()) {
            // Calls a copy, since a listener that unlistens itself would otherwise destroy the
            // function while it runs.
            const Listener listener = it->second;
            listener(frame, shapes_);
        }
    }
    shapes_.clear();
}

}  // namespace engine
