#include "engine/content/ContentCache.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include <curl/curl.h>
#include <fmt/format.h>

#include "engine/content/ContentPack.h"
#include "engine/content/PackError.h"
#include "engine/content/Reachability.h"
#include "engine/core/World.h"

namespace engine {

namespace {

constexpr const char* kArchiveName = "pack.zip";
constexpr const char* kFilesFolder = "files";

void initCurlOnce() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

CURLM* asMulti(void* multi) {
    return static_cast<CURLM*>(multi);
}

/// Failures a new attempt may get past: the connection dropped, stalled or never came.
bool worthRetrying(CURLcode result) {
    switch (result) {
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_GOT_NOTHING:
        case CURLE_COULDNT_CONNECT:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return true;
        default:
            return false;
    }
}

}  // namespace

struct ContentCache::Transfer {
    std::shared_ptr<FetchRequest> request;
    std::string key;
    std::filesystem::path folder;
    std::filesystem::path partFile;
    std::string source;
    std::uint64_t limit = 0;
    int attempts = 0;
    CURL* easy = nullptr;
    // What has arrived so far, across attempts: kept in memory so that the main thread's poll
    // does no disk writes; the file is written once, off the main thread, before the check.
    std::string data;
    // Bytes there when this attempt started.
    std::uint64_t offset = 0;
    // ContentSettings::maxBytesPerFrame, what this frame's poll took, and whether the transfer
    // waits for the next frame.
    std::uint64_t budget = 0;
    std::uint64_t takenThisFrame = 0;
    bool paused = false;
    bool oversized = false;
    char errorText[CURL_ERROR_SIZE] = {};
    std::future<std::shared_ptr<ContentPack>> verifying;

    ~Transfer() {
        if (easy) {
            curl_easy_cleanup(easy);
        }
    }

    static std::size_t onData(char* bytes, std::size_t, std::size_t size, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        if (t.budget > 0 && t.takenThisFrame >= t.budget) {
            // libcurl keeps this chunk and hands it over again once the transfer is resumed.
            t.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (t.data.size() + size > t.limit) {
            t.oversized = true;
            return 0;
        }
        if (t.data.capacity() == t.data.size()) {
            // One allocation for the whole pack when the server says how big it is.
            curl_off_t remaining = -1;
            curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &remaining);
            const std::uint64_t expected = remaining > 0 ? t.offset + remaining : 0;
            t.data.reserve(
                std::min<std::uint64_t>(std::max<std::uint64_t>(expected, size * 2), t.limit));
        }
        t.data.append(bytes, size);
        t.takenThisFrame += size;
        return size;
    }
};

ContentCache::ContentCache(World& world) : world_(world) {
    initCurlOnce();
    multi_ = curl_multi_init();
}

ContentCache::~ContentCache() {
    for (auto& transfer : transfers_) {
        if (transfer->easy) {
            curl_multi_remove_handle(asMulti(multi_), transfer->easy);
        }
        if (transfer->verifying.valid()) {
            transfer->verifying.wait();
        }
    }
    transfers_.clear();
    curl_multi_cleanup(asMulti(multi_));
    for (auto& [key, weak] : openPacks_) {
        if (auto pack = weak.lock()) {
            pack->detach();
        }
    }
}

bool ContentCache::ready() {
    std::error_code ec;
    if (std::filesystem::is_directory(settings_.cacheDirectory, ec)) {
        return true;
    }
    if (std::filesystem::create_directories(settings_.cacheDirectory, ec) || !ec) {
        return std::filesystem::is_directory(settings_.cacheDirectory, ec);
    }
    if (!reportedUnusable_) {
        reportedUnusable_ = true;
        world_.log().error(fmt::format("content: the cache directory {} cannot be made: {}",
                                       settings_.cacheDirectory.string(), ec.message()));
    }
    return false;
}

std::string ContentCache::keyOf(const std::string& address, std::uint32_t version) {
    const Sha256Digest digest = sha256(address + "\n" + std::to_string(version));
    return toHex(digest.data(), 16);
}

std::filesystem::path ContentCache::entryFolder(const std::string& address,
                                                std::uint32_t version) const {
    return settings_.cacheDirectory / keyOf(address, version);
}

std::string ContentCache::sourceOf(const std::string& address) const {
    for (const auto& [from, to] : settings_.mirrors) {
        if (address.rfind(from, 0) == 0) {
            return to + address.substr(from.size());
        }
    }
    return address;
}

void ContentCache::refused(const std::string& address, const std::string& why) {
    world_.log().error(fmt::format("content: the pack from {} was refused: {}", address, why));
}

std::shared_ptr<ContentPack> ContentCache::openStored(const std::string& key,
                                                      const std::string& address) {
    const std::filesystem::path folder = settings_.cacheDirectory / key;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / kArchiveName, ec)) {
        return nullptr;
    }
    try {
        auto pack = ContentPack::open(folder / kArchiveName, folder / kFilesFolder,
                                      settings_.trustedKeys, settings_.limits);
        pack->attach(world_);
        openPacks_[key] = pack;
        return pack;
    } catch (const PackError& e) {
        refused(address, fmt::format("{} (the stored copy is deleted)", e.what()));
        std::filesystem::remove_all(folder, ec);
        return nullptr;
    }
}

