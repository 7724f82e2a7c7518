#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/FetchRequest.h"
#include "engine/core/Log.h"

namespace engine {

/// One thing the game saw of the content cache: the answer to one of its calls (ready, fetch,
/// clear), or what one frame's poll changed in the fetches under way, with the lines the cache
/// wrote to the log meanwhile. The download's progress comes from the network and the clock, so
/// a recording of a run keeps these as inputs and a replay is held to them (ContentCache::holdTo).
struct ContentEvent {
    enum class Kind : std::uint8_t { Ready, Fetch, Clear, Poll };

    struct Line {
        LogLevel level = LogLevel::Info;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    Kind kind = Kind::Poll;
    /// The world's frame count when it happened.
    std::uint64_t frame = 0;
    /// Ready and Clear: what the call returned.
    bool answer = false;
    /// Fetch: what was asked for, the request it got (the cache numbers the requests it makes
    /// from 0; a fetch that shares a download or an open pack gets that request's number) and
    /// what the request showed on return.
    std::string address;
    std::uint32_t version = 0;
    std::uint32_t request = 0;
    FetchState state;
    /// Poll: each request whose state changed, with its new state, in the order of the fetches.
    std::vector<std::pair<std::uint32_t, FetchState>> changes;
    std::vector<Line> lines;

    bool operator==(const ContentEvent&) const = default;
};

/// "ready", "fetch", "clear" or "poll".
constexpr const char* contentEventName(ContentEvent::Kind kind) {
    switch (kind) {
        case ContentEvent::Kind::Ready:
            return "ready";
        case ContentEvent::Kind::Fetch:
            return "fetch";
        case ContentEvent::Kind::Clear:
            return "clear";
        case ContentEvent::Kind::Poll:
            return "poll";
    }
    return "?";
}

}  // namespace engine
