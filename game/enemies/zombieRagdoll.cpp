/*
 * Gives a fresh corpse its one push, or, for a boss, a timed removal.
 */
#include "game/enemies/zombieRagdoll.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "game/scripting/IAmPlayer.h"

namespace {
const engine::Registration<zombieRagdoll> registration("zombieRagdoll", [](auto& t) {
    t.field("thrust", &zombieRagdoll::thrust);
    t.field("rb", &zombieRagdoll::rb);
    t.field("amPlayer", &zombieRagdoll::amPlayer);
    t.field("isBoss", &zombieRagdoll::isBoss);
    t.op("removeMe2", &zombieRagdoll::removeMe2);
});

constexpr double kBossCorpseSeconds = 6.0;
}  // namespace

void zombieRagdoll::onStart() {
    if (isBoss) {
        // The early return means a boss corpse neither looks for the marker nor touches `rb`.
        startSequence(removeMe2());
        return;
    }
    // The search replaces whatever the scene stored in `amPlayer`, and a null result simply skips
    // the push.
    amPlayer = world().findFirst<IAmPlayer>();
    if (IAmPlayer* marker = amPlayer.get()) {
        if (engine::RigidBody* body = rb.get()) {
            body->addForce(marker->transform().forward() * thrust);
        }
    }
}

engine::Sequence zombieRagdoll::removeMe2() {
    co_await engine::waitSeconds(kBossCorpseSeconds);
    world().destroy(gameObject());
}
