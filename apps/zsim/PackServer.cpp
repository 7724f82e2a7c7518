/*
 * Runs a local HTTP server for the level packs on a thread of its own and points the world's
 * content cache at it. The constructor binds a port first, because the mirror's address contains
 * it, and hands the settings to the cache last. Offline, or when no port can be bound, running_
 * stays empty and the port is 0.
 */
#include "apps/zsim/PackServer.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "engine/content/ContentCache.h"
#include "engine/content/Reachability.h"
#include "engine/core/World.h"

namespace zsim {

struct PackServer::Running {
    httplib::Server server;
    std::thread thread;
};

PackServer::PackServer(engine::World& world, const RunOptions& options) {
    engine::ContentSettings settings;
    if (!options.cacheDir.empty()) {
        settings.cacheDirectory = options.cacheDir;
    }
    // The bundled packs are signed with the development key; this run asks for it to be trusted.
    settings.trustDevelopmentKey();
    auto& reachability = world.service<engine::Reachability>();
    if (options.offline) {
        reachability.setOverride(engine::NetworkReachability::NotReachable);
        world.service<engine::ContentCache>().setSettings(std::move(settings));
        return;
    }
    // Packs come from 127.0.0.1, which the machine reaches whatever its interfaces say.
    reachability.setOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    const std::filesystem::path packs = options.buildList.parent_path() / "packs";
    running_ = std::make_unique<Running>();
    if (!running_->server.set_mount_point("/", packs.string())) {
        world.log().error(fmt::format("zsim: no pack folder at {}", packs.string()));
    }
    port_ = running_->server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        world.log().error("zsim: cannot serve the level packs on 127.0.0.1");
        running_.reset();
        port_ = 0;
    } else {
        running_->thread = std::thread([this] { running_->server.listen_after_bind(); });
        // Waits until the server is listening, so that the first fetch finds it and the destructor
        // has a running server to stop.
        while (!running_->server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        settings.mirrors.emplace_back(kContentServer, fmt::format("http://127.0.0.1:{}/", port_));
    }
    world.service<engine::ContentCache>().setSettings(std::move(settings));
}

PackServer::~PackServer() {
    if (running_) {
        // Stopping makes the listening call return, which lets the join finish; destroying a
        // thread that was not joined would end the program.
        running_->server.stop();
        running_->thread.join();
    }
}

}  // namespace zsim
