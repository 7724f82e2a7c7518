/*
 * Builds content packs in a temporary folder, opens them with ContentPack and checks either the
 * unpacked files or the PackError thrown. Sound packs come straight from the fixture's writer;
 * most damaged ones start as the list from soundEntries, are altered and then zipped by archive. A
 * refusal is judged by a piece of its message and by the unpack folder not existing, so a refused
 * pack may leave nothing behind.
 */
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "engine/content/ContentPack.h"
#include "engine/content/PackError.h"
#include "engine/content/PackWriter.h"
#include "tests/support/TestPacks.h"

namespace {

using File = engine::PackWriter::File;

class ContentPackTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    engine::PackWriter writer = test::scenePackWriter("x/y/Forest.json");
    std::vector<engine::PublicKey> trusted{test::testKey(1).publicKey()};

    /// The entries of a sound pack: manifest, signature, then the files.
    std::vector<File> soundEntries() const {
        // One string is both stored and signed, since the signature covers the manifest's exact
        // bytes. The cases further down rely on the places in this list: 0 is the manifest, 1 the
        // signature, 2 the first file.
        const std::string manifest = writer.manifest();
        std::vector<File> files{
            {engine::PackManifest::kManifestName, manifest},
            {engine::PackManifest::kSignatureName, test::testKey(1).sign(manifest)}};
        files.insert(files.end(), writer.files().begin(), writer.files().end());
        return files;
    }
    // The list is written as it stands, so a test can leave out or spoil the manifest or the
    // signature. The path is the same on each call.
    std::filesystem::path archive(const std::vector<File>& files) const {
        const auto path = dir / "pack.zip";
        engine::PackWriter::writeArchive(path, files);
        return path;
    }
    std::shared_ptr<engine::ContentPack> open(const std::filesystem::path& path,
                                              engine::PackLimits limits = {}) const {
        return engine::ContentPack::open(path, dir / "unpacked", trusted, limits);
    }
};

TEST_F(ContentPackTest, ASoundPackIsUnpackedWithItsScenes) {
    writer.write(dir / "pack.zip", test::testKey(1));
    const auto pack = open(dir / "pack.zip");
    EXPECT_TRUE(pack->isSceneBundle());
    EXPECT_EQ(pack->scenePaths(), std::vector<std::string>{"x/y/Forest.json"});
    EXPECT_EQ(engine::ContentPack::sceneName(pack->scenePaths().front()), "Forest");
    EXPECT_EQ(test::readFile(dir / "unpacked/x/y/Forest.json"), test::sceneText("PackTree"));
    EXPECT_EQ(test::readFile(dir / "unpacked/readme.txt"), "not a scene");
    EXPECT_EQ(pack->archiveBytes(), std::filesystem::file_size(dir / "pack.zip"));

    pack->unload();
    EXPECT_FALSE(pack->isSceneBundle());
    EXPECT_TRUE(pack->scenePaths().empty());
}

// Both archives come from one writer and one key, so anything that varies between two writes, such
// as a time stamp or a random part of a signature, could make this fail.
TEST_F(ContentPackTest, RebuildingTheSameFilesGivesTheSameBytes) {
    writer.write(dir / "a.zip", test::testKey(1));
    writer.write(dir / "b.zip", test::testKey(1));
    EXPECT_EQ(test::readFile(dir / "a.zip"), test::readFile(dir / "b.zip"));
}

