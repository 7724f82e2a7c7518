#pragma once

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/SharedText.h"
#include "plugins/shooter/Damage.h"

namespace shooter {

/// Sits on a body-part collider and receives the attacks that reach it (a shot's ray, a blow, a
/// blast). The framework's own handling applies the damage, with a hit reaction, to the
/// PlayerController on the body part's object or the nearest ancestor that has one, and does
/// nothing when there is none; games extend the class to route attacks elsewhere.
///
/// A receiver may instead hand every attack on to a component of the game: with `forwardTo`
/// set, each attack becomes a call of the operation `forwardOperation` (one that takes an int)
/// with the attack's damage value on that component, and the framework's own handling is
/// skipped. Scene fields: "forwardTo", "forwardOperation" (a string; every copy of a template
/// shares the one text, as a crowd's receivers all name the same operation).
class HitReceiver : public engine::Component {
  public:
    // Carved among the 112-byte blocks receivers had until they shrank: a walking crowd's frame
    // is tuned to where its components lie.
    static void* operator new(std::size_t size) {
        return engine::block_pool::allocateAmong(size, kPlacedAmong);
    }
    static void operator delete(void* block, std::size_t size) noexcept {
        engine::block_pool::releaseAmong(block, size, kPlacedAmong);
    }

    engine::Ref<engine::Component> forwardTo;
    engine::SharedText forwardOperation{"Damage"};

    /// Delivers one attack to this body part.
    virtual void receiveAttack(const Damage& damage);

  private:
    static constexpr std::size_t kPlacedAmong = 112;
};

}  // namespace shooter
