#pragma once

#include <optional>

#include "engine/core/Service.h"

namespace engine {

/// Whether the device can reach the network, and how.
enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};

/// Network reachability; obtain it with world.service<Reachability>(). Each read looks again:
/// by default at the machine's network interfaces (an interface that is up and running, other
/// than loopback, with an address; mobile data interfaces count as carrier data), unless a test
/// or the headless player has set the state.
class Reachability : public Service {
  public:
    explicit Reachability(World& /*world*/) {}

    NetworkReachability current() const;
    /// Fixes what current() reads; nothing goes back to reading the interfaces.
    void setOverride(std::optional<NetworkReachability> state) { override_ = state; }

    /// What the machine's interfaces say right now.
    static NetworkReachability fromInterfaces();

  private:
    std::optional<NetworkReachability> override_;
};

}  // namespace engine
