#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "plugins/shooter/Damage.h"
#include "plugins/shooter/HitReceiver.h"
#include "tests/support/TestWorld.h"

namespace test {

/// A body part that keeps every attack it receives instead of passing it on.
class HitProbe : public shooter::HitReceiver {
  public:
    std::vector<shooter::Damage> attacks;

    void receiveAttack(const shooter::Damage& damage) override { attacks.push_back(damage); }
    int total() const {
        int sum = 0;
        for (const auto& attack : attacks) {
            sum += attack.damageValue;
        }
        return sum;
    }
};

/// Places objects with box colliders for shots to hit.
struct ShotRange {
    engine::GameObject& at(const char* name, engine::Vec3 position,
                           engine::GameObject* parent = nullptr) {
        auto& o = w.object(name, parent);
        o.transform().setPosition(position);
        return o;
    }
    engine::BoxCollider& box(engine::GameObject& o, engine::Vec3 size, bool trigger = false) {
        auto& c = o.addComponent<engine::BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return c;
    }
    /// A box with a hit probe on it.
    HitProbe& receiver(const char* name, engine::Vec3 position, engine::Vec3 size) {
        auto& o = at(name, position);
        box(o, size);
        return o.addComponent<HitProbe>();
    }

    TestWorld w;
};

}  // namespace test
