/*
 * Fetches content packs by address and version, stores them on disk and answers the game either
 * live or from a recording. A live fetch takes an open pack, then a stored one, and else starts a
 * Transfer that afterUpdate drives: libcurl gathers the bytes in memory, a background task writes
 * and checks them, and the main thread publishes the pack on its FetchRequest. While events are
 * kept, answers and state changes are recorded with their log lines. After holdTo, calls must come
 * in the recorded order and frames; the first mismatch ends the replay and live answers take over.
 */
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
    // The initializer of a function-local static runs once, however many caches are made, and the
    // constructor calls this before it creates its first handle.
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

// One download from its first attempt to the published pack. While easy is set, bytes are coming
// in; once verifying is valid, they are being written and checked; a request that is done marks it
// for removal by pollTransfers. It must stay at one address, since libcurl holds pointers into it.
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
    // Comes from std::async, so destroying it before the task has ended waits for the task.
    std::future<std::shared_ptr<ContentPack>> verifying;

    // The handle must have left the multi handle by now; attemptEnded and the cache's destructor
    // remove it first.
    ~Transfer() {
        if (easy) {
            curl_easy_cleanup(easy);
        }
    }

    // libcurl's write callback, run on the thread that polls. Returning fewer bytes than offered
    // ends the transfer with an error, so returning 0 is how an oversized pack is cut off.
    static std::size_t onData(char* bytes, std::size_t, std::size_t size, void* user) {
        auto& t = *static_cast<Transfer*>(user);
        // Tested before the chunk is taken, so a frame may overshoot by one chunk: with a budget
        // of 20000 and chunks of 16384, two are taken and the third waits. A budget of 0 means no
        // limit.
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
            // The reported length covers this attempt alone, so a download resumed at 600 with 400
            // to come reserves 1000.
            const std::uint64_t expected = remaining > 0 ? t.offset + remaining : 0;
            t.data.reserve(
                std::min<std::uint64_t>(std::max<std::uint64_t>(expected, size * 2), t.limit));
        }
        t.data.append(bytes, size);
        t.takenThisFrame += size;
        return size;
    }
};

// State of a replay: the recorded events, how far the game has got in them, and the requests it
// was given. The shown request carries what the recording says, while live is a real fetch whose
// only use is to supply the pack.
struct ContentCache::Held {
    struct Entry {
        std::string address;
        std::uint32_t version = 0;
        // What the game holds, and the replay's own fetch of its pack when it needs one.
        std::shared_ptr<FetchRequest> shown;
        std::shared_ptr<FetchRequest> live;
    };

    std::vector<ContentEvent> events;
    std::size_t next = 0;
    // By the recorded request numbers.
    std::vector<Entry> requests;
    // Empty while the replay holds; once set, the cache answers live again.
    std::string fault;
    // The last line the replay's own fetches would have written: why a pack could not be had.
    std::string lastLiveLine;

    // Whether the recording shows a pack for `request` at some point from the next event on.
    bool willHavePack(std::uint32_t request) const {
        for (std::size_t i = next; i < events.size(); ++i) {
            const ContentEvent& e = events[i];
            if (e.kind == ContentEvent::Kind::Fetch && e.request == request && e.state.hasPack) {
                return true;
            }
            for (const auto& [id, state] : e.changes) {
                if (id == request && state.hasPack) {
                    return true;
                }
            }
        }
        return false;
    }
};

namespace {

// Words an event so that it completes "the recording has next ..."; null stands for the end of the
// recording.
std::string describe(const ContentEvent* event) {
    if (!event) {
        return "nothing more";
    }
    switch (event->kind) {
        case ContentEvent::Kind::Ready:
            return fmt::format("whether it is ready, at frame {}", event->frame);
        case ContentEvent::Kind::Fetch:
            return fmt::format("a fetch of {} (version {}), at frame {}", event->address,
                               event->version, event->frame);
        case ContentEvent::Kind::Clear:
            return fmt::format("a clear, at frame {}", event->frame);
        case ContentEvent::Kind::Poll:
            return fmt::format("a poll, at frame {}", event->frame);
    }
    return "?";
}

}  // namespace

ContentCache::ContentCache(World& world) : world_(world) {
    initCurlOnce();
    multi_ = curl_multi_init();
}

