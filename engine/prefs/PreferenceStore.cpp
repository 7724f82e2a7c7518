#include "engine/prefs/PreferenceStore.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <sqlite3.h>

namespace engine {

namespace {

namespace fs = std::filesystem;

// The stored statement text is compared verbatim at open: any other table, column, collation,
// constraint or trigger means the file is not one of ours. STRICT with an ANY column keeps every
// value exactly as bound (no affinity conversions), and WITHOUT ROWID makes the key the b-tree.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value ANY) STRICT, WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";

// Frames that change preferences are rare (settings, scores), so paying an fsync for each of
// them buys durability against power loss as well as process crashes; NORMAL would only cover
// the latter in WAL mode.
constexpr const char* kSynchronous = "PRAGMA synchronous = FULL";

// While opening (before the first frame), long enough to ride out another process's short
// write. A frame's flush never waits: a locked file is retried on the next frame.
constexpr int kOpenBusyTimeoutMs = 100;
// The last flush, at shutdown, may wait a little for the lock before it gives up.
constexpr int kShutdownBusyTimeoutMs = 250;
// Flushes locked out in a row before the log says so (about 5 s at 60 frames a second).
constexpr int kLockedFlushesBeforeWarning = 300;

// SQLite files that belong to a database and must travel with it: a stale write-ahead log left
// beside a fresh file would be replayed into it.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

struct StatementDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (text == nullptr) {
        return {};
    }
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

bool isCorruption(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Renames without ever replacing an existing file, so a concurrent writer of the same name
// cannot make us destroy a file kept aside earlier. Returns 0 or the errno of the failure.
int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The filesystem cannot rename exclusively; a hard link fails on an existing target too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

// Moves the database and its companion files to "<path>.corrupt-<n>" for the first n with none
// of the targets taken. Returns the new name of the database, or nothing with `error` set.
std::optional<fs::path> moveAside(const fs::path& path, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(path, ec))) {
        error = "it is not a regular file";
        return std::nullopt;
    }
    for (int n = 1; n < std::numeric_limits<int>::max(); ++n) {
        const fs::path aside = withSuffix(path, fmt::format(".corrupt-{}", n));
        bool taken = pathExists(aside);
        for (const char* suffix : kCompanionSuffixes) {
            taken = taken || pathExists(withSuffix(aside, suffix));
        }
        if (taken) {
            continue;
        }
        if (const int err = renameNoReplace(path, aside); err != 0) {
            if (err == EEXIST) {
                continue;
            }
            error = fmt::format("cannot rename it to '{}': {}", aside.string(), std::strerror(err));
            return std::nullopt;
        }
        for (const char* suffix : kCompanionSuffixes) {
            const fs::path from = withSuffix(path, suffix);
            const fs::path to = withSuffix(aside, suffix);
            if (!pathExists(from)) {
                continue;
            }
            if (const int err = renameNoReplace(from, to); err != 0) {
                error = fmt::format("cannot rename '{}' to '{}': {}", from.string(), to.string(),
                                    std::strerror(err));
                return std::nullopt;
            }
        }
        return aside;
    }
    error = "no free name to keep it aside";
    return std::nullopt;
}

// Why this process may not write the file or its directory; nothing when it may.
std::optional<std::string> whyNotWritable(const fs::path& path) {
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (::access(dir.c_str(), W_OK) != 0) {
        return fmt::format("its directory may not be written: {}", std::strerror(errno));
    }
    if (::access(path.c_str(), W_OK) != 0) {
        return fmt::format("it may not be written: {}", std::strerror(errno));
    }
    return std::nullopt;
}

// "file:" URI of `path` with `query`, for the open flags a plain name cannot carry.
std::string fileUri(const fs::path& path, std::string_view query) {
    std::string uri = "file:";
    for (const char c : fs::absolute(path).string()) {
        switch (c) {
            case '%':
                uri += "%25";
                break;
            case '?':
                uri += "%3f";
                break;
            case '#':
                uri += "%23";
                break;
            default:
                uri += c;
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

// Exactly the same: floats by their bits, so -0 replaces +0 (they compare equal) and a NaN
// counts as the same NaN (it equals nothing, so it would be written every time).
template <class Value>
bool sameValue(const Value& a, const Value& b) {
    const float* x = std::get_if<float>(&a);
    const float* y = std::get_if<float>(&b);
    if (x != nullptr && y != nullptr) {
        return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(*y);
    }
    return a == b;
}

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::openFile(const fs::path& path, Log& log) {
    std::unique_ptr<PreferenceStore> store(new PreferenceStore(&log));
    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
    }
    const std::string name = path.string();

    const OpenResult first = store->attach(path);
    switch (first.failure) {
        case OpenFailure::None:
            return store;
        case OpenFailure::ReadOnly:
            store->detach(true);
            log.error(
                fmt::format("preferences file '{}' is read-only ({}); its values are used "
                            "but changes will not be saved",
                            name, first.reason));
            return store;
        case OpenFailure::Unavailable:
            store->detach(true);
            store->values_.clear();
            // A valid file in a directory we may not write (SQLite needs its write-ahead log
            // beside it): its values are still worth reading.
            if (const std::optional<std::string> why = whyNotWritable(path)) {
                if (const OpenResult read = store->loadReadOnly(path);
                    read.failure == OpenFailure::None) {
                    log.error(
                        fmt::format("preferences file '{}' cannot be written ({}); its values "
                                    "are used but changes will not be saved",
                                    name, *why));
                    return store;
                }
                store->values_.clear();
            }
            log.error(
                fmt::format("preferences file '{}' cannot be used ({}); it is left "
                            "untouched and preferences will not be saved",
                            name, first.reason));
            return store;
        case OpenFailure::Corrupt:
            break;
    }

    store->detach(true);
    store->values_.clear();
    std::string moveError;
    const std::optional<fs::path> aside = moveAside(path, moveError);
    if (!aside) {
        log.error(
            fmt::format("preferences file '{}' is unreadable ({}) and could not be kept "
                        "aside ({}); it is left untouched and preferences will not be saved",
                        name, first.reason, moveError));
        return store;
    }
    const OpenResult fresh = store->attach(path);
    if (fresh.failure != OpenFailure::None) {
        store->detach(true);
        store->values_.clear();
        log.error(
            fmt::format("preferences file '{}' is unreadable ({}); kept aside as '{}', but "
                        "a fresh file could not be created ({}); preferences will not be "
                        "saved",
                        name, first.reason, aside->string(), fresh.reason));
        return store;
    }
    log.error(
        fmt::format("preferences file '{}' is unreadable ({}); kept aside as '{}', "
                    "starting with empty preferences",
                    name, first.reason, aside->string()));
    return store;
}

std::unique_ptr<PreferenceStore> PreferenceStore::inMemory() {
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(nullptr));
}

fs::path PreferenceStore::defaultPath() {
    const fs::path leaf = fs::path("zombie-survival") / "preferences.sqlite";
    // Relative values of XDG_DATA_HOME are invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return fs::path(xdg) / leaf;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return fs::path(home) / ".local" / "share" / leaf;
    }
    return fs::path("preferences.sqlite");
}

PreferenceStore::~PreferenceStore() {
    if (db_ != nullptr && !dirty_.empty()) {
        sqlite3_busy_timeout(db_, kShutdownBusyTimeoutMs);
        flush();
        if (!dirty_.empty() && log_ != nullptr) {
            std::string keys;
            for (const std::string& key : dirty_) {
                keys += fmt::format("{}'{}'", keys.empty() ? "" : ", ", key);
            }
            log_->error(
                fmt::format("preferences file '{}' could not be written before closing "
                            "({}); these changes are lost: {}",
                            path_.string(), lastError_, keys));
        }
    }
    detach(false);
}

int PreferenceStore::getInt(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return 0;
    }
    const int* value = std::get_if<int>(&it->second);
    return value != nullptr ? *value : 0;
}

