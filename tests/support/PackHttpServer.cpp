/*
 * Runs an HTTP server on a thread of its own and lets a test choose how each path answers. serve
 * stores an entry under a path; a single GET handler looks it up, records the Range header, and
 * picks a response by the entry's behaviour. The mutex guards the map and the recorded ranges,
 * while two atomics steer responses already in progress: one lets gated bytes out, the other ends
 * waiting at shutdown.
 */
#include "tests/support/PackHttpServer.h"

#include <chrono>
#include <stdexcept>

#include <httplib.h>

namespace test {

namespace {
void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
}  // namespace

PackHttpServer::PackHttpServer() : server_(std::make_unique<httplib::Server>()) {
    server_->Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
        std::shared_ptr<Entry> entry;
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            // The pattern captures what follows the leading slash, so paths given to serve must
            // not start with one.
            auto it = entries_.find(request.matches[1]);
            if (it != entries_.end()) {
                entry = it->second;
                // Must be read before the push below, and under the lock, or two simultaneous
                // requests could both count as first.
                first = entry->ranges.empty();
                entry->ranges.push_back(request.get_header_value("Range"));
            }
        }
        if (!entry) {
            response.status = 404;
            return;
        }
        const std::string& body = entry->bytes;
        const Behaviour behaviour = entry->behaviour;
        if (behaviour == Behaviour::NeverAnswer) {
            while (!stopping_) {
                pause();
            }
            return;
        }
        const bool drops = behaviour == Behaviour::DropHalfwayOnce ||
                           behaviour == Behaviour::DropHalfwayThenIgnoreRange;
        if (drops && first) {
            // The full length is announced but only half is sent. With 100 bytes, the call at
            // offset 0 writes 50, and the next, at offset 50, returns false, which breaks the
            // connection. The provider runs after this handler returns, so it holds the entry
            // itself.
            response.set_content_provider(
                body.size(), "application/zip",
                [entry](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    const std::size_t half = entry->bytes.size() / 2;
                    if (offset >= half) {
                        return false;
                    }
                    sink.write(entry->bytes.data() + offset, half - offset);
                    return true;
                });
            return;
        }
        if (behaviour == Behaviour::DropHalfwayThenIgnoreRange) {
            // No length and no range handling: the whole body again, chunked.
            response.set_chunked_content_provider(
                "application/zip", [entry](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= entry->bytes.size()) {
                        sink.done();
                        return true;
                    }
                    sink.write(entry->bytes.data() + offset, entry->bytes.size() - offset);
                    return true;
                });
            return;
        }
        if (behaviour == Behaviour::Gated) {
            response.set_content_provider(
                body.size(), "application/zip",
                [this, entry](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // The allowance is compared with the position in the body and shared by all
                    // gated paths, so a range starting at 40 waits until more than 40 bytes are
                    // allowed.
                    while (!stopping_ && allowed_ <= offset) {
                        pause();
                    }
                    if (stopping_) {
                        return false;
                    }
                    // With 10 bytes allowed, offset 4 and length 100, this sends 6.
                    const std::size_t n = std::min<std::size_t>(length, allowed_ - offset);
                    sink.write(entry->bytes.data() + offset, n);
                    return true;
                });
            return;
        }
        response.set_content(body, "application/zip");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    // Throws before the thread starts, so no joinable thread is left to destroy.
    if (port_ <= 0) {
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Once the constructor returns, requests and stop() meet a running server.
    while (!server_->is_running()) {
        pause();
    }
}

PackHttpServer::~PackHttpServer() {
    // Set first, so that handlers waiting in a loop can leave; otherwise the join could wait for
    // ever.
    stopping_ = true;
    server_->stop();
    thread_.join();
}

std::string PackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void PackHttpServer::serve(const std::string& path, std::string bytes, Behaviour behaviour) {
    // Serving a path again puts in a new entry with no recorded ranges; responses under way keep
    // the old one.
    auto entry = std::make_shared<Entry>();
    entry->bytes = std::move(bytes);
    entry->behaviour = behaviour;
    std::lock_guard lock(mutex_);
    entries_[path] = std::move(entry);
}

int PackHttpServer::requests(const std::string& path) const {
    return static_cast<int>(ranges(path).size());
}

std::vector<std::string> PackHttpServer::ranges(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    return it == entries_.end() ? std::vector<std::string>{} : it->second->ranges;
}

}  // namespace test
