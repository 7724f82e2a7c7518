// zpack: builds and checks the game's content packs. A pack is a zip archive of a folder's files
// with a manifest of their sizes and SHA-256 digests, signed with an Ed25519 key.
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include "engine/content/ContentPack.h"
#include "engine/content/ContentSettings.h"
#include "engine/content/PackError.h"
#include "engine/content/PackWriter.h"

// Runs one of two subcommands: build gathers a folder into a PackWriter and writes it out signed,
// verify opens an existing pack against the trusted keys and limits of ContentSettings and lists
// its scenes. Options are bound by reference to local variables, so those hold nothing useful
// until the command line is parsed. Failures inside either branch arrive as exceptions, which
// become one line on the error stream and exit code 1.
int main(int argc, char** argv) {
    CLI::App app{
        "zpack - builds and checks content packs (zip archives of scene files with a signed "
        "manifest).\nThe key in content/packs/DEVELOPMENT-KEY.pem is a development key: the "
        "engine trusts it only when a run asks for it."};
    // Exactly one subcommand must be given, which is why the code below can take "not build" to
    // mean verify.
    app.require_subcommand(1);

    CLI::App* build = app.add_subcommand(
        "build", "pack every file of a folder; the .json files under its scenes/ are the scenes");
    std::filesystem::path folder, out, key;
    build->add_option("folder", folder, "the folder to pack")
        ->required()
        ->check(CLI::ExistingDirectory);
    build->add_option("--key", key, "Ed25519 private key (PEM) to sign with")
        ->required()
        ->check(CLI::ExistingFile);
    build->add_option("--out", out, "the pack to write")->required();

    CLI::App* verify = app.add_subcommand("verify", "check a pack whole, as the game does");
    std::filesystem::path pack;
    bool trustDevelopment = false;
    verify->add_option("pack", pack, "the pack to check")->required()->check(CLI::ExistingFile);
    verify->add_flag("--trust-dev-key", trustDevelopment,
                     "trust the development key as well as the publisher's");

    // The macro returns from main itself on a bad command line or a help request, so nothing after
    // it runs then.
    CLI11_PARSE(app, argc, argv);

    try {
        if (*build) {
            engine::PackWriter writer;
            writer.addFolder(folder);
            writer.write(out, engine::SigningKey::readPem(key));
            std::cout << "zpack: wrote " << out.string() << " (" << writer.files().size()
                      << " files)\n";
            return 0;
        }
        engine::ContentSettings settings;
        if (trustDevelopment) {
            settings.trustDevelopmentKey();
        }
        // The process id in the name keeps two checks running at once from unpacking into the same
        // folder.
        const auto unpacked =
            std::filesystem::temp_directory_path() / ("zpack-verify-" + std::to_string(::getpid()));
        const auto opened =
            engine::ContentPack::open(pack, unpacked, settings.trustedKeys, settings.limits);
        std::filesystem::remove_all(unpacked);
        std::cout << "zpack: " << pack.string()
                  << " is sound: " << opened->manifest().entries.size() << " files, scenes:";
        for (const std::string& scene : opened->scenePaths()) {
            std::cout << ' ' << scene;
        }
        std::cout << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zpack: " << e.what() << '\n';
        return 1;
    }
}
