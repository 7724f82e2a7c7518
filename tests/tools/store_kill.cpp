// Kills preference-store writers with SIGKILL at random moments, many times over one file, and
// checks after each kill that every flushed frame is in the file and the file opens in place.
// Usage: store_kill [--kills N] [--seed S] [--max-delay-us U] [--dir PATH]
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Random.h"
#include "tests/engine/prefs/StoreKillHarness.h"

namespace {

// Accepts only a whole decimal number of at least 1. from_chars stops at the first character it
// can't use, so the end check is what rejects "12x", and overflow comes back as an error. "0" and
// "12x" still overwrite out before false is returned, so a caller must not use out after a
// failure.
bool parseCount(const char* text, long long& out) {
    const std::string_view s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
    return error == std::errc() && end == s.data() + s.size() && out >= 1;
}

// Returns 2, the exit status for bad arguments, so that main can print the help and leave in one
// statement. The --help branch drops that value and exits with 0.
int usage() {
    std::fprintf(stderr,
                 "usage: store_kill [--kills N] [--seed S] [--max-delay-us U] [--dir PATH]\n"
                 "  --kills N         writers to kill (default 1000)\n"
                 "  --seed S          seed of the kill moments (default 1)\n"
                 "  --max-delay-us U  latest kill moment after a writer starts (default 100000)\n"
                 "  --dir PATH        where the store file goes (default: a fresh temp dir)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    long long kills = 1000;
    long long seed = 1;
    long long maxDelay = 100'000;
    fs::path dir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        // Every option past this point takes a value, so a last argument without one ends here,
        // before its name is looked at.
        if (!hasValue) {
            return usage();
        }
        const char* value = argv[++i];
        // Stays null for --dir as well as for unknown names, so --dir has to be tested before the
        // null check below.
        long long* count = arg == "--kills"          ? &kills
                           : arg == "--seed"         ? &seed
                           : arg == "--max-delay-us" ? &maxDelay
                                                     : nullptr;
        if (arg == "--dir") {
            dir = value;
        } else if (count == nullptr) {
            std::fprintf(stderr, "store_kill: unknown option %s\n", argv[i - 1]);
            return usage();
        } else if (!parseCount(value, *count)) {
            std::fprintf(stderr, "store_kill: %s takes a whole number of at least 1, not '%s'\n",
                         argv[i - 1], value);
            return 2;
        }
    }
    if (dir.empty()) {
        // mkdtemp replaces the six trailing X characters in place, so it needs a writable buffer,
        // and pattern holds the real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "zs-store-kill-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("store_kill: mkdtemp");
            return 1;
        }
        dir = pattern;
    }
    fs::create_directories(dir);
    const fs::path file = dir / "preferences.sqlite";

    engine::Random random(static_cast<std::uint64_t>(seed));
    int lastAck = 0;
    long long failures = 0;
    long long flushed = 0;
    // A failed round is counted and printed but does not stop the run; later rounds go on with the
    // same file.
    for (long long round = 1; round <= kills; ++round) {
        const auto delay = static_cast<std::uint32_t>(random.range(0, static_cast<int>(maxDelay)));
        const engine::store_kill::RoundResult result =
            engine::store_kill::killRound(file, {std::nullopt, delay}, lastAck);
        // Adds only this round's progress: with lastAck at 40 and result.lastAck at 55, flushed
        // grows by 15. This must come before lastAck is overwritten below.
        flushed += result.lastAck - lastAck;
        if (!result.failure.empty()) {
            ++failures;
            std::printf("kill %lld (after %u us): %s\n", round, delay, result.failure.c_str());
        }
        // The next round starts from result.frame, not from result.lastAck. If those are 56 and
        // 55, the next round is handed 56 and its count starts there.
        lastAck = result.frame;
    }
    std::printf("%lld kills, %lld flushed frames checked, %lld failures; file %s\n", kills, flushed,
                failures, file.c_str());
    return failures == 0 ? 0 : 1;
}