float PreferenceStore::getFloat(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return 0.0f;
    }
    const float* value = std::get_if<float>(&it->second);
    return value != nullptr ? *value : 0.0f;
}

std::string PreferenceStore::getString(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return {};
    }
    const std::string* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string();
}

bool PreferenceStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PreferenceStore::setInt(std::string_view key, int value) {
    set(key, Value(std::in_place_type<int>, value));
}

void PreferenceStore::setFloat(std::string_view key, float value) {
    set(key, Value(std::in_place_type<float>, value));
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
    set(key, Value(std::in_place_type<std::string>, value));
}

void PreferenceStore::set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else if (sameValue(it->second, value)) {
        // Components that store the same setting every frame must not cost a write per frame.
        return;
    } else {
        it->second = std::move(value);
    }
    if (db_ != nullptr && dirty_.find(key) == dirty_.end()) {
        dirty_.emplace(key);
    }
}

void PreferenceStore::flush() {
    if (db_ == nullptr || dirty_.empty()) {
        return;
    }
    std::string error;
    bool locked = false;
    if (writeDirty(error, locked)) {
        dirty_.clear();
        if ((lastFlushFailed_ || lockedFlushes_ >= kLockedFlushesBeforeWarning) &&
            log_ != nullptr) {
            log_->info(fmt::format("preferences file '{}' is written again", path_.string()));
        }
        lastFlushFailed_ = false;
        lockedFlushes_ = 0;
        lastError_.clear();
        return;
    }
    lastError_ = error;
    if (locked) {
        // Another process writing the file: not an error while the changes are kept. A lock
        // that lasts is worth a warning; changes still locked out at shutdown are reported.
        if (++lockedFlushes_ == kLockedFlushesBeforeWarning && log_ != nullptr) {
            log_->warning(
                fmt::format("preferences file '{}' is locked by another process; the changes "
                            "are kept and written when it is free",
                            path_.string()));
        }
        return;
    }
    // Failing every frame would flood the log; one line when the trouble starts is enough.
    if (!lastFlushFailed_ && log_ != nullptr) {
        log_->error(
            fmt::format("preferences file '{}' could not be written ({}); the changes are "
                        "kept and written when the file accepts them",
                        path_.string(), error));
    }
    lastFlushFailed_ = true;
}

