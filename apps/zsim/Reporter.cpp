#include "apps/zsim/Reporter.h"

#include <array>

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/level/GameController.h"
#include "game/shell/PrefKeys.h"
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

Reporter::Reporter(engine::World& world, std::ostream& out, bool quiet)
    : world_(world), out_(out), quiet_(quiet) {}

void Reporter::note(const std::string& text) {
    if (!quiet_) {
        out_ << fmt::format("[{:7.2f} s] {}\n", world_.time().realTimeSinceStart, text);
    }
}

void Reporter::buttonPressed(const std::string& name) {
    note("press " + name);
}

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
    if (scene != lastScene_) {
        lastScene_ = scene;
        panelShown_.clear();
        note("scene " + scene);
    }
    watchPanels();
    watchDownload();
    watchAdverts();
    if (world_.time().timeSinceStart >= nextStatusAt_) {
        nextStatusAt_ = world_.time().timeSinceStart + 1.0;
        printStatus();
    }
}

void Reporter::printStatus() {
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
        bool& was = panelShown_[name];
        if (shown && !was) {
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
    if (shown != lastDownload_) {
        lastDownload_ = shown;
        note(shown);
    }
}

void Reporter::watchAdverts() {
    for (std::string_view key : kAdvertFlags) {
        const int value = world_.prefs().getInt(key);
        int& was = advertFlags_[std::string(key)];
        if (value == 1 && was != 1) {
            note(fmt::format("advert requested ({})", key));
        }
        was = value;
    }
}

}  // namespace zsim
