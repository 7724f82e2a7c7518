// The preference store's values under untrusted keys and values (any bytes, NUL included, any
// float bit pattern): after every sequence of writes, flushes and reopenings, the store reads
// back exactly what was last written under each key, as a plain map says, and the file never
// fails to open or needs moving aside.
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;
using Model = std::map<std::string, std::variant<int, float, std::string>>;

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// On a memory file system when there is one: every flush syncs.
fs::path storeFile() {
    static const fs::path file = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path dir = base / ("zs-prefs-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The process's own folder goes when it ends (a failing input leaves it to look at).
        static const fs::path removeAtExit = dir;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(removeAtExit, ec);
        });
        return dir / "prefs.sqlite";
    }();
    return file;
}

bool sameFloat(float a, float b) {
    // NaN is stored as SQL NULL and read back as a quiet NaN: its sign and payload are not kept.
    return std::isnan(a) ? std::isnan(b)
                         : std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

void check(const engine::PreferenceStore& store, const Model& model) {
    for (const auto& [key, value] : model) {
        require(store.hasKey(key));
        if (const int* i = std::get_if<int>(&value)) {
            require(store.getInt(key) == *i && store.getFloat(key) == 0.0f &&
                    store.getString(key).empty());
        } else if (const float* f = std::get_if<float>(&value)) {
            require(sameFloat(store.getFloat(key), *f) && store.getInt(key) == 0);
        } else {
            require(store.getString(key) == std::get<std::string>(value) && store.getInt(key) == 0);
        }
    }
}

// Opening a store costs far more than a run of writes, so one store serves many inputs: each
// input writes keys of its own (a prefix no other input uses), and the file starts afresh now
// and then. What reaches the disk is checked by reopening, which an input may ask for once.
struct Fixture {
    engine::Log log;
    std::unique_ptr<engine::PreferenceStore> store;
    std::uint64_t inputs = 0;

    void reopen(bool fresh) {
        store.reset();
        if (fresh) {
            for (const char* suffix : {"", "-wal", "-shm"}) {
                fs::remove(storeFile().string() + suffix);
            }
        }
        store = engine::PreferenceStore::openFile(storeFile(), log);
        require(store->isPersistent() && log.errorCount() == 0);
        require(!fs::exists(storeFile().string() + ".corrupt-1"));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    if (fixture.inputs++ % 32 == 0) {
        fixture.reopen(true);
    }
    const std::string prefix = std::to_string(fixture.inputs) + "#";
    FuzzedDataProvider in(data, size);
    Model model;
    // A few keys most of the time, so that writes replace values of other types.
    const auto key = [&] {
        return prefix +
               (in.ConsumeBool()
                    ? std::string(1, static_cast<char>('a' + in.ConsumeIntegralInRange(0, 3)))
                    : in.ConsumeRandomLengthString(40));
    };
    bool reopened = false;
    while (in.remaining_bytes() > 0) {
        engine::PreferenceStore& store = *fixture.store;
        switch (in.ConsumeIntegralInRange(0, 5)) {
            case 0: {
                const std::string k = key();
                const int v = in.ConsumeIntegral<int>();
                store.setInt(k, v);
                model[k] = v;
                break;
            }
            case 1: {
                const std::string k = key();
                const float v = std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
                store.setFloat(k, v);
                model[k] = v;
                break;
            }
            case 2: {
                const std::string k = key();
                std::string v = in.ConsumeRandomLengthString(200);
                store.setString(k, v);
                model[k] = std::move(v);
                break;
            }
            case 3:
                store.flush();
                break;
            case 4:
                if (!reopened) {
                    reopened = true;
                    fixture.reopen(false);
                    check(*fixture.store, model);
                }
                break;
            case 5:
                check(store, model);
                break;
        }
    }
    check(*fixture.store, model);
    fixture.store->flush();
    require(fixture.log.errorCount() == 0);
    return 0;
}
