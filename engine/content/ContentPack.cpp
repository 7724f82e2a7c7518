/*
 * Turns a downloaded or stored archive into an unpacked, usable pack and connects its scenes to a
 * world. Opening is a chain of checks that runs from the archive's size and entry names through
 * the signature to each file's size and digest, and any failure throws PackError. Nothing in the
 * target folder is touched until every check has passed. The resulting pack carries its manifest
 * and folder, from which attach registers scenes and unload later takes them out again.
 */
#include "engine/content/ContentPack.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>
#include <zip.h>

#include "engine/content/PackError.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {

// The manifest is a short list; anything bigger is not one.
constexpr std::uint64_t kMaxManifestBytes = 1'000'000;

// Closes the archive on every way out of open, including the throws. Discarding drops the handle
// without writing anything back.
struct Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) {
            zip_discard(zip);
        }
    }
};

/// Reads entry `index`, which says it is `size` bytes; refuses one that turns out longer.
std::string readEntry(zip_t* zip, zip_uint64_t index, std::uint64_t size, const std::string& name) {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) {
        throw PackError(
            fmt::format("the entry \"{}\" cannot be read: {}", name, zip_strerror(zip)));
    }
    // The buffer is as large as the archive claims, so the caller must have capped the size first,
    // as take does.
    std::string bytes(size, '\0');
    zip_int64_t got = size == 0 ? 0 : zip_fread(file, bytes.data(), size);
    char extra = 0;
    // Asks for one byte past the claimed size. A result of 0 means the entry ends there, 1 means
    // it is longer and -1 is a read error, so anything but 0 is refused. An empty entry skips the
    // first read but still gets this one.
    const zip_int64_t more = got == static_cast<zip_int64_t>(size) ? zip_fread(file, &extra, 1) : 0;
    zip_fclose(file);
    if (got != static_cast<zip_int64_t>(size) || more != 0) {
        throw PackError(fmt::format("the entry \"{}\" is damaged or not the size it claims", name));
    }
    return bytes;
}

bool isLink(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) {
        return false;
    }
    // Unix archivers put the file mode in the upper 16 bits: attributes 0xA1FF0000 give mode
    // 0xA1FF, octal 120777, which is a symbolic link.
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    return system == ZIP_OPSYS_UNIX && S_ISLNK(mode);
}

}  // namespace

