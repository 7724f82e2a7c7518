#pragma once

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"

namespace engine {
class RigidBody;
}
class IAmPlayer;

/// On a corpse: when it first becomes active it pushes `rb` once with a force of `thrust` along
/// the facing of the first object carrying IAmPlayer (not away from the player's position; no
/// marker, no push), or, on a boss corpse, pushes nothing and destroys the corpse 6 seconds later.
class zombieRagdoll : public engine::Component {
  public:
    /// Newtons of the push.
    float thrust = 0.0f;
    engine::Ref<engine::RigidBody> rb;
    engine::Ref<IAmPlayer> amPlayer;
    bool isBoss = false;

    void onStart() override;
    engine::Sequence removeMe2();
};
