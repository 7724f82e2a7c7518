/*
 * Turns a recording into a single HTML page by putting its bytes, as base64 text, into the slot of
 * a built-in template. viewCommand wraps this for the command line and turns a ReplayError into a
 * message and an exit status.
 */
#include "apps/zsim/ReplayViewer.h"

#include <fstream>

#include <fmt/format.h>

#include "apps/zsim/Replay.h"

namespace zsim {

namespace {

std::string base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes become four digits. A last group of n bytes gives n + 1 digits and is filled up
    // with '=': "Ma" becomes "TWE=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            v = (v << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            out.push_back(j <= n ? kDigits[(v >> (18 - 6 * j)) & 0x3F] : '=');
        }
    }
    return out;
}

}  // namespace

void writeViewerPage(const std::filesystem::path& replayFile, const std::filesystem::path& page) {
    // Read whole first: a damaged recording is refused before any page is written.
    Replay::read(replayFile);
    const std::string bytes = Replay::readBytes(replayFile);
    const std::string_view page_template = kViewerPageTemplate;
    constexpr std::string_view kSlot = "@REPLAY_BASE64@";
    // The template must contain the slot, since both halves of the page are cut around this
    // position.
    const std::size_t slot = page_template.find(kSlot);
    std::ofstream out(page, std::ios::binary);
    out << page_template.substr(0, slot) << base64(bytes)
        << page_template.substr(slot + kSlot.size());
    // Closed before the check, so that a failure to flush the last bytes is reported too.
    out.close();
    if (!out) {
        throw ReplayError(fmt::format("{}: cannot write the page", page.string()));
    }
}

int viewCommand(const std::filesystem::path& replayFile, const std::filesystem::path& page,
                std::ostream& out) {
    try {
        writeViewerPage(replayFile, page);
        std::error_code error;
        // The error_code form does not throw: if the size cannot be read, the page still counts as
        // written and 0.00 MB is printed.
        const auto size = std::filesystem::file_size(page, error);
        out << fmt::format("wrote {} ({:.2f} MB); open it in a browser\n", page.string(),
                           error ? 0.0 : static_cast<double>(size) / 1e6);
        return 0;
    } catch (const ReplayError& e) {
        out << "zsim: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace zsim
