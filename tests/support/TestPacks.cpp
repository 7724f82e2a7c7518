/*
 * Supplies content tests with keys, settings, signed packs and temporary folders. Pack helpers
 * build a PackWriter, write the archive into a folder the caller provides, and read it back as a
 * byte string. Keys come from fixed seeds, so signing and trusting sides agree by number alone.
 */
#include "tests/support/TestPacks.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "engine/content/PackManifest.h"

namespace test {

TempDir::TempDir() {
    // The process id separates concurrent runs and the counter separates folders within one; a
    // leftover folder of the same name is cleared below.
    static std::atomic<int> next{0};
    path_ = std::filesystem::temp_directory_path() /
            ("zs-test-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
}

engine::SigningKey testKey(std::uint8_t n) {
    std::array<std::uint8_t, 32> seed{};
    // testKey(2) is made from 32 bytes of value 2, so equal numbers give equal keys.
    seed.fill(n);
    return engine::SigningKey::fromSeed(seed);
}

engine::ContentSettings testSettings(const std::filesystem::path& cache) {
    engine::ContentSettings settings;
    settings.cacheDirectory = cache;
    settings.trustedKeys = {testKey(1).publicKey()};
    settings.maxAttempts = 3;
    settings.connectTimeoutSeconds = 2.0;
    settings.stallTimeoutSeconds = 1.0;
    return settings;
}

std::string sceneText(const std::string& objectName) {
    // The name is inserted unescaped, so it must not contain quotes or backslashes.
    return R"({"objects": [{"id": "o", "name": ")" + objectName + R"("}]})";
}

engine::PackWriter scenePackWriter(const std::string& scenePath, const std::string& objectName) {
    engine::PackWriter writer;
    writer.add(scenePath, sceneText(objectName), true);
    writer.add("readme.txt", "not a scene", false);
    return writer;
}

std::string packBytes(const engine::PackWriter& writer, const engine::SigningKey& key,
                      const std::filesystem::path& dir) {
    const auto file = dir / "built.zip";
    writer.write(file, key);
    return readFile(file);
}

std::string tamperedPackBytes(const std::filesystem::path& dir) {
    const engine::PackWriter writer = scenePackWriter("scenes/Forest.json");
    const std::string manifest = writer.manifest();
    std::vector<engine::PackWriter::File> files{
        {engine::PackManifest::kManifestName, manifest},
        {engine::PackManifest::kSignatureName, testKey(1).sign(manifest)}};
    files.insert(files.end(), writer.files().begin(), writer.files().end());
    // Index 2 is the writer's first file, after the manifest and signature. Both were made before
    // this flip, so the signature still matches the manifest while the file no longer does.
    files[2].bytes[10] ^= 1;
    const auto file = dir / "tampered.zip";
    engine::PackWriter::writeArchive(file, files);
    return readFile(file);
}

std::string readFile(const std::filesystem::path& file) {
    // A file that cannot be opened gives an empty string, not an exception.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace test
