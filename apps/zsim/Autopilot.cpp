#include "apps/zsim/Autopilot.h"

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "apps/zsim/Reporter.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/scripting/TouchButton.h"
#include "plugins/hud/HudCanvas.h"
#include "plugins/shooter/ShooterInput.h"

namespace zsim {

namespace {
// A person takes a moment between presses; it also lets each screen settle.
constexpr double kPressPauseSeconds = 0.5;
constexpr double kReplanSeconds = 0.5;
constexpr double kLookSeconds = 1.0;
constexpr float kCornerReachedDistance = 0.6f;
// The campaign starts at the first level button and goes on through the level-clear panels.
constexpr int kFirstLevel = 1;
constexpr int kCampaignLevels = 3;
// Zombies nearer than this, in plain sight, are shot at.
constexpr float kEngageDistance = 20.0f;
constexpr float kEyeHeight = 1.5f;
// Pickups within this distance are fetched when ammunition runs low; pressed within reach.
constexpr float kPickupDetour = 12.0f;
constexpr float kPickupReach = 1.5f;
constexpr int kLowAmmo = 10;
// Body parts of zombies; bodies of the armed humans and soldiers (their position is the feet).
constexpr const char* kZombieTag = "Zombie";
constexpr const char* kEnemyTag = "Enemy";
// The open button of the door the player stands at; keys are buttons named "...Key".
constexpr const char* kOpenDoorButton = "OpenDoorButton";
constexpr const char* kKeySuffix = "Key";
// A refused press (from beside the door) is tried again after a step or two.
constexpr double kDoorPressPauseSeconds = 1.5;
constexpr engine::Color kObjectiveTint{1.0f, 0.0f, 0.0f, 1.0f};
// Level buttons (a lift's) are pressed from this close; after a press the player waits this long
// for what it set going (the lift's ride) before pressing again.
constexpr float kButtonReach = 3.0f;
constexpr double kButtonWaitSeconds = 5.0;
// Where the thumb holds the movement stick, in pixels from the bottom left.
constexpr engine::Vec2 kStickPixel{200.0f, 200.0f};
}  // namespace

Autopilot::Autopilot(engine::World& world, Reporter& reporter, const RunOptions& options)
    : world_(world), reporter_(reporter), options_(options) {
    if (options.skill) {
        traits_.emplace(*options.skill, options.seed);
    }
}

bool Autopilot::visible(const std::string& objectName) const {
    return world_.find(objectName) != nullptr;
}

bool Autopilot::press(const std::string& button) {
    if (!engine::ui::pressButton(world_, button)) {
        return false;
    }
    reporter_.buttonPressed(button);
    waitUntil_ = world_.time().realTimeSinceStart + kPressPauseSeconds;
    return true;
}

void Autopilot::finish(std::string reason) {
    finished_ = true;
    result_.endReason = std::move(reason);
    stop();
}

void Autopilot::stop() {
    auto& input = world_.service<engine::Input>();
    input.setAxis("Horizontal", 0.0f);
    input.setAxis("Vertical", 0.0f);
    input.setAxis("AimX", 0.0f);
    input.setAxis("AimZ", 0.0f);
    input.setButton("Fire", false);
}

double Autopilot::parseClock(const std::string& text) {
    int minutes = 0, seconds = 0;
    if (std::sscanf(text.c_str(), "%d:%d", &minutes, &seconds) == 2) {
        return minutes * 60.0 + seconds;
    }
    return 0.0;
}

void Autopilot::beforeFrame() {
    stop();
    liftFingers();
    readObjectiveMessage();
    const double now = world_.time().realTimeSinceStart;
    const std::string scene = world_.service<engine::SceneManager>().activeSceneName();
    if (scene != scene_) {
        // A new screen: look at it for a moment before acting.
        scene_ = scene;
        waitUntil_ = now + kLookSeconds;
    }
    if (visible("ErrorPanel")) {
        // A downloadable level whose pack cannot be fetched: back to the menu, and stop there.
        press("HomeButton");
        finish("the level pack could not be fetched: the error panel came up");
        return;
    }
    if (!world_.service<shooter::ShooterInput>().inputEnabled()) {
        // A cutscene has the controls: watch it, then look at the screen before acting again.
        watchingCutscene_ = true;
        return;
    }
    if (watchingCutscene_) {
        watchingCutscene_ = false;
        waitUntil_ = now + kLookSeconds;
    }
    if (now < waitUntil_ || visible("LoadingScreen") || visible("DownloadScreen")) {
        return;
    }
    if (visible("MenuContent")) {
        inMenu();
    } else if (engine::GameObject* player = world_.findWithTag("Player")) {
        inLevel(*player);
    }
}

void Autopilot::inMenu() {
    if (result_.levelsCleared >= kCampaignLevels) {
        // Back from the campaign: every level button must be open now.
        const bool locksGone = !visible("Level1Lock") && !visible("Level2Lock");
        result_.cleared = locksGone;
        finish(locksGone ? "campaign cleared; back in the menu every level lock is gone"
                         : "campaign cleared, but the menu still shows level locks");
        return;
    }
    if (options_.scene) {
        return;
    }
    if (!characterPicked_) {
        characterPicked_ = press(character_ + "Button");
        return;
    }
    if (!levelRequested_) {
        const std::string lock = fmt::format("Level{}Lock", kFirstLevel);
        if (visible(lock)) {
            finish(fmt::format("level {} is locked", kFirstLevel));
            return;
        }
        levelRequested_ = press(fmt::format("Level{}Button", kFirstLevel));
    }
}

void Autopilot::inLevel(engine::GameObject& player) {
    levelRequested_ = false;
    if (visible("LevelClearPanel")) {
        const std::string spent = reporter_.labelText("LevelClearShowText");
        result_.timeSpentSeconds += parseClock(spent);
        result_.kills += std::atoi(reporter_.labelText("LevelClearZombieKillText").c_str());
        ++result_.levelsCleared;
        route_.clear();
        press(result_.levelsCleared < kCampaignLevels ? "NextLevelButton" : "MainMenuButton");
        return;
    }
    if (visible("GameOverPanel")) {
        result_.died = true;
        if (options_.standStill || sawGameOver_) {
            press("RetryButton");
            finish("the player died; the game-over panel came up and retry was pressed");
            return;
        }
        sawGameOver_ = true;
        press("RetryButton");
        return;
    }
    if (visible("PauseMenu")) {
        press("ResumeButton");
        return;
    }
    if (options_.standStill) {
        return;
    }
    if (visible(character_ + "Inventory")) {
        useInventory();
        return;
    }
    if (wantsInventory()) {
        press("InventoryButton");
        return;
    }
    const engine::Vec3 position = player.transform().position();
    fightFrom(player);
    if (traits_ && traits_->hesitating(world_.time().realTimeSinceStart)) {
        return;
    }
    if (const engine::GameObject* pickup = nearbyPickup(position)) {
        const engine::Vec3 at = pickup->transform().position();
        if (glm::length(at - position) < kPickupReach) {
            press(pickup->name());
        } else {
            walkTowards(position, at);
        }
        return;
    }
    if (useDoorsAndKeys(position)) {
        return;
    }
    followObjectives(position);
}

void Autopilot::fightFrom(engine::GameObject& player) {
    auto& input = world_.service<engine::Input>();
    input.setButton("Fire", false);
    input.setAxis("AimX", 0.0f);
    input.setAxis("AimZ", 0.0f);
    const engine::Vec3 eye = player.transform().position() + engine::Vec3{0.0f, kEyeHeight, 0.0f};
    const auto target = nearestVisibleTarget(eye, player.transform());
    const double now = world_.time().realTimeSinceStart;
    if (!target) {
        if (traits_) {
            traits_->lostSight();
        }
        return;
    }
    if (traits_ && !traits_->reacted(*target, now)) {
        return;
    }
    engine::Vec3 aim = *target - eye;
    aim.y = 0.0f;
    if (glm::length(aim) < 1e-3f) {
        return;
    }
    aim = glm::normalize(aim);
    if (traits_) {
        aim = traits_->aim(aim, now);
    }
    input.setAxis("AimX", aim.x);
    input.setAxis("AimZ", aim.z);
    input.setButton("Fire", true);
}

std::optional<engine::Vec3> Autopilot::nearestVisibleTarget(engine::Vec3 eye,
                                                            const engine::Transform& self) const {
    // Zombies and the armed humans are fought alike: whoever is nearest in plain sight.
    float zombieDistance = kEngageDistance;
    const auto zombie = nearestVisible(kZombieTag, eye, self, zombieDistance);
    float enemyDistance = kEngageDistance;
    const auto enemy = nearestVisible(kEnemyTag, eye, self, enemyDistance);
    return enemy && (!zombie || enemyDistance < zombieDistance) ? enemy : zombie;
}

std::optional<engine::Vec3> Autopilot::nearestVisible(const char* tag, engine::Vec3 eye,
                                                      const engine::Transform& self,
                                                      float& bestDistance) const {
    // Looks without placing what joined the physics since its last step: the autopilot must not
    // change the world it plays, or a replay (which has no autopilot) would differ from its run.
    const auto* physics = world_.findService<engine::PhysicsWorld>();
    std::optional<engine::Vec3> best;
    if (!physics) {
        return best;
    }
    for (engine::GameObject* part : world_.findAllWithTag(tag)) {
        const engine::Vec3 at = part->transform().position();
        const float distance = glm::length(at - eye);
        if (distance >= bestDistance) {
            continue;
        }
        // Seen only when the first thing the line of sight meets (past the player's own body)
        // belongs to that zombie.
        const engine::Transform& body = part->transform().root();
        for (const engine::RaycastHit& hit :
             physics->peekRaycastAll(eye, at - eye, distance + 0.5f)) {
            if (hit.collider->transform().isSelfOrDescendantOf(self)) {
                continue;
            }
            if (hit.collider->transform().isSelfOrDescendantOf(body)) {
                best = at;
                bestDistance = distance;
            }
            break;
        }
    }
    return best;
}

bool Autopilot::wantsInventory() const {
    // The low-health glow is lit and a health pack is left, or the weapon in hand is empty.
    if (visible("InventoryGlow") && healthPacksLeft_) {
        return true;
    }
    const std::string ammo = reporter_.labelText("AmmoText");
    return ammo.size() >= 5 && ammo.substr(ammo.size() - 4) == " / 0" && ammo.front() == '0' &&
           weaponChoice_ < kWeaponButtons.size();
}

void Autopilot::useInventory() {
    const std::string panel = character_;
    if (visible("InventoryGlow")) {
        for (int pack = 1; pack <= 2; ++pack) {
            if (press(fmt::format("{}HealthPack{}", panel, pack))) {
                return;
            }
        }
        healthPacksLeft_ = false;
    }
    while (weaponChoice_ < kWeaponButtons.size()) {
        if (press(panel + kWeaponButtons[weaponChoice_++])) {
            return;
        }
    }
    press(panel + "CloseInventory");
}

const engine::GameObject* Autopilot::nearbyPickup(engine::Vec3 position) const {
    // Ammunition is worth a short detour only when the weapon in hand runs low.
    const std::string ammo = reporter_.labelText("AmmoText");
    const auto slash = ammo.find(" / ");
    if (slash == std::string::npos || std::atoi(ammo.c_str() + slash + 3) > kLowAmmo) {
        return nullptr;
    }
    const engine::GameObject* best = nullptr;
    float bestDistance = kPickupDetour;
    for (engine::Button* button : engine::ui::activeButtons(world_)) {
        const engine::GameObject& object = button->gameObject();
        if (object.name().rfind("AmmoPickup", 0) != 0) {
            continue;
        }
        const float distance = glm::length(object.transform().position() - position);
        if (distance < bestDistance) {
            best = &object;
            bestDistance = distance;
        }
    }
    return best;
}

bool Autopilot::useDoorsAndKeys(engine::Vec3 position) {
    const double now = world_.time().realTimeSinceStart;
    if (visible(kOpenDoorButton) && now >= nextDoorPressAt_) {
        nextDoorPressAt_ = now + kDoorPressPauseSeconds;
        return press(kOpenDoorButton);
    }
    for (engine::Button* button : engine::ui::activeButtons(world_)) {
        const engine::GameObject& object = button->gameObject();
        const std::string& name = object.name();
        const bool isKey =
            name.size() >= std::strlen(kKeySuffix) &&
            name.compare(name.size() - std::strlen(kKeySuffix), std::string::npos, kKeySuffix) == 0;
        if (isKey && glm::length(object.transform().position() - position) < kPickupReach) {
            return press(name);
        }
    }
    return false;
}

std::vector<Autopilot::MarkerOnTheGround> Autopilot::markersOnTheGround() const {
    std::vector<MarkerOnTheGround> found;
    const engine::Camera* camera = engine::Camera::main(world_);
    if (!camera) {
        return found;
    }
    for (const hud::DrawnMarker& marker : world_.service<hud::HudCanvas>().drawn()) {
        if (!marker.onScreen) {
            continue;
        }
        // The ground is level at height 0: follow the line of sight through the marker down
        // to it.
        const engine::Ray ray = camera->screenPointToRay(marker.screenPosition);
        if (ray.direction.y < -1e-4f) {
            found.push_back({ray.at(-ray.origin.y / ray.direction.y), marker.tint == kObjectiveTint,
                             marker.distance});
        }
    }
    return found;
}

void Autopilot::walkTowards(engine::Vec3 from, engine::Vec3 goal) {
    const double now = world_.time().realTimeSinceStart;
    if (route_.empty() || now - routePlannedAt_ > kReplanSeconds) {
        auto path = pathOf(from, goal);
        route_ = path ? std::move(path->corners) : std::vector<engine::Vec3>();
        routePlannedAt_ = now;
        if (route_.empty()) {
            route_.push_back(goal);
        }
    }
    // Skip the corners already reached; head for the next one on the flat.
    while (route_.size() > 1) {
        engine::Vec3 d = route_.front() - from;
        d.y = 0.0f;
        if (glm::length(d) > kCornerReachedDistance) {
            break;
        }
        route_.erase(route_.begin());
    }
    engine::Vec3 direction = route_.front() - from;
    direction.y = 0.0f;
    const float distance = glm::length(direction);
    if (distance < 1e-3f) {
        return;
    }
    direction /= distance;
    if (traits_) {
        direction = traits_->steer(direction, now);
    }
    auto& input = world_.service<engine::Input>();
    input.setAxis("Horizontal", direction.x);
    input.setAxis("Vertical", direction.z);
}

void Autopilot::followObjectives(engine::Vec3 position) {
    const std::optional<engine::Vec3> goal = currentObjective(position);
    if (!goal) {
        return;
    }
    if (wayIsShut(position, *goal) && pressButtonWithinReach(position)) {
        return;
    }
    walkTowards(position, *goal);
}

std::optional<engine::Vec3> Autopilot::currentObjective(engine::Vec3 position) {
    const std::vector<MarkerOnTheGround> markers = markersOnTheGround();
    const MarkerOnTheGround* red = nullptr;
    const MarkerOnTheGround* nearestOpen = nullptr;
    for (const MarkerOnTheGround& marker : markers) {
        if (marker.current && !red) {
            red = &marker;
        }
    }
    if (red && !wayIsShut(position, red->point)) {
        return red->point;
    }
    // The red objective cannot be reached yet: another marked place that can comes first.
    for (const MarkerOnTheGround& marker : markers) {
        if ((!nearestOpen || marker.distance < nearestOpen->distance) &&
            !wayIsShut(position, marker.point)) {
            nearestOpen = &marker;
        }
    }
    if (nearestOpen) {
        return nearestOpen->point;
    }
    if (red) {
        return red->point;
    }
    if (const engine::GameObject* exit = world_.find("Exit")) {
        return exit->transform().position();
    }
    return std::nullopt;
}

bool Autopilot::wayIsShut(engine::Vec3 from, engine::Vec3 goal) {
    const auto path = pathOf(from, goal);
    return path && path->status == engine::NavPathStatus::Partial;
}

std::optional<engine::NavPath> Autopilot::pathOf(engine::Vec3 from, engine::Vec3 goal) {
    // A question to a mesh nothing has built yet would build it: the autopilot would change the
    // world it only looks at, and a replay (which has no autopilot) would differ from its run.
    auto* nav = world_.findService<engine::NavigationWorld>();
    if (!nav || nav->meshRevision() == 0) {
        return std::nullopt;
    }
    return nav->findPath(from, goal);
}

bool Autopilot::pressButtonWithinReach(engine::Vec3 position) {
    const double now = world_.time().realTimeSinceStart;
    if (now < nextButtonPressAt_) {
        return false;
    }
    for (const TouchButton* button : world_.findAll<TouchButton>()) {
        const engine::GameObject& object = button->gameObject();
        if (glm::length(object.transform().position() - position) > kButtonReach) {
            continue;
        }
        if (touchObject(object)) {
            nextButtonPressAt_ = now + kButtonWaitSeconds;
            return true;
        }
    }
    return false;
}

bool Autopilot::touchObject(const engine::GameObject& object) {
    const engine::Camera* camera = engine::Camera::main(world_);
    if (!camera) {
        return false;
    }
    auto& input = world_.service<engine::Input>();
    const engine::Vec2 screen = input.screenSize();
    const auto pixel = camera->worldToScreenPoint(object.transform().position(), screen);
    if (!pixel || pixel->x < 0.0f || pixel->y < 0.0f || pixel->x > screen.x ||
        pixel->y > screen.y) {
        return false;
    }
    engine::Touch stick;
    stick.fingerId = 0;
    stick.position = kStickPixel;
    engine::Touch tap;
    tap.fingerId = 1;
    tap.position = *pixel;
    input.setTouches({stick, tap});
    fingersDown_ = true;
    reporter_.buttonPressed(object.name() + " (touch)");
    waitUntil_ = world_.time().realTimeSinceStart + kPressPauseSeconds;
    return true;
}

void Autopilot::readObjectiveMessage() {
    const std::string message = reporter_.labelText("ObjectiveText");
    if (message != objectiveMessage_ && !message.empty()) {
        reporter_.note("objective: " + message);
    }
    objectiveMessage_ = message;
}

void Autopilot::liftFingers() {
    if (!fingersDown_) {
        return;
    }
    auto& input = world_.service<engine::Input>();
    std::vector<engine::Touch> lifted = input.touches();
    for (engine::Touch& touch : lifted) {
        touch.phase = engine::TouchPhase::Ended;
    }
    input.setTouches(std::move(lifted));
    fingersDown_ = false;
}

}  // namespace zsim
