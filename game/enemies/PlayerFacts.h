#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Service.h"
#include "engine/core/Value.h"
#include "engine/core/World.h"

namespace engine {
class GameObject;
}  // namespace engine
namespace shooter {
class PlayerController;
}

/// What a crowd of brains reads of the player, resolved once for all of them: each frame every
/// zombie asks for the player's position and health through the same handles, so the handles
/// are resolved again only when a brain names other ones or when anything has been destroyed
/// since (World::destroyedCount). The position and health themselves are read when asked, so a
/// brain sees the player exactly as its own look-ups would, whatever moved or hurt the player
/// earlier in the frame.
class PlayerFacts : public engine::Service {
  public:
    explicit PlayerFacts(engine::World& world) : world_(world) {}

    /// What `player` and `playerTransform` (a brain's fields) resolve to.
    struct Player {
        /// The object of `player`, or nullptr.
        engine::GameObject* object = nullptr;
        /// The object whose position is the player's: `playerTransform`'s, else `player`'s.
        engine::GameObject* positionObject = nullptr;
        /// The first PlayerController on `object`, or nullptr.
        shooter::PlayerController* controller = nullptr;

        /// The player's position, or `none` when neither object is set or alive.
        engine::Vec3 position(engine::Vec3 none) const;
    };

    const Player& of(const engine::ObjectRef& player, const engine::ObjectRef& playerTransform) {
        // Inline for a crowd's step: the same handles, nothing destroyed, the controller known.
        if (seen_.controller && world_.destroyedCount() == destroyedCount_ && player == player_ &&
            playerTransform == playerTransform_) [[likely]] {
            return seen_;
        }
        return resolve(player, playerTransform);
    }

    /// The world whose player this is (every brain that asks is in it).
    engine::World& world() const { return world_; }

    /// Whether the last brain that read the player's health found him dead: a guess of what
    /// the next brains will find, for their memory requests only, never for a decision.
    bool seenDead() const { return seenDead_; }
    void noteSeenDead(bool dead) { seenDead_ = dead; }

  private:
    const Player& resolve(const engine::ObjectRef& player,
                          const engine::ObjectRef& playerTransform);

    engine::World& world_;
    engine::ObjectRef player_;
    engine::ObjectRef playerTransform_;
    std::uint64_t destroyedCount_ = 0;
    bool resolved_ = false;
    bool seenDead_ = false;
    Player seen_;
};
