#pragma once

#include <span>

#include "engine/core/Component.h"
#include "plugins/shooter/Damage.h"

namespace engine {
class Collider;
}

namespace shooter {

/// A blast at the object's position. `explode()` finds the colliders within `radius` and hands
/// them to `onBlast`, which games extend; then delivers the framework's own attack once to each
/// object with a HitReceiver that the blast reached: the full damage within `innerRadius`,
/// falling linearly to 0 at `radius`. Scene fields: "radius", "innerRadius", "damage",
/// "explodeOnStart", "destroyAfterSeconds" (below 0: the object stays).
class Explosive : public engine::Component {
public:
    float radius = 5.0f;
    float innerRadius = 1.0f;
    Damage damage{100, "explosion", {}};
    bool explodeOnStart = false;
    float destroyAfterSeconds = -1.0f;

    void onStart() override;
    void explode();
    /// Explosions so far.
    int explosions() const { return explosions_; }

protected:
    /// Every collider inside the blast sphere, before the framework's own attack.
    virtual void onBlast(std::span<engine::Collider* const> /*hits*/) {}

private:
    int explosions_ = 0;
};

}  // namespace shooter
