#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ContentEvent.h"
#include "engine/content/ContentSettings.h"
#include "engine/content/FetchRequest.h"
#include "engine/core/Service.h"

namespace engine {

class ContentPack;

/// The local content cache; obtain it with world.service<ContentCache>().
///
/// A pack is stored on disk in a folder of the cache directory named after a hash of its address
/// and version (never the address itself): the archive as "pack.zip" and its files unpacked
/// beside it. fetch() serves a stored copy of that version at once, without any request, once it
/// has been checked again; otherwise it downloads with libcurl's multi interface. Downloads run
/// while the game plays: afterUpdate polls them once a frame on the main thread and never waits.
///
/// A download is kept in memory until it is complete (the poll writes nothing to disk); a worker
/// thread then writes it to a temporary file, checks it whole (ContentPack::open: signature,
/// digests, sizes, paths) and only then is it renamed into place, so a partial or refused pack is
/// never served. A dropped connection is resumed with a range request (or fetched from the start
/// when the server cannot resume: it answers the range with the whole file, or cannot satisfy it),
/// up to ContentSettings::maxAttempts tries. A refused or failed pack is written to the log in one
/// line.
///
/// A second fetch of the same address and version while the first is under way, or while its
/// pack is open and not unloaded, shares that request or pack. With the network unreachable
/// (Reachability), nothing is downloaded: such a fetch fails at once unless the pack is stored.
///
/// How a download goes is up to the network and the clock, so a run that downloads repeats only
/// when what the game saw of the cache is kept and played back: keepEvents() keeps every answer
/// and every frame's progress as ContentEvents, and holdTo() makes a later world's cache answer
/// with exactly those, frame by frame, whatever its own network does (see holdTo).
class ContentCache : public Service {
  public:
    explicit ContentCache(World& world);
    ~ContentCache() override;

    /// Takes effect for fetches started afterwards.
    void setSettings(ContentSettings settings) { settings_ = std::move(settings); }
    const ContentSettings& settings() const { return settings_; }

    /// True when the cache directory is there (it is made on the first ask); a directory that
    /// cannot be made is written to the log once and the cache stays not ready.
    bool ready();
    /// Fetches the pack at `address`, version `version` (see above). Never null.
    std::shared_ptr<FetchRequest> fetch(const std::string& address, std::uint32_t version);
    /// Deletes every stored pack (a pack that is open keeps its unpacked files until it is
    /// unloaded; downloads under way go on). Returns false when something could not be deleted.
    bool clear();

    /// From now on, keeps what the game sees of the cache for takeEvents().
    void keepEvents() { keeping_ = true; }
    /// What the game saw since the last call, in order.
    std::vector<ContentEvent> takeEvents() { return std::exchange(events_, {}); }

    /// Answers the game from `events` (kept by keepEvents in an earlier run) instead of from the
    /// network: each call gets the recorded answer and each frame's poll makes the recorded
    /// changes, with the recorded log lines, at the recorded frames. The packs themselves are
    /// taken from this cache's stored copies when there are any, else fetched (through the
    /// mirrors, while the game plays, with their own lines kept out of the log); a frame at which
    /// the recording has a pack arrive waits for that fetch. Clearing deletes nothing: a replay
    /// leaves the machine's cache as it was, apart from the packs it had to fetch.
    ///
    /// A call the recording does not have at that frame (or one it has that the game does not
    /// make), or a pack that cannot be had, ends the holding: holdFault() says what and where,
    /// and the cache works on its own from then on.
    void holdTo(std::vector<ContentEvent> events);
    /// Why the holding ended early; empty while it holds (or never held).
    const std::string& holdFault() const;

    /// The folder that holds the pack of `address` and `version`.
    std::filesystem::path entryFolder(const std::string& address, std::uint32_t version) const;
    /// Downloads under way.
    std::size_t downloadsInFlight() const { return transfers_.size(); }

    void afterUpdate(float deltaSeconds) override;

  private:
    struct Transfer;
    struct Held;

    static std::string keyOf(const std::string& address, std::uint32_t version);
    std::string sourceOf(const std::string& address) const;
    std::shared_ptr<ContentPack> openStored(const std::string& key, const std::string& address);
    bool usable();
    std::shared_ptr<FetchRequest> newRequest(const std::string& address);
    std::shared_ptr<FetchRequest> fetchLive(const std::string& address, std::uint32_t version);
    bool clearStored();
    void pollTransfers();
    /// A line of the cache's own for the log (kept with the event under way).
    void note(LogLevel level, std::string text);
    void record(ContentEvent event);
    /// A ready or clear call: answered as held, else by `live` and kept.
    bool answer(ContentEvent::Kind kind, bool (ContentCache::*live)());

    bool holding() const;
    /// The recorded answer to the call of `kind` the game makes now, with its log lines
    /// written; null when the recording has another (the holding then ends).
    const ContentEvent* heldCall(ContentEvent::Kind kind, const std::string& address = {},
                                 std::uint32_t version = 0);
    std::shared_ptr<FetchRequest> heldFetch(const ContentEvent& event);
    void heldPoll();
    void show(std::uint32_t request, const FetchState& state, std::uint64_t frame);
    void holdBroken(std::string why);
    void startAttempt(Transfer& transfer);
    /// Handles the end of one attempt; false when the transfer is over.
    bool attemptEnded(Transfer& transfer, int result);
    void finishVerifying(Transfer& transfer);
    void fail(Transfer& transfer, const std::string& why);
    void refused(const std::string& address, const std::string& why);

    World& world_;
    ContentSettings settings_;
    void* multi_ = nullptr;
    bool reportedUnusable_ = false;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::uint32_t nextSerial_ = 0;
    bool keeping_ = false;
    std::vector<ContentEvent> events_;
    std::vector<ContentEvent::Line> pendingLines_;
    std::unique_ptr<Held> held_;
    // Open packs by key, so that later fetches share them until they are unloaded.
    std::map<std::string, std::weak_ptr<ContentPack>> openPacks_;
};

}  // namespace engine
