#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class ContentPack;

/// What a fetch shows at one moment: everything a reader of FetchRequest can see, the pack
/// itself as whether there is one.
struct FetchState {
    bool done = false;
    bool fromCache = false;
    bool hasPack = false;
    std::uint64_t bytes = 0;
    float progress = 0.0f;
    std::string error;

    bool operator==(const FetchState&) const = default;
};

/// A fetch of a content pack through the content cache (ContentCache::fetch). The cache updates
/// it once a frame, on the main thread; readers only look.
class FetchRequest {
  public:
    explicit FetchRequest(std::string address) : address_(std::move(address)) {}

    /// True once the pack is there, or once the fetch has failed for good (see error()).
    bool isDone() const { return done_; }
    /// Bytes of the pack fetched so far (all of it for a pack taken from the cache).
    std::uint64_t bytesDownloaded() const { return bytes_; }
    /// From 0 to 1: bytes fetched over the pack's size, 0 while the size is unknown, 1 when done.
    float progress() const { return progress_; }
    /// The verified pack; empty while there is none, and for good after a failure.
    std::shared_ptr<ContentPack> pack() const { return pack_; }
    /// Why the fetch yields no pack, in one line; empty otherwise.
    const std::string& error() const { return error_; }
    /// The address asked for.
    const std::string& address() const { return address_; }
    /// True when the pack came from the cache without a download.
    bool fromCache() const { return fromCache_; }

    /// All of the above at once.
    FetchState state() const {
        return {done_, fromCache_, pack_ != nullptr, bytes_, progress_, error_};
    }

  private:
    friend class ContentCache;

    std::string address_;
    // The cache's number for it, in the order it made its requests (see ContentEvent).
    std::uint32_t serial_ = 0;
    bool done_ = false;
    bool fromCache_ = false;
    std::uint64_t bytes_ = 0;
    float progress_ = 0.0f;
    std::shared_ptr<ContentPack> pack_;
    std::string error_;
};

}  // namespace engine