std::shared_ptr<FetchRequest> ContentCache::fetch(const std::string& address,
                                                  std::uint32_t version) {
    const std::string key = keyOf(address, version);
    for (const auto& transfer : transfers_) {
        if (transfer->key == key) {
            return transfer->request;
        }
    }
    auto request = std::make_shared<FetchRequest>(address);
    auto done = [&](std::shared_ptr<ContentPack> pack) {
        request->done_ = true;
        request->fromCache_ = true;
        request->bytes_ = pack->archiveBytes();
        request->progress_ = 1.0f;
        request->pack_ = std::move(pack);
        return request;
    };
    if (auto it = openPacks_.find(key); it != openPacks_.end()) {
        if (auto pack = it->second.lock(); pack && !pack->unloaded()) {
            return done(pack);
        }
    }
    if (!ready()) {
        request->done_ = true;
        request->error_ = "the cache directory cannot be used";
        return request;
    }
    if (auto pack = openStored(key, address)) {
        return done(pack);
    }
    if (world_.service<Reachability>().current() == NetworkReachability::NotReachable) {
        request->done_ = true;
        request->error_ = "the network is unreachable";
        world_.log().warning(
            fmt::format("content: {} is not stored and the network is unreachable", address));
        return request;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->key = key;
    transfer->folder = settings_.cacheDirectory / key;
    transfer->partFile = transfer->folder / fmt::format("download-{}.part", ::getpid());
    transfer->source = sourceOf(address);
    transfer->limit = settings_.limits.maxPackBytes;
    startAttempt(*transfer);
    transfers_.push_back(std::move(transfer));
    return request;
}

void ContentCache::startAttempt(Transfer& t) {
    ++t.attempts;
    t.offset = t.data.size();
    t.budget = settings_.maxBytesPerFrame;
    t.paused = false;
    t.easy = curl_easy_init();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.source.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connectTimeoutSeconds * 1000.0));
    // A transfer that moves less than one byte a second for the stall time has dropped.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(settings_.stallTimeoutSeconds)));
    if (t.offset > 0) {
        curl_easy_setopt(e, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(t.offset));
    }
    t.errorText[0] = '\0';
    curl_multi_add_handle(asMulti(multi_), e);
}

void ContentCache::fail(Transfer& t, const std::string& why) {
    std::error_code ec;
    std::filesystem::remove(t.partFile, ec);
    t.data = std::string();
    t.request->done_ = true;
    t.request->error_ = why;
    world_.log().error(
        fmt::format("content: could not fetch the pack from {}: {}", t.request->address(), why));
}