ContentCache::~ContentCache() {
    // Running handles leave the multi handle here, are freed with their transfers in clear(), and
    // only then is the multi handle itself cleaned up.
    for (auto& transfer : transfers_) {
        if (transfer->easy) {
            curl_multi_remove_handle(asMulti(multi_), transfer->easy);
        }
        if (transfer->verifying.valid()) {
            // A pack that arrived whole is stored as the next frame's poll would have stored it,
            // so that the next run does not fetch it again.
            std::error_code ec;
            try {
                // Waits for the background check and rethrows what it threw, so only a pack that
                // passed reaches the rename.
                transfer->verifying.get();
                std::filesystem::rename(transfer->partFile, transfer->folder / kArchiveName, ec);
            } catch (...) {
                // Refused (or not even written): nothing of it is kept.
                std::filesystem::remove(transfer->partFile, ec);
                std::filesystem::remove_all(transfer->folder / kFilesFolder, ec);
            }
        }
    }
    transfers_.clear();
    curl_multi_cleanup(asMulti(multi_));
    for (auto& [key, weak] : openPacks_) {
        // The game may hold packs for longer than the cache lives, so these are detached; those
        // nobody holds have already expired.
        if (auto pack = weak.lock()) {
            pack->detach();
        }
    }
}

bool ContentCache::usable() {
    std::error_code ec;
    if (std::filesystem::is_directory(settings_.cacheDirectory, ec)) {
        return true;
    }
    // create_directories returns false without an error when there was nothing to create, so both
    // results lead to a second look at whether a directory is there.
    if (std::filesystem::create_directories(settings_.cacheDirectory, ec) || !ec) {
        return std::filesystem::is_directory(settings_.cacheDirectory, ec);
    }
    if (!reportedUnusable_) {
        reportedUnusable_ = true;
        note(LogLevel::Error, fmt::format("content: the cache directory {} cannot be made: {}",
                                          settings_.cacheDirectory.string(), ec.message()));
    }
    return false;
}

std::string ContentCache::keyOf(const std::string& address, std::uint32_t version) {
    // The newline keeps the two parts apart: without it, address "a1" with version 2 and address
    // "a" with version 12 would both hash "a12". The first 16 bytes of the digest name the entry's
    // folder.
    const Sha256Digest digest = sha256(address + "\n" + std::to_string(version));
    return toHex(digest.data(), 16);
}

std::filesystem::path ContentCache::entryFolder(const std::string& address,
                                                std::uint32_t version) const {
    return settings_.cacheDirectory / keyOf(address, version);
}

std::string ContentCache::sourceOf(const std::string& address) const {
    // The first mirror whose prefix matches wins. Only the download uses the result; the key comes
    // from the original address, so changing a mirror does not lose stored packs.
    for (const auto& [from, to] : settings_.mirrors) {
        if (address.rfind(from, 0) == 0) {
            return to + address.substr(from.size());
        }
    }
    return address;
}

void ContentCache::refused(const std::string& address, const std::string& why) {
    note(LogLevel::Error, fmt::format("content: the pack from {} was refused: {}", address, why));
}

std::shared_ptr<ContentPack> ContentCache::openStored(const std::string& key,
                                                      const std::string& address) {
    const std::filesystem::path folder = settings_.cacheDirectory / key;
    std::error_code ec;
    // A folder without the archive counts as not stored, which is also the state clearStored
    // leaves behind for packs in use.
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
        // Deleting the entry lets the caller go on to a fresh download instead of meeting the same
        // refused copy on every run.
        std::filesystem::remove_all(folder, ec);
        return nullptr;
    }
}

std::shared_ptr<FetchRequest> ContentCache::newRequest(const std::string& address) {
    auto request = std::make_shared<FetchRequest>(address);
    // Numbers follow the order of creation; recorded events name requests by them.
    request->serial_ = nextSerial_++;
    return request;
}

