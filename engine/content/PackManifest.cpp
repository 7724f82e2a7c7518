/*
 * Turns manifest text into a checked PackManifest and back. parse works from the outside in: JSON
 * syntax, the root's members, the format, the entries, and last the scenes, since each scene must
 * name an entry already read. The first fault ends it through fail, which throws, so a caller
 * never holds a half-checked manifest. Entry and scene paths both pass through isSafePath; write
 * does no checking of its own.
 */
#include "engine/content/PackManifest.h"

#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/content/PackError.h"
#include "engine/scene/JsonDocument.h"

namespace engine {

namespace {

constexpr std::size_t kMaxPathBytes = 255;

using Json = JsonDocument::Value;

// Does not return, so the code after a failed check can rely on what was checked. `where` is the
// JSON path of the fault, such as "/entries/3/size", and empty when the document as a whole is at
// fault.
[[noreturn]] void fail(std::string_view where, std::string_view what) {
    throw PackError(fmt::format("manifest: {}: {}", where, what));
}

/// Checks that `object` has only the members in `allowed`, each once.
void onlyMembers(const Json& object, std::string_view where,
                 std::initializer_list<std::string_view> allowed) {
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < object.size(); ++i) {
        const std::string_view key = object.key(i);
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            fail(where, fmt::format("unknown member \"{}\"", key));
        }
        // Which of two equal members counts would depend on the reader, so a repeated one is
        // refused rather than resolved.
        if (!seen.insert(key).second) {
            fail(where, fmt::format("member \"{}\" appears twice", key));
        }
    }
}

Json member(const Json& object, std::string_view where, std::string_view name) {
    auto value = object.find(name);
    if (!value) {
        fail(where, fmt::format("missing \"{}\"", name));
    }
    return *value;
}

std::string pathAt(const Json& value, const std::string& where) {
    if (!value.isString()) {
        fail(where, "a path must be a string");
    }
    std::string path(value.string());
    // The message quotes at most 80 bytes of the path, which keeps it to a readable line even when
    // the path was refused for its length.
    if (!PackManifest::isSafePath(path)) {
        fail(where, fmt::format("the path \"{}\" would leave the pack's folder or is malformed",
                                path.substr(0, 80)));
    }
    return path;
}

}  // namespace

bool PackManifest::isSafePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathBytes || path.front() == '/') {
        return false;
    }
    for (const char c : path) {
        // The cast matters where char is signed: the bytes of a UTF-8 letter such as "é" would be
        // negative there, compare below 0x20 and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\' || c == ':') {
            return false;
        }
    }
    std::size_t start = 0;
    // `<=` lets the loop look at the empty part after a trailing slash. For "a/" the first part is
    // "a", start becomes 2, which equals the size, and the empty second part is refused. For "a/b"
    // start ends at 4 and the loop stops.
    while (start <= path.size()) {
        // Without a further slash find gives npos, which min turns into the end of the path.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

PackManifest PackManifest::parse(std::string_view text, std::uint64_t maxEntryBytes) {
    // An optional, so that the document can be made inside the try block and still be there for
    // the checks after it.
    std::optional<JsonDocument> document;
    try {
        document.emplace(JsonDocument::parse(text));
    } catch (const JsonDocument::SyntaxError& e) {
        fail("", e.what());
    }
    const Json root = document->root();
    if (!root.isObject()) {
        fail("", "the manifest must be a JSON object");
    }
    onlyMembers(root, "/", {"format", "scenes", "entries"});
    const Json format = member(root, "/", "format");
    // isInteger() also lets through whole numbers held as unsigned, which integer() is not used
    // for here; the type check comes before the value is read.
    if (!format.isInteger() || format.type() != JsonDocument::Type::Integer ||
        format.integer() != 1) {
        fail("/format", "only format 1 is known");
    }

    PackManifest manifest;
    const Json entries = member(root, "/", "entries");
    if (!entries.isArray() || entries.size() == 0) {
        fail("/entries", "must be a non-empty array");
    }
    std::set<std::string> paths;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string where = fmt::format("/entries/{}", i);
        const Json entry = entries[i];
        if (!entry.isObject()) {
            fail(where, "an entry must be an object");
        }
        onlyMembers(entry, where, {"path", "size", "sha256"});
        Entry out;
        out.path = pathAt(member(entry, where, "path"), where + "/path");
        // These two names belong to the manifest and its signature, which PackWriter puts in the
        // archive itself, so no listed file may take them.
        if (out.path == kManifestName || out.path == kSignatureName) {
            fail(where + "/path", fmt::format("\"{}\" is reserved", out.path));
        }
        if (!paths.insert(out.path).second) {
            fail(where + "/path", fmt::format("\"{}\" is listed twice", out.path));
        }
        const Json size = member(entry, where, "size");
        // A whole number arrives in one of two forms: signed, which can be negative and is refused
        // then, or unsigned. The form decides below which accessor reads it.
        if (!size.isInteger() ||
            (size.type() == JsonDocument::Type::Integer && size.integer() < 0)) {
            fail(where + "/size", "must be a whole number of bytes");
        }
        out.size = size.type() == JsonDocument::Type::Integer
                       ? static_cast<std::uint64_t>(size.integer())
                       : size.unsignedInteger();
        if (out.size > maxEntryBytes) {
            fail(where + "/size",
                 fmt::format("{} bytes is over the limit of {} bytes", out.size, maxEntryBytes));
        }
        const Json digest = member(entry, where, "sha256");
        // A value that is not a string and a string that is not 64 hexadecimal digits both end as
        // an empty optional, so one check covers them.
        const auto bytes = digest.isString() ? fromHex32(digest.string()) : std::nullopt;
        if (!bytes) {
            fail(where + "/sha256", "must be 64 hexadecimal digits");
        }
        out.sha256 = *bytes;
        manifest.entries.push_back(std::move(out));
    }

    const Json scenes = member(root, "/", "scenes");
    if (!scenes.isArray()) {
        fail("/scenes", "must be an array");
    }
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string where = fmt::format("/scenes/{}", i);
        std::string path = pathAt(scenes[i], where);
        // Sees only the entries gathered above, so this loop has to stay after that one. An empty
        // scenes array passes.
        if (!manifest.find(path)) {
            fail(where, fmt::format("the scene \"{}\" is not one of the entries", path));
        }
        manifest.scenes.push_back(std::move(path));
    }
    return manifest;
}

// ordered_json keeps members in the order they are set here, so the same manifest gives the same
// text. That matters because the signature covers the exact bytes, down to the indentation and the
// final newline.
std::string PackManifest::write() const {
    nlohmann::ordered_json json;
    json["format"] = 1;
    json["scenes"] = scenes;
    json["entries"] = nlohmann::ordered_json::array();
    for (const Entry& entry : entries) {
        json["entries"].push_back(
            {{"path", entry.path}, {"size", entry.size}, {"sha256", toHex(entry.sha256)}});
    }
    return json.dump(1) + "\n";
}

// Searches from the front and gives null when nothing matches. The pointer leads into `entries`
// and goes stale when that vector grows or is destroyed.
const PackManifest::Entry* PackManifest::find(std::string_view path) const {
    for (const Entry& entry : entries) {
        if (entry.path == path) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace engine
