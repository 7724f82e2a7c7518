#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace zsim {

/// Writes one self-contained HTML page that plays the recording `replayFile` in a browser, with
/// no network and no server: the recording's own bytes are in the page, which inflates and reads
/// them itself. The page draws the level from above (colliders, trigger volumes, the navigation
/// mesh's outline, walking points), every entity with its heading, coloured by state, the
/// player's path, shots and debug drawing; the HUD as the player saw it (countdown, health,
/// kills, ammunition, markers); the panels and log lines of the frame; a timeline with play,
/// pause and speed; a click on an entity shows its fields.
/// Throws ReplayError when the recording cannot be read or the page cannot be written.
void writeViewerPage(const std::filesystem::path& replayFile, const std::filesystem::path& page);

/// `zsim view FILE -o PAGE`. Returns the exit status.
int viewCommand(const std::filesystem::path& replayFile, const std::filesystem::path& page,
                std::ostream& out);

/// The page's template, with "@REPLAY_BASE64@" where the recording goes (built in from
/// ReplayViewer.html).
extern const char* const kViewerPageTemplate;

}  // namespace zsim