std::shared_ptr<FetchRequest> ContentCache::fetchLive(const std::string& address,
                                                      std::uint32_t version) {
    const std::string key = keyOf(address, version);
    // A second fetch of a pack still on its way gets the same request, so there is one download
    // and one part file for each key.
    for (const auto& transfer : transfers_) {
        if (transfer->key == key) {
            return transfer->request;
        }
    }
    auto request = newRequest(address);
    auto done = [&](std::shared_ptr<ContentPack> pack) {
        request->done_ = true;
        request->fromCache_ = true;
        request->bytes_ = pack->archiveBytes();
        request->progress_ = 1.0f;
        request->pack_ = std::move(pack);
        return request;
    };
    // The map holds weak references, so a pack that was released or unloaded fails this test and
    // is opened again from disk below.
    if (auto it = openPacks_.find(key); it != openPacks_.end()) {
        if (auto pack = it->second.lock(); pack && !pack->unloaded()) {
            return done(pack);
        }
    }
    if (!usable()) {
        request->done_ = true;
        request->error_ = "the cache directory cannot be used";
        return request;
    }
    if (auto pack = openStored(key, address)) {
        return done(pack);
    }
    // Asked only after the open and stored packs, so that packs already on disk work without a
    // network.
    if (world_.service<Reachability>().current() == NetworkReachability::NotReachable) {
        request->done_ = true;
        request->error_ = "the network is unreachable";
        note(LogLevel::Warning,
             fmt::format("content: {} is not stored and the network is unreachable", address));
        return request;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->key = key;
    transfer->folder = settings_.cacheDirectory / key;
    // The process id keeps two running games that share a cache directory from writing into the
    // same part file.
    transfer->partFile = transfer->folder / fmt::format("download-{}.part", ::getpid());
    transfer->source = sourceOf(address);
    transfer->limit = settings_.limits.maxPackBytes;
    startAttempt(*transfer);
    transfers_.push_back(std::move(transfer));
    return request;
}

void ContentCache::startAttempt(Transfer& t) {
    ++t.attempts;
    // Data kept from a broken attempt sets where this one resumes: after 600 bytes it asks for the
    // rest from byte 600 on.
    t.offset = t.data.size();
    t.budget = settings_.maxBytesPerFrame;
    t.paused = false;
    t.easy = curl_easy_init();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.source.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // file is allowed for the address itself but not for a redirect, so a server cannot turn a
    // fetch into a read of a local file.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Makes an HTTP status of 400 or more end the transfer with an error; otherwise the server's
    // error page would be collected as pack data.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    // The transfer and its error buffer must outlive the handle and not move, which holding
    // transfers by unique_ptr ensures even when the vector grows.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    // Refuses a pack by its announced size; onData counts what really arrives, added to what
    // earlier attempts left.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connectTimeoutSeconds * 1000.0));
    // A transfer that moves less than one byte a second for the stall time has dropped.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The cast drops fractions, so 0.5 would become 0, which switches libcurl's stall check off;
    // hence at least 1.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(settings_.stallTimeoutSeconds)));
    if (t.offset > 0) {
        curl_easy_setopt(e, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(t.offset));
    }
    t.errorText[0] = '\0';
    curl_multi_add_handle(asMulti(multi_), e);
}

// Ends the transfer for good: drops the part file and the data and marks the request done, so that
// pollTransfers erases it. The caller must not touch the transfer's handle afterwards.
void ContentCache::fail(Transfer& t, const std::string& why) {
    std::error_code ec;
    std::filesystem::remove(t.partFile, ec);
    t.data = std::string();
    t.request->done_ = true;
    t.request->error_ = why;
    note(LogLevel::Error,
         fmt::format("content: could not fetch the pack from {}: {}", t.request->address(), why));
}

// Decides what follows an attempt: the check, another attempt or failure. Returns true while the
// transfer goes on. The status is read first, since it is gone once the handle is cleaned up.
bool ContentCache::attemptEnded(Transfer& t, int code) {
    const auto result = static_cast<CURLcode>(code);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(asMulti(multi_), t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    if (result == CURLE_OK) {
        // Set before the data moves into the task; with easy null, pollTransfers no longer updates
        // it.
        t.request->bytes_ = t.data.size();
        // Written and checked off the main thread: a large pack takes a while to hash.
        t.verifying = std::async(
            std::launch::async, [data = std::move(t.data), part = t.partFile, folder = t.folder,
                                 keys = settings_.trustedKeys, limits = settings_.limits] {
                std::error_code ec;
                std::filesystem::create_directories(folder, ec);
                std::ofstream out(part, std::ios::binary | std::ios::trunc);
                out.write(data.data(), static_cast<std::streamsize>(data.size()));
                // A file that could not be opened, written or flushed shows here alike, as the
                // stream stays failed. The exception travels through the future to whoever calls
                // get.
                if (!out.flush()) {
                    throw PackError("the download cannot be written to " + part.string());
                }
                out.close();
                return ContentPack::open(part, folder / kFilesFolder, keys, limits);
            });
        return true;
    }
    // Comes before the general handling because a cut-off by onData arrives as a plain write
    // error, whose text would not mention the size.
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
            // A 503 may pass and is tried again; a 404 ends the fetch at once.
            retry = status >= 500;
        }
    } else if (result == CURLE_BAD_DOWNLOAD_RESUME || result == CURLE_RANGE_ERROR) {
        // The server cannot resume (it answered the range with the whole pack): start over.
        t.data.clear();
        retry = true;
    }
    // attempts already counts the one that just ended: with maxAttempts at 3, a break in the
    // second starts the third, and a break in the third fails. The new attempt resumes unless the
    // data was cleared above.
    if (retry && t.attempts < settings_.maxAttempts) {
        note(LogLevel::Warning,
             fmt::format("content: the download of {} broke off ({}); try {} of {}",
                         t.request->address(), why, t.attempts + 1, settings_.maxAttempts));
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
        // Does not block, as pollTransfers calls this only once the task is ready; a refusal is
        // rethrown here.
        pack = t.verifying.get();
    } catch (const PackError& e) {
        refused(t.request->address(), e.what());
        fail(t, e.what());
        std::error_code ec;
        std::filesystem::remove(t.folder / kFilesFolder, ec);
        return;
    }
    std::error_code ec;
    // The archive gets its final name only after the check, so an entry under that name was whole
    // when stored. If the rename fails, the game still gets the pack for this run.
    std::filesystem::rename(t.partFile, t.folder / kArchiveName, ec);
    if (ec) {
        note(LogLevel::Warning, fmt::format("content: the pack from {} could not be stored: {}",
                                            t.request->address(), ec.message()));
    }
    pack->attach(world_);
    openPacks_[t.key] = pack;
    t.request->done_ = true;
    t.request->progress_ = 1.0f;
    t.request->pack_ = std::move(pack);
}

