/*
 * Tests a key-value preference store through its public calls, and checks what it leaves on disk
 * through a second, plain SQLite connection or by comparing raw file bytes. A first group runs the
 * same checks on the in-memory and the file kind, reopening the file so that the saved copy is
 * checked too. Later groups cover flushing while writes are blocked, unusable paths and
 * permissions, a writer process killed in mid-work, damaged files that get renamed and replaced,
 * and the choice of the default path. Stores report errors to a log handed in at opening, even
 * while closing, so each log is declared before its store and outlives it.
 */
#include "engine/prefs/PreferenceStore.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/core/Random.h"
#include "tests/engine/prefs/StoreKillHarness.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

/// A fresh directory under the system temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string holds the real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "zs-prefs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing a filesystem error out of the
        // destructor; a failed cleanup is ignored.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::string readBytes(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, because the iterator is at its end at
    // once. A test that needs the file to exist has to check for that itself.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends to the file name itself, without the separator that operator/ would add:
// "preferences.sqlite" and ".corrupt-1" give "preferences.sqlite.corrupt-1".
fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

/// A plain SQLite connection, for looking at or preparing files behind the store's back.
class RawDb {
  public:
    explicit RawDb(const fs::path& path) {
        // sqlite3_open creates a missing database, which makeWithSql relies on to build files from
        // nothing.
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        // Runs several statements separated by semicolons in one call. SQLite allocates the
        // message, so it is copied into a string and released with sqlite3_free before the throw.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message != nullptr ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
    }

    /// The first column of the first row of `sql`, as an integer.
    std::int64_t queryInt(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        const int rc = sqlite3_step(stmt);
        // The value is read before sqlite3_finalize, which ends the life of the row. The -1 never
        // reaches a caller, since the same condition throws below.
        const std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        // Finalized before the throw as well: a statement left open would make sqlite3_close in
        // the destructor refuse to close the connection.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW) {
            throw std::runtime_error("no row for: " + sql);
        }
        return value;
    }

  private:
    sqlite3* db_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Behaviour shared by the in-memory store and the file store. For the file store, `reopen`
// closes the store and opens the file again, so every check also covers what reaches the disk.

enum class StoreKind { Memory, File };

// Runs each TEST_P once per StoreKind. Tests write through store_ and then hand their expectations
// to checkNowAndAfterReopen, so they need no flush of their own: closing the file store has to
// save what was set.
class PreferenceStoreBehaviour : public ::testing::TestWithParam<StoreKind> {
  protected:
    void SetUp() override { store_ = open(); }

    std::unique_ptr<PreferenceStore> open() {
        return GetParam() == StoreKind::Memory ? PreferenceStore::inMemory()
                                               : PreferenceStore::openFile(file_, log_);
    }

    /// Runs `check` on the live store and, for the file store, again after reopening it.
    void checkNowAndAfterReopen(const std::function<void(const PreferenceStore&)>& check) {
        {
            // The inner block ends this trace before the second check, so a failure names one of
            // the two phases and not both.
            SCOPED_TRACE("before reopening");
            check(*store_);
        }
        if (GetParam() == StoreKind::File) {
            // The old store must be gone before the file is opened again. Assigning directly would
            // open the second store while the first was still alive with changes not yet saved.
            store_.reset();
            store_ = open();
            SCOPED_TRACE("after reopening");
            check(*store_);
            // Both openings share log_, so this covers errors from the first opening, the closing
            // and the reopening.
            EXPECT_EQ(log_.errorCount(), 0u);
        }
    }

    // Declaration order matters here: file_ is built from dir_, and store_ comes last so that it
    // is destroyed first, while its log and directory still exist.
    TempDir dir_;
    fs::path file_ = dir_.path() / "preferences.sqlite";
    Log log_;
    std::unique_ptr<PreferenceStore> store_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, PreferenceStoreBehaviour,
                         ::testing::Values(StoreKind::Memory, StoreKind::File),
                         [](const auto& testCase) {
                             return testCase.param == StoreKind::Memory ? "Memory" : "File";
                         });

