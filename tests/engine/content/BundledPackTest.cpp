/*
 * Checks the key and the pack kept in the source tree against the engine code that reads them:
 * which keys the settings start with, which key opens the pack, and whether the pack still matches
 * the folder it was made from.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/content/ContentPack.h"
#include "engine/content/ContentSettings.h"
#include "engine/content/PackError.h"
#include "engine/content/PackWriter.h"
#include "tests/support/TestPacks.h"

namespace {

const std::filesystem::path kPacks = std::filesystem::path(ZS_SOURCE_DIR) / "content/packs";

TEST(BundledPack, TheDevelopmentKeyIsMarkedAndNotTrustedByDefault) {
    const auto key = engine::SigningKey::readPem(kPacks / "DEVELOPMENT-KEY.pem");
    EXPECT_EQ(key.publicKey(), engine::ContentSettings::developmentKey());
    EXPECT_NE(test::readFile(kPacks / "DEVELOPMENT-KEY.pem").find("DEVELOPMENT KEY"),
              std::string::npos);
    engine::ContentSettings settings;
    EXPECT_EQ(settings.trustedKeys,
              std::vector<engine::PublicKey>{engine::ContentSettings::publisherKey()});
    settings.trustDevelopmentKey();
    // The second call must add nothing: one publisher key and one development key make 2.
    settings.trustDevelopmentKey();
    EXPECT_EQ(settings.trustedKeys.size(), 2u);
}

TEST(BundledPack, Level3IsSignedWithTheDevelopmentKeyAndMatchesItsSources) {
    test::TempDir dir;
    engine::ContentSettings settings;
    // Each open gets a folder of its own, so nothing from the refused one can affect the next.
    EXPECT_THROW((void)engine::ContentPack::open(kPacks / "level3.zip", dir / "a",
                                                 settings.trustedKeys, settings.limits),
                 engine::PackError)
        << "the publisher's key alone does not trust a development pack";

    settings.trustDevelopmentKey();
    const auto pack = engine::ContentPack::open(kPacks / "level3.zip", dir / "b",
                                                settings.trustedKeys, settings.limits);
    EXPECT_EQ(pack->scenePaths(), std::vector<std::string>{"scenes/Level3Streets.json"});
    // Rebuilt from content/packs/level3/, the pack lists the same files with the same digests:
    // scripts/make_content.py was run after the last change to the sources.
    engine::PackWriter sources;
    // A source file changed without rebuilding the pack gets another digest here, and the
    // manifests differ.
    sources.addFolder(kPacks / "level3");
    EXPECT_EQ(pack->manifest().write(), sources.manifest());
}

}  // namespace
