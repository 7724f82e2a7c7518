#pragma once

#include <span>

#include "engine/core/Component.h"
#include "plugins/shooter/Damage.h"

namespace engine {
class Collider;
}

namespace shooter {

/// A blast at the object's position. `explode()` finds the colliders (solid, on any layer)
/// touching the sphere of `radius` and hands them all to `onBlast`, which games extend; then it
/// delivers the framework's own attack, a copy of `damage`, once to each object with a
/// HitReceiver that the blast reached (an object with several colliders in the sphere is hit
/// once). The attack is full within `innerRadius` and falls linearly to 0 at `radius`; the
/// distance is taken from the centre to the nearest point of the object's nearest collider bounds,
/// and the reduced value is rounded to the nearest integer. A receiver reached is attacked even
/// when the reduced value is 0 (the blast did reach it). With `radius` not above `innerRadius`
/// the whole sphere takes full damage.
///
/// Scene fields: "radius", "innerRadius" (metres), "damage", "explodeOnStart",
/// "destroyAfterSeconds" (after an explosion the object is destroyed that many scaled seconds
/// later; below 0: the object stays). Operation: "explode".
class Explosive : public engine::Component {
  public:
    float radius = 5.0f;
    float innerRadius = 1.0f;
    Damage damage{100, "explosion", {}};
    bool explodeOnStart = false;
    float destroyAfterSeconds = -1.0f;

    void onStart() override;
    /// Blasts now, wherever the object is (every call is a new explosion).
    void explode();
    /// Explosions so far.
    int explosions() const { return explosions_; }
    /// The framework's attack value for a body part `distanceMetres` from the centre.
    int damageAt(float distanceMetres) const;

    /// Registers the fields and operation above; each subclass's registration calls it first.
    template <class T>
    static void bindExplosiveFields(engine::TypeBuilder<T>& t) {
        t.field("radius", &Explosive::radius);
        t.field("innerRadius", &Explosive::innerRadius);
        t.field("damage", &Explosive::damage);
        t.field("explodeOnStart", &Explosive::explodeOnStart);
        t.field("destroyAfterSeconds", &Explosive::destroyAfterSeconds);
        t.op("explode", &Explosive::explode);
    }

  protected:
    /// Every collider inside the blast sphere, before the framework's own attack.
    virtual void onBlast(std::span<engine::Collider* const> /*hits*/) {}

  private:
    int explosions_ = 0;
};

}  // namespace shooter
