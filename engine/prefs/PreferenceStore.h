#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// Integers, floats and strings under case-sensitive keys, kept in memory and written to one
/// SQLite file per installation.
///
/// Reads and writes act on the in-memory copy only; `flush` (called by the engine at the end of
/// every frame and by the destructor) writes the keys changed since the previous flush in one
/// transaction. The file is in WAL mode with full syncing, so a crash, even of the machine, loses
/// at most the writes not yet flushed and never leaves a file that fails to open.
class PreferenceStore {
  public:
    /// Opens (or creates, with its parent directories) the SQLite file at `path` and loads it
    /// fully. A corrupt or foreign file is reported on `log` as one error naming the path and
    /// what is wrong, renamed aside to "<path>.corrupt-<n>" (the first n from 1 that is free; it
    /// is never deleted or overwritten), and the store starts empty with a fresh file at `path`.
    /// A file this process may not read, one that cannot be kept aside or one locked by another
    /// process is left untouched: the error says so and the store starts empty in memory. A
    /// valid file that may not be written (read-only, or in a directory that may not be
    /// written) is read: the store starts with its values and works in memory, and the error
    /// says that changes will not be saved.
    static std::unique_ptr<PreferenceStore> openFile(const std::filesystem::path& path, Log& log);
    /// A store that never touches the disk.
    static std::unique_ptr<PreferenceStore> inMemory();
    /// $XDG_DATA_HOME/zombie-survival/preferences.sqlite when XDG_DATA_HOME is an absolute path,
    /// else $HOME/.local/share/zombie-survival/preferences.sqlite when HOME is set, else
    /// ./preferences.sqlite.
    static std::filesystem::path defaultPath();

    /// Flushes (waiting up to a quarter of a second for another process's lock), then closes
    /// the file; changes that still could not be written are named in an error on the log.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// The integer under `key`; 0 when the key is absent or holds another type.
    int getInt(std::string_view key) const;
    /// The float under `key`; 0 when the key is absent or holds another type.
    float getFloat(std::string_view key) const;
    /// The string under `key`; empty when the key is absent or holds another type.
    std::string getString(std::string_view key) const;
    /// True when `key` holds a value of any type.
    bool hasKey(std::string_view key) const;

    /// Stores `value` under `key`, replacing whatever the key held, of any type.
    void setInt(std::string_view key, int value);
    /// Stores `value` under `key`, replacing whatever the key held, of any type.
    void setFloat(std::string_view key, float value);
    /// Stores `value` under `key`, replacing whatever the key held, of any type.
    void setString(std::string_view key, std::string_view value);

    /// Writes every value changed since the last flush to the file in one transaction. With
    /// nothing changed, or without a file, it returns at once. It never waits for another
    /// process's write lock: a locked file is retried at the next flush, and a lock that lasts
    /// about 300 flushes is a warning. Any other failed write is reported on the log when a run
    /// of failures starts. Either way the changes are kept to be retried next time.
    void flush();

    /// True when the store writes to a file (false for `inMemory` and after a fallback).
    bool isPersistent() const { return db_ != nullptr; }
    /// The file this store writes to; empty when it works in memory only.
    const std::filesystem::path& path() const { return path_; }

  private:
    using Value = std::variant<int, float, std::string>;

    /// Why attaching a file failed. Only a `Corrupt` file is kept aside and replaced; the others
    /// may be fine (locked by another process, a full disk, no permission) and are left alone.
    enum class OpenFailure { None, Corrupt, Unavailable, ReadOnly };
    struct OpenResult {
        OpenFailure failure = OpenFailure::None;
        std::string reason;
    };

    explicit PreferenceStore(Log* log) : log_(log) {}

    void set(std::string_view key, Value value);
    OpenResult attach(const std::filesystem::path& path);
    OpenResult loadValues();
    /// Loads the values of `path` without any write, then closes it again.
    OpenResult loadReadOnly(const std::filesystem::path& path);
    /// Closes the file; `keepFileAsIs` skips the checkpoint of a file that was not accepted.
    void detach(bool keepFileAsIs);
    /// `locked` tells a failure because another connection holds the write lock.
    bool writeDirty(std::string& error, bool& locked);

    Log* log_;
    std::filesystem::path path_;
    std::map<std::string, Value, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    bool lastFlushFailed_ = false;
    int lockedFlushes_ = 0;  // flushes in a row that found the file locked
    std::string lastError_;
    bool needsTable_ = false;
};

}  // namespace engine