// Reads every key through all three getters. A getter of the wrong type behaves as if the key were
// absent and converts nothing: the int 7 read as a float gives 0, not 7, while hasKey still
// reports the key.
TEST_P(PreferenceStoreBehaviour, ReadsOfAbsentKeysOrOtherTypesGiveDefaults) {
    store_->setInt("int", 7);
    store_->setFloat("float", 2.5f);
    store_->setString("string", "text");

    struct Row {
        const char* key;
        bool present;
        int asInt;
        float asFloat;
        const char* asString;
    };
    const Row rows[] = {
        {"absent", false, 0, 0.0f, ""},
        {"int", true, 7, 0.0f, ""},
        {"float", true, 0, 2.5f, ""},
        {"string", true, 0, 0.0f, "text"},
    };
    checkNowAndAfterReopen([&](const PreferenceStore& store) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.key);
            EXPECT_EQ(store.hasKey(row.key), row.present);
            EXPECT_EQ(store.getInt(row.key), row.asInt);
            EXPECT_EQ(store.getFloat(row.key), row.asFloat);
            EXPECT_EQ(store.getString(row.key), row.asString);
        }
    });
}

TEST_P(PreferenceStoreBehaviour, KeysAreCaseSensitive) {
    store_->setInt("Volume", 1);
    store_->setInt("volume", 2);
    store_->setInt("VOLUME", 3);
    checkNowAndAfterReopen([](const PreferenceStore& store) {
        EXPECT_EQ(store.getInt("Volume"), 1);
        EXPECT_EQ(store.getInt("volume"), 2);
        EXPECT_EQ(store.getInt("VOLUME"), 3);
        // This fourth spelling was never written, so finding it would mean that lookups fold case.
        EXPECT_FALSE(store.hasKey("vOLUME"));
    });
}

TEST_P(PreferenceStoreBehaviour, AFloatReplacesOneThatComparesEqualButDiffers) {
    // +0 and -0 compare equal; the second write must still take (found by the fuzz target).
    store_->setFloat("fromPlus", 0.0f);
    store_->setFloat("fromPlus", -0.0f);
    store_->setFloat("fromMinus", -0.0f);
    store_->setFloat("fromMinus", 0.0f);
    checkNowAndAfterReopen([](const PreferenceStore& store) {
        // The sign bit is tested because an equality check would accept either zero.
        EXPECT_TRUE(std::signbit(store.getFloat("fromPlus")));
        EXPECT_FALSE(std::signbit(store.getFloat("fromMinus")));
    });
}

// Takes one key through int, string and float. After each change of type the getter of the former
// type must fall back to its default, so no older value may linger beside the new one.
TEST_P(PreferenceStoreBehaviour, WritingAKeyReplacesItsValueAndType) {
    store_->setInt("k", 1);
    store_->setInt("k", 2);
    EXPECT_EQ(store_->getInt("k"), 2);
    store_->setString("k", "two");
    EXPECT_EQ(store_->getInt("k"), 0);
    EXPECT_EQ(store_->getString("k"), "two");
    store_->setFloat("k", 0.5f);
    checkNowAndAfterReopen([](const PreferenceStore& store) {
        EXPECT_EQ(store.getFloat("k"), 0.5f);
        EXPECT_EQ(store.getString("k"), "");
        EXPECT_EQ(store.getInt("k"), 0);
    });
}