std::shared_ptr<ContentPack> ContentPack::open(const std::filesystem::path& archive,
                                               const std::filesystem::path& folder,
                                               const std::vector<PublicKey>& trustedKeys,
                                               const PackLimits& limits) {
    // The error_code overload reports failure without throwing its own exception type. The size
    // means nothing when ec is set, so ec is tested before the limit.
    std::error_code ec;
    const std::uintmax_t archiveBytes = std::filesystem::file_size(archive, ec);
    if (ec) {
        throw PackError(fmt::format("the archive {} cannot be read", archive.string()));
    }
    if (archiveBytes > limits.maxPackBytes) {
        throw PackError(fmt::format("the archive is {} bytes, over the limit of {} bytes",
                                    archiveBytes, limits.maxPackBytes));
    }
    Archive zip;
    int error = 0;
    zip.zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip.zip) {
        zip_error_t why;
        zip_error_init_with_code(&why, error);
        // The text is copied before zip_error_fini frees what it points to.
        const std::string text = zip_error_strerror(&why);
        zip_error_fini(&why);
        throw PackError(fmt::format("not a readable zip archive (truncated or damaged: {})", text));
    }

    // Every entry by name, each checked for a safe name and kind before anything is read.
    const zip_int64_t count = zip_get_num_entries(zip.zip, 0);
    // Maps each name to its index and unpacked size. Entries leave the map as take reads them, so
    // whatever remains at the end was never asked for.
    std::map<std::string, std::pair<zip_uint64_t, std::uint64_t>> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(zip.zip, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE)) {
            throw PackError(fmt::format("entry {} of the archive cannot be read", i));
        }
        const std::string name = stat.name;
        if (!PackManifest::isSafePath(name)) {
            throw PackError(fmt::format("the entry \"{}\" would land outside the pack's folder",
                                        name.substr(0, 80)));
        }
        if (isLink(zip.zip, i)) {
            throw PackError(fmt::format("the entry \"{}\" is a link", name));
        }
        // emplace keeps the first entry and reports false for a second of the same name, so a name
        // can stand for one content only.
        if (!entries.emplace(name, std::make_pair(static_cast<zip_uint64_t>(i), stat.size))
                 .second) {
            throw PackError(fmt::format("the entry \"{}\" appears twice", name));
        }
    }
    // Reads an entry and removes it from the map. An absent entry gives an empty optional, while
    // one over the limit throws before any of it is unpacked.
    auto take = [&](const std::string& name, std::uint64_t limit) {
        auto it = entries.find(name);
        if (it == entries.end()) {
            return std::optional<std::string>();
        }
        if (it->second.second > limit) {
            throw PackError(fmt::format("the entry \"{}\" is {} bytes, over the limit of {}", name,
                                        it->second.second, limit));
        }
        std::string bytes = readEntry(zip.zip, it->second.first, it->second.second, name);
        entries.erase(it);
        return std::optional<std::string>(std::move(bytes));
    };

    const auto manifestText = take(PackManifest::kManifestName, kMaxManifestBytes);
    const auto signature = take(PackManifest::kSignatureName, 64);
    if (!manifestText || !signature) {
        throw PackError("the pack is not signed (no manifest or no signature)");
    }
    // One matching key is enough, and with no keys every pack is refused.
    bool trusted = false;
    for (const PublicKey& key : trustedKeys) {
        trusted = trusted || verifyEd25519(key, *manifestText, *signature);
    }
    if (!trusted) {
        throw PackError("the manifest's signature is not from a trusted publisher key");
    }
    auto pack = std::shared_ptr<ContentPack>(new ContentPack());
    // Parsed only after the signature has matched these exact bytes.
    pack->manifest_ = PackManifest::parse(*manifestText, limits.maxPackBytes);
    pack->archiveBytes_ = archiveBytes;

    // Adds up the sizes the manifest states before any listed file is unpacked. With a limit of
    // 100, sizes 60 and 50 pass at 60 and throw at 110.
    std::uint64_t unpacked = 0;
    for (const PackManifest::Entry& entry : pack->manifest_.entries) {
        unpacked += entry.size;
        if (unpacked > limits.maxUnpackedBytes) {
            throw PackError(
                fmt::format("the pack unpacks to more than {} bytes", limits.maxUnpackedBytes));
        }
    }
    // Holds the whole unpacked content in memory until all of it is verified. The pointers refer
    // into the pack's manifest, whose entries must not change before the files are written.
    std::vector<std::pair<const PackManifest::Entry*, std::string>> files;
    for (const PackManifest::Entry& entry : pack->manifest_.entries) {
        auto it = entries.find(entry.path);
        // A path listed twice also ends here, since take removed it the first time.
        if (it == entries.end()) {
            throw PackError(fmt::format("the listed file \"{}\" is missing", entry.path));
        }
        if (it->second.second != entry.size) {
            throw PackError(fmt::format("the entry \"{}\" is {} bytes, the manifest says {}",
                                        entry.path, it->second.second, entry.size));
        }
        std::string bytes = *take(entry.path, entry.size);
        if (sha256(bytes) != entry.sha256) {
            throw PackError(
                fmt::format("the entry \"{}\" does not match its digest (tampered)", entry.path));
        }
        files.emplace_back(&entry, std::move(bytes));
    }
    if (!entries.empty()) {
        throw PackError(
            fmt::format("the entry \"{}\" is not in the manifest", entries.begin()->first));
    }

    // Clears out files of an earlier unpacking. Everything under the folder goes, so it must hold
    // nothing else worth keeping.
    std::filesystem::remove_all(folder, ec);
    for (const auto& [entry, bytes] : files) {
        const std::filesystem::path target = folder / entry->path;
        // An error here is not tested, because the stream below then fails to open and the flush
        // check throws.
        std::filesystem::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            throw PackError(fmt::format("cannot write {}", target.string()));
        }
    }
    pack->folder_ = folder;
    return pack;
}

ContentPack::~ContentPack() = default;

std::vector<std::string> ContentPack::scenePaths() const {
    return unloaded_ ? std::vector<std::string>{} : manifest_.scenes;
}

// Drops folder and extension, so "maps/cave.scene" becomes "cave". attach and unload both use it,
// which keeps the names they register and remove the same.
std::string ContentPack::sceneName(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

// Keeps a plain pointer to the world, which must still exist when unload is called.
void ContentPack::attach(World& world) {
    world_ = &world;
    auto& scenes = world.service<SceneManager>();
    for (const std::string& path : manifest_.scenes) {
        scenes.addScene(sceneName(path), folder_ / path);
    }
}

void ContentPack::unload() {
    if (unloaded_) {
        return;
    }
    // Set first, so a repeated call does nothing and scenePaths is empty from here on, even for a
    // pack that was never attached.
    unloaded_ = true;
    if (!world_) {
        return;
    }
    auto& scenes = world_->service<SceneManager>();
    for (const std::string& path : manifest_.scenes) {
        const std::string name = sceneName(path);
        for (const SceneManager::OpenScene& open : scenes.openScenes()) {
            // Only an open scene with a negative buildIndex is closed; one with the same name and
            // an index of 0 or more stays open.
            if (open.name == name && open.buildIndex < 0) {
                scenes.unloadScene(name);
                // Leaves the loop at once, so the list of open scenes is not walked further after
                // the unloading.
                break;
            }
        }
        scenes.removeScene(name);
    }
}

}  // namespace engine