void ContentCache::pollTransfers() {
    if (transfers_.empty()) {
        return;
    }
    for (auto& t : transfers_) {
        // Counter and flag are reset before the resume, because curl_easy_pause may hand over the
        // kept chunk at once, and onData may then pause the transfer again.
        t->takenThisFrame = 0;
        if (t->easy && t->paused) {
            t->paused = false;
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
    }
    int running = 0;
    curl_multi_perform(asMulti(multi_), &running);
    int queued = 0;
    // Ended attempts are matched to their transfer by handle; a retry puts a new handle in the
    // same transfer. Nothing is erased in here, so the list stays put until the end of the poll.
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
            // Counts across attempts: resumed at 600 with 400 to come, 800 bytes give a progress
            // of 0.8. With no length from the server, progress stays 0 until the pack is
            // published.
            const double total = remaining >= 0 ? static_cast<double>(t->offset + remaining) : 0.0;
            request.progress_ =
                total > 0.0 ? static_cast<float>(std::min(1.0, request.bytes_ / total)) : 0.0f;
        } else if (t->verifying.valid() &&
                   t->verifying.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            finishVerifying(*t);
        }
    }
    // Both failed and published transfers go here; the game keeps its request through its own
    // shared pointer.
    std::erase_if(transfers_, [](const auto& t) { return t->request->isDone(); });
}

// Returns false if any removal failed, but goes on through the remaining entries. A cache
// directory that does not exist counts as cleared.
bool ContentCache::clearStored() {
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
        // A running transfer or open pack keeps its folder and unpacked files. Only the archive
        // goes, so that a later fetch does not find the entry as stored.
        if (inUse) {
            std::filesystem::remove(item.path() / kArchiveName, removeError);
        } else {
            std::filesystem::remove_all(item.path(), removeError);
        }
        cleared = cleared && !removeError;
    }
    return cleared;
}

// --- what the game sees, kept or held to a recording ------------------------------------------

void ContentCache::note(LogLevel level, std::string text) {
    // In a replay the log shows the recorded lines, written by heldCall, so the live ones are held
    // back; the last is kept so that show can tell why a pack is missing.
    if (holding()) {
        held_->lastLiveLine = std::move(text);
        return;
    }
    if (keeping_) {
        pendingLines_.push_back({level, text});
    }
    world_.log().write(level, std::move(text));
}

void ContentCache::record(ContentEvent event) {
    if (!keeping_) {
        return;
    }
    event.frame = world_.time().frameCount;
    // Takes the lines noted since the previous event and leaves the list empty, so each line is
    // recorded once, with the event that follows it.
    event.lines = std::exchange(pendingLines_, {});
    events_.push_back(std::move(event));
}

