/*
 * Gathers files in memory and writes them as a signed zip archive. add and addFolder fill the file
 * and scene lists; write then derives the manifest from them, signs it and hands everything to
 * writeArchive. Nothing is stored between those steps, so files may still be added after a write
 * and appear in the next one. writeArchive knows nothing of manifests and replaces whatever
 * archive was at the path.
 */
#include "engine/content/PackWriter.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <zip.h>

#include "engine/content/PackManifest.h"

namespace engine {

namespace {
// 2000-01-01: any fixed time keeps rebuilt packs byte-identical.
constexpr time_t kEntryTime = 946684800;
}  // namespace

void PackWriter::add(std::string path, std::string bytes, bool isScene) {
    if (isScene) {
        // Has to copy the path before the next statement moves it away.
        scenes_.push_back(path);
    }
    files_.push_back({std::move(path), std::move(bytes)});
}

void PackWriter::addFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            found.push_back(item.path());
        }
    }
    // The directory iterator promises no order, so without sorting the same folder could give a
    // different manifest and archive.
    std::sort(found.begin(), found.end());
    for (const auto& file : found) {
        const std::string path = std::filesystem::relative(file, folder).generic_string();
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // rfind from position 0 tests for a prefix: "scenes/Forest.json" is a scene,
        // "old/scenes/Forest.json" is not.
        const bool scene = path.rfind("scenes/", 0) == 0 && file.extension() == ".json";
        add(path, bytes.str(), scene);
    }
}

std::string PackWriter::manifest() const {
    PackManifest manifest;
    manifest.scenes = scenes_;
    for (const File& file : files_) {
        manifest.entries.push_back({file.path, file.bytes.size(), sha256(file.bytes)});
    }
    return manifest.write();
}

void PackWriter::write(const std::filesystem::path& archive, const SigningKey& key) const {
    std::vector<File> all = files_;
    const std::string text = manifest();
    // The text that is signed is the very string that is stored; building it anew for either use
    // would tie the signature to two results being equal.
    all.insert(all.begin(), {{PackManifest::kManifestName, text},
                             {PackManifest::kSignatureName, key.sign(text)}});
    writeArchive(archive, all);
}

void PackWriter::writeArchive(const std::filesystem::path& archive,
                              const std::vector<File>& files) {
    std::error_code ec;
    std::filesystem::remove(archive, ec);
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        throw std::runtime_error("cannot create " + archive.string());
    }
    for (const File& file : files) {
        // libzip reads the buffer at zip_close; `files` outlives that.
        zip_source_t* source = zip_source_buffer(zip, file.bytes.data(), file.bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, file.path.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so after a failure it is
            // still ours to free. The reason is copied before zip_discard, which frees the handle
            // that holds it.
            zip_source_free(source);
            const std::string why = zip_strerror(zip);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + file.path + " to " + archive.string() + ": " +
                                     why);
        }
        zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), kEntryTime, 0);
    }
    // The archive is written here, so a full disk shows up now rather than in the loop. A failed
    // zip_close leaves the handle open, hence the discard.
    if (zip_close(zip) != 0) {
        const std::string why = zip_strerror(zip);
        zip_discard(zip);
        throw std::runtime_error("cannot write " + archive.string() + ": " + why);
    }
}

}  // namespace engine