TEST_P(PreferenceStoreBehaviour, ValuesOfEveryTypeAreKeptExactly) {
    const std::pair<const char*, int> ints[] = {
        {"zero", 0},
        {"negative", -42},
        {"min", std::numeric_limits<int>::min()},
        {"max", std::numeric_limits<int>::max()},
    };
    const std::pair<const char*, float> floats[] = {
        {"whole", 1.0f},
        {"fraction", 0.1f},
        {"negativeZero", -0.0f},
        {"largest", std::numeric_limits<float>::max()},
        {"denormal", std::numeric_limits<float>::denorm_min()},
        {"infinity", -std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
    };
    // These values would suffer from a conversion on the way to disk: "0042" would turn into 42 if
    // it were stored as a number, and a read that stopped at a NUL would cut "a\0b" to "a". The
    // explicit length 3 is needed because building the string from the bare literal would stop
    // there too.
    const std::pair<const char*, std::string> strings[] = {
        {"empty", ""},
        {"unicode", "Zombies \xe2\x98\xa0 \xc3\xa9t\xc3\xa9"},
        {"embeddedNul", std::string("a\0b", 3)},
        {"digits", "0042"},
        {"long", std::string(100'000, 'z')},
    };
    for (const auto& [key, value] : ints) {
        store_->setInt(key, value);
    }
    for (const auto& [key, value] : floats) {
        store_->setFloat(key, value);
    }
    for (const auto& [key, value] : strings) {
        store_->setString(key, value);
    }
    checkNowAndAfterReopen([&](const PreferenceStore& store) {
        for (const auto& [key, value] : ints) {
            EXPECT_EQ(store.getInt(key), value) << key;
        }
        for (const auto& [key, value] : floats) {
            const float got = store.getFloat(key);
            // NaN compares unequal to itself, and its payload bits are not required to survive, so
            // it is enough that a NaN comes back.
            if (std::isnan(value)) {
                EXPECT_TRUE(std::isnan(got)) << key;
            } else {
                // Bit patterns, so that -0 counts.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(value))
                    << key;
            }
            EXPECT_TRUE(store.hasKey(key)) << key;
        }
        for (const auto& [key, value] : strings) {
            EXPECT_EQ(store.getString(key), value) << key;
        }
    });
}

TEST_P(PreferenceStoreBehaviour, KeysAndValuesThatLookLikeSqlAreStoredLiterally) {
    // Both the keys and the values carry quotes, statement ends and parameter markers. If any of
    // it ran as SQL, the table or its rows would vanish and "plain" would no longer be found.
    const std::pair<std::string, std::string> entries[] = {
        {"x'); DROP TABLE prefs; --", "'; DELETE FROM prefs; --"},
        {"\"quoted\" and 'quoted'", "value with \" and '"},
        {"?1 ?2 :name @p $v %", "%s %d ?"},
        {"plain", "still here"},
    };
    for (const auto& [key, value] : entries) {
        store_->setString(key, value);
    }
    checkNowAndAfterReopen([&](const PreferenceStore& store) {
        for (const auto& [key, value] : entries) {
            EXPECT_EQ(store.getString(key), value) << key;
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The file store.

class PreferenceStoreFile : public ::testing::Test {
  protected:
    // Takes the log as an argument so that a test can give each opening a fresh one and count its
    // errors separately.
    std::unique_ptr<PreferenceStore> open(Log& log) {
        return PreferenceStore::openFile(file_, log);
    }

    TempDir dir_;
    fs::path file_ = dir_.path() / "preferences.sqlite";
};

TEST_F(PreferenceStoreFile, CreatesMissingDirectories) {
    const fs::path nested = dir_.path() / "a" / "b" / "preferences.sqlite";
    Log log;
    // The temporary store is destroyed at the end of this statement, which saves the value before
    // the next line opens the file again.
    PreferenceStore::openFile(nested, log)->setInt("k", 5);
    EXPECT_EQ(PreferenceStore::openFile(nested, log)->getInt("k"), 5);
    EXPECT_EQ(log.errorCount(), 0u);
}

TEST_F(PreferenceStoreFile, FlushWritesOnlyChangedKeysAndNothingWhenClean) {
    Log log;
    auto store = open(log);
    store->setInt("a", 1);
    store->setInt("b", 1);
    store->flush();

    RawDb raw(file_);
    EXPECT_EQ(raw.queryInt("SELECT value FROM prefs WHERE key = 'a'"), 1);
    // Makes the file disagree with the store, which still holds 1 for 'a'. If a later flush wrote
    // every key, the 100 would be overwritten, and the last query would show it.
    raw.exec("UPDATE prefs SET value = 100 WHERE key = 'a'");
    // data_version changes whenever another connection commits to the file.
    const std::int64_t version = raw.queryInt("PRAGMA data_version");

    store->flush();
    // Setting the value a key already has must not mark it as changed, so the flush after it has
    // nothing to write.
    store->setInt("b", 1);
    store->flush();
    EXPECT_EQ(raw.queryInt("PRAGMA data_version"), version) << "a flush with nothing changed wrote";

    store->setInt("b", 2);
    store->flush();
    EXPECT_NE(raw.queryInt("PRAGMA data_version"), version);
    EXPECT_EQ(raw.queryInt("SELECT value FROM prefs WHERE key = 'b'"), 2);
    EXPECT_EQ(raw.queryInt("SELECT value FROM prefs WHERE key = 'a'"), 100)
        << "a key not changed since the last flush was written again";
    EXPECT_EQ(log.errorCount(), 0u);
}

/// Counts the sleeps of every SQLite connection of this process (its busy handler waits
/// through the file system layer's sleep), while it is alive.
class SleepCounter {
  public:
    SleepCounter() {
        // Copies the default file system layer and replaces just its sleep, so all other
        // operations run as before. Registering the copy as the default makes connections opened
        // from then on use it.
        original_ = sqlite3_vfs_find(nullptr);
        counting_ = *original_;
        counting_.zName = "zs-counting-sleeps";
        // SQLite wants a plain function pointer, so the lambda can capture nothing and reaches its
        // object through the static instance_. The real sleep gets original_, the layer it belongs
        // to.
        counting_.xSleep = [](sqlite3_vfs*, int microseconds) {
            ++sleeps_;
            return instance_->original_->xSleep(instance_->original_, microseconds);
        };
        instance_ = this;
        sleeps_ = 0;
        sqlite3_vfs_register(&counting_, 1);
    }
    ~SleepCounter() {
        // Connections opened while the counter was alive point at counting_, so they must be
        // closed before this runs. Afterwards the original layer becomes the default again.
        sqlite3_vfs_unregister(&counting_);
        sqlite3_vfs_register(original_, 1);
        instance_ = nullptr;
    }
    SleepCounter(const SleepCounter&) = delete;
    SleepCounter& operator=(const SleepCounter&) = delete;
    int sleeps() const { return sleeps_; }

  private:
    sqlite3_vfs* original_ = nullptr;
    sqlite3_vfs counting_{};
    // The count and the instance are shared by the whole process, so two counters must not be
    // alive at the same time.
    static inline int sleeps_ = 0;
    static inline SleepCounter* instance_ = nullptr;
};

// Blocks writes in two ways, runs 30 frames of changes against the block, then lifts it and
// expects a single flush to save everything that was held back.
TEST_F(PreferenceStoreFile, FlushesThatFailNeverWaitKeepTheChangesAndRetryLater) {
    struct Case {
        const char* name;
        const char* block;
        const char* unblock;
        std::size_t errors;  // a lock is not an error while the changes are kept
        const char* says;
    };
    // The first block takes the write lock without changing anything. The second refuses updates
    // and inserts alike, since 'a' already has a row while the b keys are new.
    const Case cases[] = {
        {"another process holds the write lock", "BEGIN IMMEDIATE", "COMMIT", 0, ""},
        // Writes that fail for another reason, as on a full disk: reported once.
        {"every write fails",
         "CREATE TRIGGER refuse BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'no room'); "
         "END; CREATE TRIGGER refuseNew BEFORE INSERT ON prefs BEGIN "
         "SELECT RAISE(ABORT, 'no room'); END",
         "DROP TRIGGER refuse; DROP TRIGGER refuseNew", 1, "no room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "preferences.sqlite";
        // Created before either connection, so that both use the counting layer, and destroyed
        // after both of them.
        SleepCounter counter;
        Log log;
        auto store = PreferenceStore::openFile(file, log);
        store->setInt("a", 1);
        store->flush();

        RawDb other(file);
        other.exec(c.block);
        for (int frame = 0; frame < 30; ++frame) {
            store->setInt("a", 2);
            // Cycles through b0, b1 and b2, so each is overwritten while its earlier value is
            // still unsaved. Frame 29 is the last to touch b2 (29 % 3 = 2), hence the 29 expected
            // below.
            store->setInt(fmt::format("b{}", frame % 3), frame);
            store->flush();
        }
        EXPECT_EQ(counter.sleeps(), 0) << "a frame waited for the lock";
        // The same failure happens in frame after frame, yet the count must stay at one report, or
        // at none for a lock.
        EXPECT_EQ(log.errorCount(), c.errors);
        EXPECT_TRUE(c.errors == 0 || (log.contains(file.string()) && log.contains(c.says)));
        EXPECT_EQ(store->getInt("a"), 2);
        other.exec(c.unblock);

        store->flush();
        // 'a' became 2 in the first blocked frame and did not change again, so finding 2 here
        // shows that a failed flush left it pending.
        EXPECT_EQ(other.queryInt("SELECT value FROM prefs WHERE key = 'a'"), 2);
        EXPECT_EQ(other.queryInt("SELECT value FROM prefs WHERE key = 'b2'"), 29);
        EXPECT_EQ(log.errorCount(), c.errors);
    }
}

TEST_F(PreferenceStoreFile, ChangesStillLockedOutAtShutdownAreNamedInTheLog) {
    Log log;
    {
        auto store = open(log);
        store->setInt("kept", 1);
        store->flush();
        RawDb other(file_);
        other.exec("BEGIN IMMEDIATE");
        store->setInt("lost", 2);
        store->setString("also lost", "x");
        store->flush();
        // Closed while the other connection still holds the lock, so the store's last attempt to
        // save must fail too. Committing first would let the changes through.
        store.reset();
        other.exec("COMMIT");
    }
    // Asserted, not just expected, because the next line reads the last log entry and needs one to
    // exist.
    ASSERT_EQ(log.errorCount(), 1u);
    const std::string message = log.lines().back().text.str();
    EXPECT_NE(message.find(file_.string()), std::string::npos) << message;
    // 'also lost' comes first although it was set second, so the list does not follow the order of
    // the calls. 'kept' was flushed before the lock and must not be named.
    EXPECT_NE(message.find("'also lost', 'lost'"), std::string::npos) << message;
    EXPECT_EQ(message.find("'kept'"), std::string::npos) << message;
    auto reopened = open(log);
    EXPECT_EQ(reopened->getInt("kept"), 1);
    EXPECT_FALSE(reopened->hasKey("lost"));
}

TEST_F(PreferenceStoreFile, ReportsAndLeavesAloneAPathItCannotUse) {
    fs::create_directory(file_);
    // Gives the directory some content, so that the test would notice if the store removed or
    // renamed it to make room for its file.
    fs::create_directory(file_ / "inside");
    Log log;
    auto store = open(log);
    EXPECT_EQ(log.errorCount(), 1u);
    EXPECT_TRUE(log.contains(file_.string()));
    EXPECT_FALSE(store->isPersistent());
    EXPECT_TRUE(fs::is_directory(file_ / "inside"));
    // Without a usable file the store must go on working in memory for the rest of its life.
    store->setInt("k", 3);
    store->flush();
    EXPECT_EQ(store->getInt("k"), 3);
}

/// Runs `body` in a child process that file permissions apply to (as the user "nobody" when
/// the tests run as root, whom they do not stop) and returns its exit code: 0 when every check
/// of `body` held, else the number of the first that failed (it prints why).
int inUnprivilegedChild(const std::function<int()>& body) {
    // Output still buffered here would be copied into the child by fork and printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The user id goes last: once it is given up, the process may no longer change its groups.
        // The child stops with 100 if any step fails, so the body never runs with root's rights.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(100);
        }
        // Stays 101 if the body throws. With 100 above and 200 for a child ended by a signal,
        // these codes lie apart from the small numbers the body returns.
        int rc = 101;
        try {
            rc = body();
        } catch (...) {
        }
        // _exit does not flush stdio, so the body's messages are flushed by hand. It also skips
        // destructors, which matters because the child has copies of the parent's objects, and a
        // copied TempDir would delete the real directory.
        std::fflush(nullptr);
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// Saves two values, narrows the permissions and opens the file in a child process. The child must
// get one clear error and a store that works in memory, while the file keeps every byte and its
// place.
TEST_F(PreferenceStoreFile, AFileThatMayNotBeReadOrWrittenIsLeftAsItIs) {
    using fs::perms;
    struct Case {
        const char* name;
        perms file;
        perms dir;
        // Tells whether the child can still load the saved values: 5 and "saved" if so, the
        // defaults 0 and "" if not.
        bool valuesRead;
        const char* says;
    };
    const perms all = perms::owner_all | perms::group_all | perms::others_all;
    const perms readable =
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    const perms everyoneWrites = readable | perms::group_write | perms::others_write;
    const perms dirReadOnly = perms::owner_all | perms::group_read | perms::group_exec |
                              perms::others_read | perms::others_exec;
    const Case cases[] = {
        // A writable directory: the old rule moved an unreadable file aside as corrupt.
        {"unreadable", perms::owner_read | perms::owner_write, all, false, "cannot read it"},
        {"read-only directory", everyoneWrites, dirReadOnly, true, "will not be saved"},
        {"read-only file and directory", readable, dirReadOnly, true, "will not be saved"},
        {"read-only file", readable, all, true, "will not be saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "preferences.sqlite";
        {
            Log log;
            auto store = PreferenceStore::openFile(file, log);
            store->setInt("k", 5);
            store->setString("name", "saved");
        }
        // Taken after the block above has closed the store, so that the saving done while closing
        // is already part of the bytes.
        const std::string before = readBytes(file);
        fs::permissions(file, c.file);
        fs::permissions(dir.path(), c.dir);

        // Google Test failures recorded in the child would be lost with it, so each check returns
        // its own number instead, and the parent expects 0.
        const int failed = inUnprivilegedChild([&] {
            Log log;
            auto store = PreferenceStore::openFile(file, log);
            if (log.errorCount() != 1) {
                return 1;
            }
            const std::string message = log.lines().back().text.str();
            std::printf("%s\n", message.c_str());
            if (message.find(file.string()) == std::string::npos ||
                message.find(c.says) == std::string::npos) {
                return 2;
            }
            if (store->isPersistent()) {
                return 3;
            }
            if (store->getInt("k") != (c.valuesRead ? 5 : 0) ||
                store->getString("name") != (c.valuesRead ? "saved" : "")) {
                return 4;
            }
            // The change has to be visible in this store even though it cannot be saved; the
            // parent later reads 5 from the file, not 6.
            store->setInt("k", 6);
            store->flush();
            return store->getInt("k") == 6 ? 0 : 5;
        });
        EXPECT_EQ(failed, 0);
        // The directory needs its write permission back, or TempDir could not remove the file
        // inside it.
        fs::permissions(dir.path(), all);
        fs::permissions(file, readable);
        EXPECT_EQ(readBytes(file), before) << "the file was changed";
        EXPECT_FALSE(fs::exists(withSuffix(file, ".corrupt-1"))) << "the file was moved aside";
        Log log;
        EXPECT_EQ(PreferenceStore::openFile(file, log)->getInt("k"), 5);
    }
}

// A writer killed with SIGKILL in the middle of a storm of flushed frames (StoreKillHarness.h)
// loses at most the frame it had not reported, and its file opens in place. Each round goes on
// with the same file, so the recovery of a file left by a killed writer is itself followed by
// more writes and another kill. scripts/store_kill.sh runs many more rounds.

TEST_F(PreferenceStoreFile, WriterKilledMidStormLosesAtMostTheUnacknowledgedFrame) {
    // Zero stands for no frame yet: an empty store reads "frame" as 0, and the writer begins with
    // the one after it.
    int lastAck = 0;
    for (const int acks : {40, 1, 75, 13, 120}) {
        SCOPED_TRACE(fmt::format("round killing after {} acknowledged frames", acks));
        const store_kill::RoundResult round = store_kill::killRound(file_, {acks, 0}, lastAck);
        EXPECT_EQ(round.failure, "");
        // At least, not exactly: the writer may report more frames between the last one counted
        // and the kill, and killRound reads those too.
        EXPECT_GE(round.lastAck, lastAck + acks);
        lastAck = round.frame;
    }
}

TEST_F(PreferenceStoreFile, WriterKilledAtRandomMomentsKeepsEveryFlushedFrame) {
    // Moments from the writer's start: opening the file, its first writes, a storm under way.
    Random random(12);
    int lastAck = 0;
    for (int round = 0; round < 16; ++round) {
        const auto delay = static_cast<std::uint32_t>(random.range(0, 40'000));
        SCOPED_TRACE(fmt::format("round {}, killed after {} us", round, delay));
        // Without a number of frames, killRound uses the delay. A very short one can end the
        // writer before it has saved anything, in which case frame 0 is a valid result.
        const store_kill::RoundResult result =
            store_kill::killRound(file_, {std::nullopt, delay}, lastAck);
        ASSERT_EQ(result.failure, "");
        // Continues from the frame in the file, which may be one past the last one reported.
        // Suppose 41 was reported and 42 is in the file: if the next writer saves 43 and dies
        // before reporting it, counting from 41 would allow 42 at most and wrongly fail.
        lastAck = result.frame;
    }
}

// Corrupt or foreign files are moved aside, reported once, and replaced by a working file.

struct CorruptCase {
    // Becomes part of the test's name, where Google Test accepts letters, digits and underscores
    // but no spaces.
    const char* name;
    /// Fills `file`, which does not exist yet, with the damaged content.
    std::function<void(const fs::path& file)> make;
    /// Part of the reason the error must give.
    const char* reason;
};

// Produces the same 5000 bytes on every run, starting 13, 151. They do not begin with the text
// that opens every SQLite file, so the damage shows at the header.
void makeGarbage(const fs::path& file) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
    }
    writeBytes(file, bytes);
}

// 400 values of 200 bytes make about 80,000 bytes, enough for many pages. Cutting the file in half
// keeps the header but loses pages it refers to, so the error differs from that for garbage. The
// inner block closes the store first.
void makeTruncated(const fs::path& file) {
    {
        Log log;
        auto store = PreferenceStore::openFile(file, log);
        for (int i = 0; i < 400; ++i) {
            store->setString(fmt::format("key{}", i), std::string(200, 'v'));
        }
    }
    fs::resize_file(file, fs::file_size(file) / 2);
}

void makeWithSql(const fs::path& file, const std::string& sql) {
    RawDb raw(file);
    raw.exec(sql);
}

// Where a case stores data at all, it uses the name key0, which the test then expects to be absent
// from the replacement store.
const CorruptCase kCorruptCases[] = {
    {"GarbageBytes", makeGarbage, "not a database"},
    {"TruncatedDatabase", makeTruncated, "malformed"},
    {"PrefsTableWithOtherColumns",
     [](const fs::path& file) {
         makeWithSql(file,
                     "CREATE TABLE prefs (name TEXT, data BLOB); "
                     "INSERT INTO prefs VALUES ('key0', x'00')");
     },
     "unexpected schema"},
    {"OtherApplicationsDatabase",
     [](const fs::path& file) {
         makeWithSql(file,
                     "CREATE TABLE scores (player TEXT, points INTEGER); "
                     "INSERT INTO scores VALUES ('key0', 3)");
     },
     "unexpected schema"},
    {"ExtraTrigger",
     [](const fs::path& file) {
         {
             Log log;
             PreferenceStore::openFile(file, log)->setInt("key0", 1);
         }
         // The table and its row are what the store itself made; the trigger alone has to be
         // enough for the file to be refused.
         makeWithSql(file,
                     "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN "
                     "DELETE FROM prefs; END");
     },
     "unexpected schema"},
    {"ValueOfUnknownType",
     [](const fs::path& file) {
         {
             Log log;
             PreferenceStore::openFile(file, log)->setInt("key0", 1);
         }
         // Leaves the schema as the store created it and turns one value into a blob, so the file
         // can be refused for its content alone.
         makeWithSql(file, "UPDATE prefs SET value = x'DEADBEEF' WHERE key = 'key0'");
     },
     "unexpected type"},
};

// Adds the parameter through WithParamInterface because the fixture it extends already derives
// from Test; TestWithParam would bring in a second Test base.
class PreferenceStoreCorruptFile : public PreferenceStoreFile,
                                   public ::testing::WithParamInterface<CorruptCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, PreferenceStoreCorruptFile, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_P(PreferenceStoreCorruptFile, IsKeptAsideReportedAndReplacedByAnEmptyWorkingStore) {
    GetParam().make(file_);
    const std::string original = readBytes(file_);
    // An empty result would mean that the case made no file, and the comparisons below would then
    // prove nothing.
    ASSERT_FALSE(original.empty());
    const fs::path aside = withSuffix(file_, ".corrupt-1");

    {
        Log log;
        auto store = open(log);
        ASSERT_EQ(log.errorCount(), 1u);
        const std::string& message = log.lines().back().text;
        EXPECT_NE(message.find(file_.string()), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
        EXPECT_NE(message.find(aside.string()), std::string::npos) << message;
        EXPECT_TRUE(store->isPersistent());
        EXPECT_FALSE(store->hasKey("key0"));
        store->setInt("fresh", 9);
    }
    EXPECT_EQ(readBytes(aside), original);

    Log log;
    auto reopened = open(log);
    // A second opening without errors shows that the damage is reported once and that the
    // replacement is a valid file.
    EXPECT_EQ(log.errorCount(), 0u);
    EXPECT_EQ(reopened->getInt("fresh"), 9);
    EXPECT_EQ(readBytes(aside), original);
}

// With .corrupt-1 already taken, garbage A must go to .corrupt-2 and garbage B to .corrupt-3.
// Garbage B overwrites the working file that replaced A, which is why "k" is gone afterwards.
TEST_F(PreferenceStoreFile, KeptAsideFilesTakeTheFirstFreeNameAndAreNeverOverwritten) {
    const fs::path first = withSuffix(file_, ".corrupt-1");
    writeBytes(first, "kept earlier");
    writeBytes(file_, "garbage A, which is long enough to look like something at all");
    // A leftover log beside the damaged file belongs to it, not to the fresh one.
    writeBytes(withSuffix(file_, "-wal"), "log of A");
    {
        Log log;
        open(log)->setInt("k", 1);
        EXPECT_EQ(log.errorCount(), 1u);
    }
    writeBytes(file_, "garbage B, which is long enough to look like something at all");
    {
        Log log;
        auto store = open(log);
        EXPECT_EQ(log.errorCount(), 1u);
        EXPECT_FALSE(store->hasKey("k"));
    }
    EXPECT_EQ(readBytes(first), "kept earlier");
    EXPECT_EQ(readBytes(withSuffix(file_, ".corrupt-2")),
              "garbage A, which is long enough to look like something at all");
    // The log's name is the new database name plus "-wal", the pairing SQLite itself uses, so the
    // two still belong together after the move.
    EXPECT_EQ(readBytes(withSuffix(file_, ".corrupt-2-wal")), "log of A");
    EXPECT_EQ(readBytes(withSuffix(file_, ".corrupt-3")),
              "garbage B, which is long enough to look like something at all");
}

// ---------------------------------------------------------------------------------------------

/// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
  public:
    // Keeps the name as a bare pointer, so it must outlive the object; the callers here pass
    // literals. A null value means unset, which differs from setting an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied because the pointer from getenv may become invalid once the variable is
            // changed below.
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // An empty optional means that the variable did not exist, so it is removed again and not
        // left behind as an empty string.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PreferenceStoreDefaultPath, FollowsTheDataDirectoryConventions) {
    struct Row {
        const char* xdgDataHome;
        const char* home;
        const char* expected;
    };
    // An absolute XDG_DATA_HOME wins, even without HOME. Unset, empty or relative, it is ignored
    // in favour of .local/share under HOME, and if HOME is unset or empty as well, a bare file
    // name relative to the working directory remains.
    const Row rows[] = {
        {"/data", "/home/u", "/data/zombie-survival/preferences.sqlite"},
        {nullptr, "/home/u", "/home/u/.local/share/zombie-survival/preferences.sqlite"},
        {"", "/home/u", "/home/u/.local/share/zombie-survival/preferences.sqlite"},
        {"relative/dir", "/home/u", "/home/u/.local/share/zombie-survival/preferences.sqlite"},
        {"/data", nullptr, "/data/zombie-survival/preferences.sqlite"},
        {nullptr, nullptr, "preferences.sqlite"},
        {nullptr, "", "preferences.sqlite"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("XDG_DATA_HOME={} HOME={}",
                                 row.xdgDataHome ? row.xdgDataHome : "-",
                                 row.home ? row.home : "-"));
        const ScopedEnv xdg("XDG_DATA_HOME", row.xdgDataHome);
        const ScopedEnv home("HOME", row.home);
        EXPECT_EQ(PreferenceStore::defaultPath(), fs::path(row.expected));
    }
}

}  // namespace
}  // namespace engine