bool ContentCache::answer(ContentEvent::Kind kind, bool (ContentCache::*live)()) {
    // In a replay the recorded answer is returned and the directory is not touched. If the call
    // does not match, the hold breaks and the live function runs.
    if (const ContentEvent* held = heldCall(kind)) {
        return held->answer;
    }
    const bool answer = (this->*live)();
    ContentEvent event;
    event.kind = kind;
    event.answer = answer;
    record(std::move(event));
    return answer;
}

bool ContentCache::ready() {
    return answer(ContentEvent::Kind::Ready, &ContentCache::usable);
}

std::shared_ptr<FetchRequest> ContentCache::fetch(const std::string& address,
                                                  std::uint32_t version) {
    // heldFetch gives null only when it has just broken the hold, so the same call then goes on to
    // a live fetch and the game still gets a request.
    if (const ContentEvent* held = heldCall(ContentEvent::Kind::Fetch, address, version)) {
        if (auto request = heldFetch(*held)) {
            return request;
        }
    }
    auto request = fetchLive(address, version);
    ContentEvent event;
    event.kind = ContentEvent::Kind::Fetch;
    event.address = address;
    event.version = version;
    event.request = request->serial_;
    event.state = request->state();
    record(std::move(event));
    return request;
}

bool ContentCache::clear() {
    return answer(ContentEvent::Kind::Clear, &ContentCache::clearStored);
}

void ContentCache::afterUpdate(float /*deltaSeconds*/) {
    if (holding()) {
        // The replay's own fetches go on; the game sees only what the recording says.
        pollTransfers();
        // Comes after the live transfers have moved, so a pack that finished this frame is ready
        // if the recording shows it now.
        heldPoll();
        return;
    }
    if (!keeping_) {
        pollTransfers();
        return;
    }
    // Holds the requests themselves, because pollTransfers erases finished transfers and their
    // last change still has to be compared.
    std::vector<std::pair<std::shared_ptr<FetchRequest>, FetchState>> before;
    for (const auto& t : transfers_) {
        before.emplace_back(t->request, t->request->state());
    }
    pollTransfers();
    ContentEvent event;
    for (const auto& [request, state] : before) {
        if (FetchState now = request->state(); !(now == state)) {
            event.changes.emplace_back(request->serial_, std::move(now));
        }
    }
    // Frames in which nothing changed and nothing was logged leave no event.
    if (!event.changes.empty() || !pendingLines_.empty()) {
        record(std::move(event));
    }
}

void ContentCache::holdTo(std::vector<ContentEvent> events) {
    held_ = std::make_unique<Held>();
    held_->events = std::move(events);
}

const std::string& ContentCache::holdFault() const {
    static const std::string none;
    return held_ ? held_->fault : none;
}

bool ContentCache::holding() const {
    // A fault makes this false for good, and that is what sends later calls down the live path.
    return held_ && held_->fault.empty();
}

void ContentCache::holdBroken(std::string why) {
    // Only the first fault is kept, since the later ones would merely follow from it.
    if (holding()) {
        held_->fault = std::move(why);
    }
}

// Matches a call of the game against the next recorded event. On a match it steps on, replays the
// event's log lines and returns the event; on a mismatch it breaks the hold and returns null, as
// it does when no replay is held.
const ContentEvent* ContentCache::heldCall(ContentEvent::Kind kind, const std::string& address,
                                           std::uint32_t version) {
    if (!holding()) {
        return nullptr;
    }
    Held& held = *held_;
    const std::uint64_t frame = world_.time().frameCount;
    const ContentEvent* next = held.next < held.events.size() ? &held.events[held.next] : nullptr;
    // The frame must agree too: the same call made one frame later is already a different run.
    const bool same = next && next->kind == kind && next->frame == frame &&
                      (kind != ContentEvent::Kind::Fetch ||
                       (next->address == address && next->version == version));
    if (!same) {
        const std::string asked =
            kind == ContentEvent::Kind::Fetch
                ? fmt::format("for a fetch of {} (version {})", address, version)
                : fmt::format("for a {}", contentEventName(kind));
        holdBroken(
            fmt::format("at frame {} the game asked the content cache {}; the recording "
                        "has next {}",
                        frame, asked, describe(next)));
        return nullptr;
    }
    ++held.next;
    for (const ContentEvent::Line& line : next->lines) {
        world_.log().write(line.level, line.text);
    }
    // A replay that is itself being recorded passes the event on unchanged, with its original
    // lines.
    if (keeping_) {
        events_.push_back(*next);
    }
    return next;
}