bool PreferenceStore::writeDirty(std::string& error, bool& locked) {
    const auto stepOnce = [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && error.empty()) {
            error = sqlite3_errmsg(db_);
            locked = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        }
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    };
    const auto abandon = [&] {
        if (sqlite3_get_autocommit(db_) == 0) {
            stepOnce(rollback_);
        }
        return false;
    };

    if (!stepOnce(begin_)) {
        return abandon();
    }
    for (const std::string& key : dirty_) {
        const Value& value = values_.find(key)->second;
        // The strings outlive the step, so SQLite need not copy them.
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsert_, 2, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            // SQLite turns NaN into NULL; loading reads NULL back as NaN.
            sqlite3_bind_double(upsert_, 2, static_cast<double>(*f));
        } else {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_text(upsert_, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        const bool written = stepOnce(upsert_);
        sqlite3_clear_bindings(upsert_);
        if (!written) {
            return abandon();
        }
    }
    if (!stepOnce(commit_)) {
        return abandon();
    }
    return true;
}

PreferenceStore::OpenResult PreferenceStore::attach(const fs::path& path) {
    const std::string name = path.string();
    // A file we may not read may well be fine: it is not ours to move aside.
    if (pathExists(path) && ::access(name.c_str(), R_OK) != 0) {
        return {OpenFailure::Unavailable, fmt::format("cannot read it: {}", std::strerror(errno))};
    }
    const int openRc =
        sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (openRc != SQLITE_OK) {
        std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(openRc);
        return {isCorruption(openRc) ? OpenFailure::Corrupt : OpenFailure::Unavailable,
                std::move(reason)};
    }
    path_ = path;
    sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);
    const auto failure = [&](int rc) {
        return OpenResult{isCorruption(rc) ? OpenFailure::Corrupt : OpenFailure::Unavailable,
                          sqlite3_errmsg(db_)};
    };

    // Everything is checked before the first write (switching the journal mode rewrites the
    // header), so that a file kept aside holds exactly the bytes it was found with.
    const OpenResult loaded = loadValues();
    if (loaded.failure != OpenFailure::None) {
        return loaded;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        return {OpenFailure::ReadOnly, "no permission to write it"};
    }

    {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &raw, nullptr);
        const Statement stmt(raw);
        if (rc != SQLITE_OK) {
            return failure(rc);
        }
        rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_ROW) {
            return failure(rc);
        }
        const std::string mode = columnText(stmt.get(), 0);
        if (mode != "wal") {
            return {OpenFailure::Unavailable,
                    fmt::format("write-ahead logging is not available (journal mode '{}')", mode)};
        }
    }
    if (const int rc = sqlite3_exec(db_, kSynchronous, nullptr, nullptr, nullptr);
        rc != SQLITE_OK) {
        return failure(rc);
    }
    if (needsTable_) {
        if (const int rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
            rc != SQLITE_OK) {
            return failure(rc);
        }
    }

    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {"BEGIN IMMEDIATE", &begin_},
        {kUpsert, &upsert_},
        {"COMMIT", &commit_},
        {"ROLLBACK", &rollback_},
    };
    for (const auto& [sql, stmt] : statements) {
        if (const int rc =
                sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
            rc != SQLITE_OK) {
            return failure(rc);
        }
    }
    sqlite3_busy_timeout(db_, 0);
    return {};
}