bool ContentCache::attemptEnded(Transfer& t, int code) {
    const auto result = static_cast<CURLcode>(code);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(asMulti(multi_), t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    if (result == CURLE_OK) {
        t.request->bytes_ = t.data.size();
        // Written and checked off the main thread: a large pack takes a while to hash.
        t.verifying = std::async(
            std::launch::async, [data = std::move(t.data), part = t.partFile, folder = t.folder,
                                 keys = settings_.trustedKeys, limits = settings_.limits] {
                std::error_code ec;
                std::filesystem::create_directories(folder, ec);
                std::ofstream out(part, std::ios::binary | std::ios::trunc);
                out.write(data.data(), static_cast<std::streamsize>(data.size()));
                if (!out.flush()) {
                    throw PackError("the download cannot be written to " + part.string());
                }
                out.close();
                return ContentPack::open(part, folder / kFilesFolder, keys, limits);
            });
        return true;
    }
    if (t.oversized || result == CURLE_FILESIZE_EXCEEDED) {
        refused(t.request->address(),
                fmt::format("it is larger than the limit of {} bytes", t.limit));
        fail(t, "the pack is over the size limit");
        return false;
    }
    std::string why = t.errorText[0] ? t.errorText : curl_easy_strerror(result);
    bool retry = worthRetrying(result);
    if (result == CURLE_HTTP_RETURNED_ERROR) {
        why = fmt::format("the server answered {}", status);
        if (status == 416) {
            // The range asked for is not there: the file changed, start over.
            t.data.clear();
            retry = true;
        } else {
            retry = status >= 500;
        }
    } else if (result == CURLE_BAD_DOWNLOAD_RESUME || result == CURLE_RANGE_ERROR) {
        // The server cannot resume (it answered the range with the whole pack): start over.
        t.data.clear();
        retry = true;
    }
    if (retry && t.attempts < settings_.maxAttempts) {
        world_.log().warning(fmt::format("content: the download of {} broke off ({}); try {} of {}",
                                         t.request->address(), why, t.attempts + 1,
                                         settings_.maxAttempts));
        startAttempt(t);
        return true;
    }
    if (retry) {
        why = fmt::format("{} (gave up after {} tries)", why, t.attempts);
    }
    fail(t, why);
    return false;
}

void ContentCache::finishVerifying(Transfer& t) {
    std::shared_ptr<ContentPack> pack;
    try {
        pack = t.verifying.get();
    } catch (const PackError& e) {
        refused(t.request->address(), e.what());
        fail(t, e.what());
        std::error_code ec;
        std::filesystem::remove(t.folder / kFilesFolder, ec);
        return;
    }
    std::error_code ec;
    std::filesystem::rename(t.partFile, t.folder / kArchiveName, ec);
    if (ec) {
        world_.log().warning(fmt::format("content: the pack from {} could not be stored: {}",
                                         t.request->address(), ec.message()));
    }
    pack->attach(world_);
    openPacks_[t.key] = pack;
    t.request->done_ = true;
    t.request->progress_ = 1.0f;
    t.request->pack_ = std::move(pack);
}

void ContentCache::afterUpdate(float /*deltaSeconds*/) {
    if (transfers_.empty()) {
        return;
    }
    for (auto& t : transfers_) {
        t->takenThisFrame = 0;
        if (t->easy && t->paused) {
            t->paused = false;
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
    }
    int running = 0;
    curl_multi_perform(asMulti(multi_), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(asMulti(multi_), &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        for (auto& t : transfers_) {
            if (t->easy == message->easy_handle) {
                attemptEnded(*t, message->data.result);
                break;
            }
        }
    }
    for (auto& t : transfers_) {
        FetchRequest& request = *t->request;
        if (t->easy) {
            request.bytes_ = t->data.size();
            curl_off_t remaining = -1;
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &remaining);
            const double total = remaining >= 0 ? static_cast<double>(t->offset + remaining) : 0.0;
            request.progress_ =
                total > 0.0 ? static_cast<float>(std::min(1.0, request.bytes_ / total)) : 0.0f;
        } else if (t->verifying.valid() &&
                   t->verifying.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            finishVerifying(*t);
        }
    }
    std::erase_if(transfers_, [](const auto& t) { return t->request->isDone(); });
}

bool ContentCache::clear() {
    std::error_code ec;
    if (!std::filesystem::is_directory(settings_.cacheDirectory, ec)) {
        return true;
    }
    bool cleared = true;
    for (const auto& item : std::filesystem::directory_iterator(settings_.cacheDirectory, ec)) {
        const std::string key = item.path().filename().string();
        bool inUse = false;
        for (const auto& t : transfers_) {
            inUse = inUse || t->key == key;
        }
        if (auto it = openPacks_.find(key); it != openPacks_.end()) {
            const auto pack = it->second.lock();
            inUse = inUse || (pack && !pack->unloaded());
        }
        std::error_code removeError;
        if (inUse) {
            std::filesystem::remove(item.path() / kArchiveName, removeError);
        } else {
            std::filesystem::remove_all(item.path(), removeError);
        }
        cleared = cleared && !removeError;
    }
    return cleared;
}

}  // namespace engine