TEST_F(ContentPackTest, BrokenPacksAreRefusedWholeAndNothingIsUnpacked) {
    const std::string manifest = writer.manifest();
    auto with = [&](std::function<void(std::vector<File>&)> change) {
        std::vector<File> files = soundEntries();
        change(files);
        return files;
    };
    // The damage is chosen to reach one check at a time. Flipping a bit of the first file keeps
    // its size, so the digest has to catch it, while adding a space to the same file must be
    // caught by its size.
    const struct {
        const char* name;
        std::vector<File> files;
        const char* message;
    } cases[] = {
        {"tampered entry", with([](auto& f) { f[2].bytes[5] ^= 1; }), "does not match its digest"},
        {"unsigned", with([](auto& f) { f.erase(f.begin() + 1); }), "not signed"},
        {"no manifest", with([](auto& f) { f.erase(f.begin()); }), "not signed"},
        {"signed by another key",
         with([&](auto& f) { f[1].bytes = test::testKey(2).sign(manifest); }),
         "not from a trusted publisher key"},
        {"manifest changed after signing",
         with([](auto& f) { f[0].bytes.insert(f[0].bytes.size() - 2, " "); }),
         "not from a trusted publisher key"},
        {"a ../ entry", with([](auto& f) {
             // This entry is not in the manifest either, so the expected message also fixes which
             // complaint comes first.
             f.push_back({"../evil.json", "{}"});
         }),
         "\"../evil.json\" would land outside"},
        {"a nested ../ entry", with([](auto& f) {
             // One step down and two up: from the unpack folder this ends at evil.json beside it,
             // which is looked for after each case.
             f.push_back({"x/../../evil.json", "{}"});
         }),
         "would land outside"},
        {"an absolute entry", with([&](auto& f) {
             // Joining an absolute path with the / of std::filesystem drops the left side, so an
             // unchecked entry would be written exactly here.
             f.push_back({(dir / "evil.json").string(), "{}"});
         }),
         "would land outside"},
        {"an entry the manifest does not list", with([](auto& f) {
             f.push_back({"extra", "x"});
         }),
         "\"extra\" is not in the manifest"},
        {"a listed file missing", with([](auto& f) { f.pop_back(); }), "\"readme.txt\" is missing"},
        {"an entry of another size", with([](auto& f) { f[2].bytes += " "; }), "the manifest says"},
    };
    // The cases share one directory. The check for the unpack folder means something in a later
    // case because the earlier ones must not have created it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = archive(c.files);
        try {
            (void)open(path);
            ADD_FAILURE() << "opened";
        } catch (const engine::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "unpacked"));
        EXPECT_FALSE(std::filesystem::exists(dir / "evil.json"));
        EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "evil.json"));
    }
}

TEST_F(ContentPackTest, TruncatedOversizedAndZipBombPacksAreRefused) {
    writer.write(dir / "pack.zip", test::testKey(1));
    // A zip archive keeps its central directory at the end, so the first half has entries but no
    // index to find them by.
    const std::string whole = test::readFile(dir / "pack.zip");
    test::writeFile(dir / "half.zip", whole.substr(0, whole.size() / 2));
    test::writeFile(dir / "none.zip", "");
    // The two rows with limits trip different checks: the first number, 100, is named by the "over
    // the limit" message, and the second, 20, by the "unpacks to more than" one.
    const struct {
        const char* file;
        engine::PackLimits limits;
        const char* message;
    } cases[] = {
        {"half.zip", {}, "not a readable zip archive"},
        {"none.zip", {}, "not a readable zip archive"},
        {"pack.zip", {100, 1000}, "over the limit of 100 bytes"},
        {"pack.zip", {100'000, 20}, "unpacks to more than 20 bytes"},
        {"missing.zip", {}, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            (void)open(dir / c.file, c.limits);
            ADD_FAILURE() << "opened";
        } catch (const engine::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "unpacked"));
    }
}

TEST_F(ContentPackTest, AnEntryThatIsALinkIsRefused) {
    const auto path = archive(soundEntries());
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), 0, &error);
    ASSERT_NE(zip, nullptr);
    const std::string target = "/etc/passwd";
    // The last argument 0 leaves the buffer with the caller. libzip reads it when the archive is
    // closed, so target has to live until zip_close returns.
    zip_source_t* source = zip_source_buffer(zip, target.data(), target.size(), 0);
    const zip_int64_t index = zip_file_add(zip, "link", source, 0);
    ASSERT_GE(index, 0);
    // Zip keeps the Unix mode in the upper 16 bits of the external attributes, hence the shift.
    // The cast comes first so that the shift is done on an unsigned value.
    ASSERT_EQ(zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX,
                                               static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16),
              0);
    ASSERT_EQ(zip_close(zip), 0);
    try {
        (void)open(path);
        ADD_FAILURE() << "opened";
    } catch (const engine::PackError& e) {
        EXPECT_NE(std::string(e.what()).find("\"link\" is a link"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "unpacked"));
}

TEST_F(ContentPackTest, UnpackingReplacesWhatWasInTheFolder) {
    // Put there before the pack is opened, so that its absence afterwards shows the folder was
    // replaced and not merely added to.
    test::writeFile(dir / "unpacked/stale.json", "{}");
    writer.write(dir / "pack.zip", test::testKey(1));
    (void)open(dir / "pack.zip");
    EXPECT_FALSE(std::filesystem::exists(dir / "unpacked/stale.json"));
    EXPECT_TRUE(std::filesystem::exists(dir / "unpacked/x/y/Forest.json"));
}

}  // namespace
