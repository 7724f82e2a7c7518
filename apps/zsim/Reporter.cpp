/*
 * Prints a run's notable events as timestamped lines. Adverts arrive through a callback; the rest
 * is found by polling: after each frame the watchers compare the world with what they remembered
 * and report the differences. Call afterFrame once per frame, after any buttonPressed for that
 * frame, because the door watcher needs to know of the press. Lines go out through note(), which
 * quiet mode silences while the watching goes on.
 */
#include "apps/zsim/Reporter.h"

#include <array>

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/level/GameController.h"
#include "game/scripting/vSimpleDoor.h"
#include "game/shell/PrefKeys.h"
#include "plugins/ads/AdSimulator.h"
#include "plugins/hud/HudMarker.h"
#include "plugins/screenfx/BloodScreenFilter.h"
#include "plugins/shooter/PlayerController.h"

namespace zsim {

namespace {
// The panels of the bundled scenes a player notices coming up.
constexpr std::array kPanels{"LoadingScreen",  "LevelClearPanel", "GameOverPanel",
                             "PauseMenu",      "urDeadImage",     "TutorialDialog",
                             "EllieInventory", "AdamInventory",   "CarlosInventory",
                             "CreditsPanel",   "ErrorPanel"};
// The level shows this much blood until the death ramp starts climbing.
constexpr float kBloodAtRest = 0.8f;
constexpr std::array kAdvertFlags{PrefKeys::AdPause, PrefKeys::AdClear, PrefKeys::AdGameOver,
                                  PrefKeys::AdRewardVideo};
}  // namespace

std::span<const char* const> Reporter::panels() {
    return kPanels;
}

Reporter::Reporter(engine::World& world, std::ostream& out, bool quiet)
    : world_(world), out_(out), quiet_(quiet) {
    // The callback holds `this`, so the reporter must stay alive for as long as the simulator may
    // send events.
    world_.service<ads::AdSimulator>().setObserver(
        [this](const ads::AdEvent& event) { advert(event); });
}

void Reporter::advert(const ads::AdEvent& event) {
    using Kind = ads::AdEvent::Kind;
    switch (event.kind) {
        case Kind::VideoShown:
            note("advert shown: " + event.placement);
            break;
        case Kind::InterstitialLoadRequested:
            note("interstitial load: " + event.placement);
            break;
        case Kind::InterstitialLoaded:
            note("interstitial loaded: " + event.placement);
            break;
        case Kind::InterstitialLoadFailed:
            note(fmt::format("interstitial load failed: {} ({})", event.placement, event.detail));
            break;
        case Kind::InterstitialShown:
            note("interstitial shown: " + event.placement);
            break;
        case Kind::InterstitialClosed:
            note("interstitial closed: " + event.placement);
            break;
    }
}

void Reporter::note(const std::string& text) {
    if (!quiet_) {
        // The time is padded to seven characters to keep the lines aligned: 12.5 prints as "[
        // 12.50 s]".
        out_ << fmt::format("[{:7.2f} s] {}\n", world_.time().realTimeSinceStart, text);
    }
}

void Reporter::buttonPressed(const std::string& name) {
    note("press " + name);
    // Kept until the end of the next afterFrame, where watchDoors uses it to tell a try at a
    // locked door.
    pressed_ = true;
}

// Gives an empty text both when the object is not found and when it has no Text, so callers treat
// the two alike.
std::string Reporter::labelText(const std::string& objectName) const {
    if (const engine::GameObject* object = world_.find(objectName)) {
        if (const auto* text = object->getComponent<engine::Text>()) {
            return text->text;
        }
    }
    return {};
}

void Reporter::afterFrame() {
    const std::string scene = world_.service<engine::SceneManager>().activeSceneName();
    // Forgotten before the watchers run, so that objects of the new scene are not compared with
    // namesakes from the old one. Markers of the old scene therefore get no "hidden" line.
    if (scene != lastScene_) {
        lastScene_ = scene;
        panelShown_.clear();
        markers_.clear();
        doors_.clear();
        note("scene " + scene);
    }
    watchPanels();
    watchDownload();
    watchAdverts();
    watchShots();
    watchMarkers();
    watchDoors();
    // Cleared only after watchDoors has read it; a press counts for one frame.
    pressed_ = false;
    if (world_.time().timeSinceStart >= nextStatusAt_) {
        // Counted from now and not from the missed time, so a long frame does not cause a burst of
        // lines. After a status at 3.40 the next comes with the first frame at 4.40 or later.
        nextStatusAt_ = world_.time().timeSinceStart + 1.0;
        printStatus();
    }
}

void Reporter::printStatus() {
    // Scenes without a GameController get no status line.
    if (!world_.findFirst<GameController>()) {
        return;
    }
    std::string health = "-";
    if (const engine::GameObject* player = world_.findWithTag("Player")) {
        if (const auto* controller = player->getComponent<shooter::PlayerController>()) {
            health = fmt::format("{:.0f}", controller->currentHealth);
        }
    }
    std::string blood;
    if (const engine::GameObject* camera = world_.find("MainCamera")) {
        if (const auto* filter = camera->getComponent<screenfx::BloodScreenFilter>();
            filter && filter->bloodAmount > kBloodAtRest) {
            blood = fmt::format(" | blood {:.2f}", filter->bloodAmount);
        }
    }
    // The HUD hides while a panel is up or the player is dying; the blood still shows then.
    const std::string countdown = labelText("TimeText");
    // With the countdown hidden, a line is still printed if there is blood to report, with "-" for
    // the missing texts: "- | spent - | health 0 | kills 5 | blood 0.93".
    if (countdown.empty() && blood.empty()) {
        return;
    }
    auto shown = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
    note(fmt::format("{} | spent {} | health {} | kills {}{}", shown(countdown),
                     shown(labelText("LevelClearText")), health, GameController::zombieKill,
                     blood));
}

void Reporter::watchPanels() {
    for (const char* name : kPanels) {
        const engine::GameObject* panel = world_.find(name);
        const bool shown = panel != nullptr;
        // A name not met before starts as false, so a panel already up at the first look is
        // announced.
        bool& was = panelShown_[name];
        if (shown && !was) {
            // Compared as a string_view, because == on two char pointers would compare addresses.
            if (std::string_view(name) == "LevelClearPanel") {
                note(fmt::format("panel {} up: time {} kills {}", name,
                                 labelText("LevelClearShowText"),
                                 labelText("LevelClearZombieKillText")));
            } else {
                note(fmt::format("panel {} up", name));
            }
        }
        was = shown;
    }
}

void Reporter::watchDownload() {
    if (!world_.find("LoadingProgressPanel")) {
        return;
    }
    const std::string shown =
        fmt::format("download {} {}", labelText("DownloadPercent"), labelText("DownloadSize"));
    // The text changes far less often than frames pass, so only a new text is printed. It is
    // remembered even while the panel is away.
    if (shown != lastDownload_) {
        lastDownload_ = shown;
        note(shown);
    }
}

void Reporter::watchShots() {
    // In the bundled levels only the armed enemies' bullets make the player flinch (bites and
    // blows land without a hit reaction).
    const engine::GameObject* player = world_.findWithTag("Player");
    const auto* controller = player ? player->getComponent<shooter::PlayerController>() : nullptr;
    // A different controller starts from its own current count, so hits it took before being
    // watched are not reported. Losing the player also resets this.
    if (!controller || controller != shotWatched_) {
        shotWatched_ = controller;
        shotsSeen_ = controller ? controller->hitReactions() : 0;
        return;
    }
    // Several hits within one frame give one line: going from 3 to 5 prints once and remembers 5.
    if (controller->hitReactions() > shotsSeen_) {
        shotsSeen_ = controller->hitReactions();
        note(fmt::format("player shot: health {:.0f}", controller->currentHealth));
    }
}

void Reporter::watchAdverts() {
    for (std::string_view key : kAdvertFlags) {
        const int value = world_.prefs().getInt(key);
        int& was = advertFlags_[std::string(key)];
        // Reports the change to 1, not the value, so a flag that stays 1 is reported once and must
        // leave 1 before it can be reported again.
        if (value == 1 && was != 1) {
            note(fmt::format("advert requested ({})", key));
        }
        was = value;
    }
}

namespace {

std::string tintName(engine::Color c) {
    // The match is exact and includes alpha: red at half alpha prints as "(1.00, 0.00, 0.00,
    // 0.50)".
    if (c == engine::Color{1.0f, 0.0f, 0.0f, 1.0f}) {
        return "red";
    }
    if (c == engine::Color{1.0f, 1.0f, 1.0f, 1.0f}) {
        return "white";
    }
    return fmt::format("({:.2f}, {:.2f}, {:.2f}, {:.2f})", c.r, c.g, c.b, c.a);
}

}  // namespace

void Reporter::watchMarkers() {
    // Built afresh each frame, so that names left only in markers_ show which markers have gone.
    std::map<std::string, MarkerSeen> now;
    for (const hud::HudMarker* marker : world_.findAll<hud::HudMarker>()) {
        if (!marker->isRegistered()) {
            continue;  // not on the HUD yet
        }
        const std::string& name = marker->gameObject().name();
        const MarkerSeen seen{marker->isShown(), marker->tint, marker->label};
        const MarkerSeen was = markers_.count(name) ? markers_[name] : MarkerSeen{};
        const std::string what = fmt::format("marker \"{}\"", marker->label);
        // At most one line per marker and frame. A change of tint is reported only for a marker
        // that was already shown, as the "shown" line names the tint itself.
        if (seen.shown && !was.shown) {
            note(fmt::format("{} shown ({})", what, tintName(seen.tint)));
        } else if (!seen.shown && was.shown) {
            note(what + " hidden");
        } else if (seen.shown && !(seen.tint == was.tint)) {
            note(fmt::format("{} turns {}", what, tintName(seen.tint)));
        }
        now[name] = seen;
    }
    for (const auto& [name, was] : markers_) {
        // Covers markers that were destroyed or are no longer registered; the loop above did not
        // put either into `now`.
        if (was.shown && !now.count(name)) {
            note(fmt::format("marker \"{}\" hidden", was.label));
        }
    }
    markers_ = std::move(now);
}

void Reporter::watchDoors() {
    const GameController* controller = world_.findFirst<GameController>();
    for (const vSimpleDoor* door : world_.findAll<vSimpleDoor>()) {
        const std::string& name = door->gameObject().name();
        const DoorSeen seen{door->isOpen, door->IsDoorLocked};
        // The first sight of a door only records its state, so a door that starts open or unlocked
        // prints nothing.
        auto [it, first] = doors_.try_emplace(name, seen);
        DoorSeen& was = it->second;
        if (!first && was.locked && !seen.locked) {
            note(fmt::format("door {} unlocked", name));
        }
        if (!first && seen.open != was.open) {
            note(fmt::format("door {} {}", name, seen.open ? "opened" : "closed"));
        }
        // Any button press in the frame counts, whatever its name, but only for the locked door
        // that the GameController currently points to.
        if (pressed_ && seen.locked && controller && controller->Door.get() == door) {
            const engine::Text* message = door->doorlockedText.get();
            note(fmt::format("door {} is locked: \"{}\"", name, message ? message->text : ""));
        }
        was = seen;
    }
}

}  // namespace zsim
