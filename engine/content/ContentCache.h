#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

    /// The folder that holds the pack of `address` and `version`.
    std::filesystem::path entryFolder(const std::string& address, std::uint32_t version) const;
    /// Downloads under way.
    std::size_t downloadsInFlight() const { return transfers_.size(); }

    void afterUpdate(float deltaSeconds) override;

  private:
    struct Transfer;

    static std::string keyOf(const std::string& address, std::uint32_t version);
    std::string sourceOf(const std::string& address) const;
    std::shared_ptr<ContentPack> openStored(const std::string& key, const std::string& address);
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
    // Open packs by key, so that later fetches share them until they are unloaded.
    std::map<std::string, std::weak_ptr<ContentPack>> openPacks_;
};

}  // namespace engine