PreferenceStore::OpenResult PreferenceStore::loadReadOnly(const fs::path& path) {
    // Read-only first; a file in write-ahead-log mode whose shared-memory file cannot be made
    // beside it opens only as immutable (nothing else may write it meanwhile, which a directory
    // we may not write makes likely).
    OpenResult result;
    for (const char* query : {"mode=ro", "immutable=1"}) {
        const int rc = sqlite3_open_v2(fileUri(path, query).c_str(), &db_,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        result = rc == SQLITE_OK
                     ? loadValues()
                     : OpenResult{OpenFailure::Unavailable,
                                  db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)};
        detach(true);
        if (result.failure == OpenFailure::None) {
            return result;
        }
        values_.clear();
    }
    return result;
}

PreferenceStore::OpenResult PreferenceStore::loadValues() {
    const auto failure = [&](int rc) {
        return OpenResult{isCorruption(rc) ? OpenFailure::Corrupt : OpenFailure::Unavailable,
                          sqlite3_errmsg(db_)};
    };
    const auto prepare = [&](const char* sql, Statement& stmt) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr);
        stmt.reset(raw);
        return rc;
    };
    const auto corrupt = [](std::string reason) {
        return OpenResult{OpenFailure::Corrupt, std::move(reason)};
    };

    Statement stmt;
    if (const int rc = prepare("PRAGMA quick_check", stmt); rc != SQLITE_OK) {
        return failure(rc);
    }
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        return failure(rc);
    }
    if (const std::string verdict = columnText(stmt.get(), 0); verdict != "ok") {
        return corrupt(fmt::format("integrity check failed: {}", verdict));
    }

    if (rc = prepare("SELECT type, name, sql FROM sqlite_schema", stmt); rc != SQLITE_OK) {
        return failure(rc);
    }
    int objects = 0;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        ++objects;
        const std::string type = columnText(stmt.get(), 0);
        const std::string objectName = columnText(stmt.get(), 1);
        if (type != "table" || objectName != "prefs" || columnText(stmt.get(), 2) != kCreateTable) {
            return corrupt(fmt::format("unexpected schema: {} '{}'", type, objectName));
        }
    }
    if (rc != SQLITE_DONE) {
        return failure(rc);
    }
    needsTable_ = objects == 0;
    if (needsTable_) {
        return {};
    }

    if (rc = prepare("SELECT key, value FROM prefs", stmt); rc != SQLITE_OK) {
        return failure(rc);
    }
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::string key = columnText(stmt.get(), 0);
        Value value;
        switch (sqlite3_column_type(stmt.get(), 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 i = sqlite3_column_int64(stmt.get(), 1);
                if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
                    return corrupt(fmt::format("value of '{}' is out of range", key));
                }
                value.emplace<int>(static_cast<int>(i));
                break;
            }
            case SQLITE_FLOAT:
                value.emplace<float>(static_cast<float>(sqlite3_column_double(stmt.get(), 1)));
                break;
            case SQLITE_NULL:
                value.emplace<float>(std::numeric_limits<float>::quiet_NaN());
                break;
            case SQLITE_TEXT:
                value.emplace<std::string>(columnText(stmt.get(), 1));
                break;
            default:
                return corrupt(fmt::format("value of '{}' has an unexpected type", key));
        }
        values_.insert_or_assign(std::move(key), std::move(value));
    }
    if (rc != SQLITE_DONE) {
        return failure(rc);
    }
    return {};
}

void PreferenceStore::detach(bool keepFileAsIs) {
    for (sqlite3_stmt** stmt : {&begin_, &upsert_, &commit_, &rollback_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_ != nullptr) {
        if (keepFileAsIs) {
            // Closing the last connection would otherwise fold a leftover log into the file.
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    path_.clear();
    dirty_.clear();
    lastFlushFailed_ = false;
    lockedFlushes_ = 0;
}

}  // namespace engine
