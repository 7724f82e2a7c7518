// Pack manifests from untrusted bytes (a pack's signature is checked before its manifest is
// read, but the reader must still hold on its own): only PackError may come out, and whatever
// is accepted keeps every path inside the pack, stays within the size limit and reads back the
// same once written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/content/PackError.h"
#include "engine/content/PackManifest.h"

namespace {
constexpr std::uint64_t kMaxEntryBytes = 1'000'000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::PackManifest manifest;
    try {
        manifest = engine::PackManifest::parse(text, kMaxEntryBytes);
    } catch (const engine::PackError&) {
        return 0;
    }
    for (const auto& entry : manifest.entries) {
        if (!engine::PackManifest::isSafePath(entry.path) || entry.size > kMaxEntryBytes) {
            std::abort();
        }
    }
    for (const auto& scene : manifest.scenes) {
        if (!manifest.find(scene)) {
            std::abort();
        }
    }
    const engine::PackManifest again =
        engine::PackManifest::parse(manifest.write(), kMaxEntryBytes);
    if (again.write() != manifest.write() || again.scenes != manifest.scenes) {
        std::abort();
    }
    return 0;
}
