#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace test {

/// A real HTTP server on 127.0.0.1 (cpp-httplib) for the content tests. It serves byte strings
/// by path, honours range requests, and misbehaves per path as a test asks.
class PackHttpServer {
  public:
    enum class Behaviour {
        /// 200 with the whole body, or 206 for a range.
        Normal,
        /// The first request sends half the body and drops the connection; later ones are Normal.
        DropHalfwayOnce,
        /// As DropHalfwayOnce, but later requests ignore the range and send the whole body again.
        DropHalfwayThenIgnoreRange,
        /// Sends the headers, then only as many bytes of the body as allowBytes lets out.
        Gated,
        /// Accepts the request and never answers.
        NeverAnswer,
    };

    PackHttpServer();
    ~PackHttpServer();
    PackHttpServer(const PackHttpServer&) = delete;
    PackHttpServer& operator=(const PackHttpServer&) = delete;

    /// "http://127.0.0.1:<port>/<path>".
    std::string url(const std::string& path) const;
    void serve(const std::string& path, std::string bytes, Behaviour behaviour = Behaviour::Normal);
    /// Gated paths: how many bytes of the body may have gone out so far.
    void allowBytes(std::uint64_t bytes) { allowed_ = bytes; }

    /// Requests that came for `path`, and the Range header of each ("" without one).
    int requests(const std::string& path) const;
    std::vector<std::string> ranges(const std::string& path) const;

  private:
    struct Entry {
        std::string bytes;
        Behaviour behaviour = Behaviour::Normal;
        std::vector<std::string> ranges;
    };

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Entry>> entries_;
    std::atomic<std::uint64_t> allowed_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace test