std::shared_ptr<FetchRequest> ContentCache::heldFetch(const ContentEvent& event) {
    Held& held = *held_;
    // A number may name a known request for the same address or be the next new one: with two
    // known, 0 and 1 repeat, 2 creates an entry and 3 is a fault.
    if (event.request > held.requests.size() ||
        (event.request < held.requests.size() &&
         held.requests[event.request].address != event.address)) {
        holdBroken(
            fmt::format("at frame {} the recording gives the fetch of {} request {}, which "
                        "it never made for that address",
                        event.frame, event.address, event.request));
        return nullptr;
    }
    if (event.request == held.requests.size()) {
        Held::Entry entry;
        entry.address = event.address;
        entry.version = event.version;
        entry.shown = std::make_shared<FetchRequest>(event.address);
        entry.shown->serial_ = event.request;
        held.requests.push_back(std::move(entry));
        // heldCall has already stepped past this fetch, so the scan covers later events; a pack
        // shown by the fetch's own state is fetched in show. Without a pack to come, nothing is
        // downloaded.
        if (held.willHavePack(event.request)) {
            // Started now, so that the pack is most likely there by the frame it is shown.
            held.requests.back().live = fetchLive(event.address, event.version);
        }
    }
    show(event.request, event.state, event.frame);
    return held.requests[event.request].shown;
}

void ContentCache::heldPoll() {
    Held& held = *held_;
    const std::uint64_t frame = world_.time().frameCount;
    if (held.next >= held.events.size()) {
        return;
    }
    const ContentEvent& next = held.events[held.next];
    // Events of the current frame may still be asked for, but one from an earlier frame was
    // missed: a recorded clear at frame 10 still waiting at frame 11 breaks the hold.
    if (next.frame < frame) {
        holdBroken(
            fmt::format("the recording has {}, which the game did not ask for", describe(&next)));
        return;
    }
    if (next.kind != ContentEvent::Kind::Poll || next.frame != frame) {
        return;
    }
    const ContentEvent* poll = heldCall(ContentEvent::Kind::Poll);
    if (!poll) {
        return;
    }
    for (const auto& [request, state] : poll->changes) {
        // Checked because show uses the number as an index into the requests.
        if (request >= held.requests.size()) {
            holdBroken(
                fmt::format("at frame {} the recording's poll changes request {}, which "
                            "was never fetched",
                            frame, request));
            return;
        }
        show(request, state, frame);
    }
}

// Brings the game's request to a recorded state. Only the pack comes from the live fetch; the
// other fields are copied from the recording, so the game sees the recorded progress however fast
// the real download runs.
void ContentCache::show(std::uint32_t request, const FetchState& state, std::uint64_t frame) {
    Held::Entry& entry = held_->requests[request];
    FetchRequest& shown = *entry.shown;
    if (state.hasPack && !shown.pack_) {
        if (!entry.live) {
            entry.live = fetchLive(entry.address, entry.version);
        }
        // The recording has the pack here: this frame waits for the replay's own fetch.
        while (!entry.live->isDone() && !transfers_.empty()) {
            // Sleeps until a socket is active or 10 ms have passed, since the background check
            // ends without socket activity. Each poll renews the byte budget, so that limit does
            // not stall the wait.
            curl_multi_poll(asMulti(multi_), nullptr, 0, 10, nullptr);
            pollTransfers();
        }
        shown.pack_ = entry.live->pack();
        // The wait also ends on a failed fetch. The hold then breaks with the fetch's own error
        // or, if that is empty, the last line it would have logged.
        if (!shown.pack_) {
            const std::string why =
                entry.live->error().empty() ? held_->lastLiveLine : entry.live->error();
            holdBroken(
                fmt::format("at frame {} the recording has the pack from {}, which the "
                            "replay could not get: {}",
                            frame, entry.address, why));
        }
    }
    if (!state.hasPack) {
        shown.pack_.reset();
    }
    shown.done_ = state.done;
    shown.fromCache_ = state.fromCache;
    shown.bytes_ = state.bytes;
    shown.progress_ = state.progress;
    shown.error_ = state.error;
}

}  // namespace engine
