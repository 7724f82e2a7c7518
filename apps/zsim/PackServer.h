#pragma once

#include <filesystem>
#include <memory>

#include "apps/zsim/RunOptions.h"

namespace engine {
class World;
}

namespace zsim {

/// Serves the bundled level packs (the build list's packs/ folder) on 127.0.0.1 in place of the
/// publisher's content server, and sets the world's content cache up for a run: the cache
/// directory, the server as the content server's mirror, the development key trusted (it signs
/// the bundled packs), and the network reachable, or not with `offline` (then nothing is served).
class PackServer {
  public:
    PackServer(engine::World& world, const RunOptions& options);
    ~PackServer();
    PackServer(const PackServer&) = delete;
    PackServer& operator=(const PackServer&) = delete;

    /// The port served on, 0 when nothing is served.
    int port() const { return port_; }

    /// The address prefix of the publisher's content server that the level scenes fetch from.
    static constexpr const char* kContentServer = "https://content.zombie-survival.invalid/packs/";

  private:
    struct Running;
    std::unique_ptr<Running> running_;
    int port_ = 0;
};

}  // namespace zsim
