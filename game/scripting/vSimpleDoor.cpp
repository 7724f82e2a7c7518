/*
 * Swings a hinged door in response to trigger contacts, button presses and bound calls. Contacts
 * measure the opener's angle into forwardDotVelocity, chooseSide turns it into invertAngle, and
 * the sequences opening and closing move currentAngle.y frame by frame and write it to the pivot.
 * motion_ tells which of them is moving the leaf, and motionSerial_ numbers the motions, so a
 * sequence stops once the number is no longer its own. The angle has to be measured before an
 * opening is requested, and onStart has to run first to find the audio source, obstacle and
 * controller.
 */
#include "game/scripting/vSimpleDoor.h"

#include <algorithm>

#include <fmt/format.h>
#include <glm/gtx/vector_angle.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"
#include "game/level/GameController.h"
#include "plugins/hud/HudMarker.h"

namespace {

const engine::Registration<vSimpleDoor> registration("vSimpleDoor", [](auto& t) {
    t.field("pivot", &vSimpleDoor::pivot);
    t.field("OpenButton", &vSimpleDoor::OpenButton);
    t.field("Inverse", &vSimpleDoor::Inverse);
    t.field("autoOpen", &vSimpleDoor::autoOpen);
    t.field("autoClose", &vSimpleDoor::autoClose);
    t.field("angleOfOpen", &vSimpleDoor::angleOfOpen);
    t.field("angleToInvert", &vSimpleDoor::angleToInvert);
    t.field("speedClose", &vSimpleDoor::speedClose);
    t.field("speedOpen", &vSimpleDoor::speedOpen);
    t.field("timeToClose", &vSimpleDoor::timeToClose);
    t.field("tagsToOpen", &vSimpleDoor::tagsToOpen);
    t.field("isOpen", &vSimpleDoor::isOpen);
    t.field("isInTransition", &vSimpleDoor::isInTransition);
    t.field("currentAngle", &vSimpleDoor::currentAngle);
    t.field("forwardDotVelocity", &vSimpleDoor::forwardDotVelocity);
    t.field("invertAngle", &vSimpleDoor::invertAngle);
    t.field("navMeshObstacle", &vSimpleDoor::navMeshObstacle);
    t.field("IsDoorLocked", &vSimpleDoor::IsDoorLocked);
    t.field("ShouldTellLocationOfKey", &vSimpleDoor::ShouldTellLocationOfKey);
    t.field("key", &vSimpleDoor::key);
    t.field("doorlockedText", &vSimpleDoor::doorlockedText);
    t.field("DoorCloseMsg", &vSimpleDoor::DoorCloseMsg);
    t.field("openDoorClip", &vSimpleDoor::openDoorClip);
    t.field("closeDoorClip", &vSimpleDoor::closeDoorClip);
    t.field("LockedDoorClip", &vSimpleDoor::LockedDoorClip);
    t.field("Aud", &vSimpleDoor::Aud);
    t.field("gameController", &vSimpleDoor::gameController);
    t.field("locked", &vSimpleDoor::locked);
    t.field("PlayerOpenDoor", &vSimpleDoor::PlayerOpenDoor);
    t.field("onOpen", &vSimpleDoor::onOpen);
    t.field("onClose", &vSimpleDoor::onClose);

    t.op("OpenOnButton", &vSimpleDoor::OpenOnButton);
    t.op("OpenDoorZombie", &vSimpleDoor::OpenDoorZombie);
    t.op("UnlockDoor", &vSimpleDoor::UnlockDoor);
    t.op("Open", &vSimpleDoor::Open);
    t.op("Close", &vSimpleDoor::Close);
    t.op("SetAutoOpen", &vSimpleDoor::SetAutoOpen);
    t.op("SetAutoClose", &vSimpleDoor::SetAutoClose);
});

constexpr const char* kEnemyTag = "DoorOpenEnemy";
constexpr const char* kDefaultLockedMessage = "Door is locked";
// Side-rule limits in degrees from the door's forward direction: (front, back).
constexpr float kPlayerFront = 90.0f, kPlayerBack = 92.0f;
// Enemies are refused from 60 up to 120 degrees, players only from 90 up to 92: an opener at 100
// counts as behind for a press but as beside for an enemy.
constexpr float kEnemyFront = 60.0f, kEnemyBack = 120.0f;
// A speed factor of 1 swings the leaf this many degrees per second.
constexpr float kDegreesPerSecondPerSpeed = 100.0f;

/// Degrees between two directions, 0 to 180; 0 when either is the zero vector.
float degreesBetween(engine::Vec3 a, engine::Vec3 b) {
    constexpr float kTiny = 1e-12f;
    // These are squared lengths, so a vector shorter than about 1e-6 counts as zero; normalizing a
    // zero vector would divide by zero.
    if (glm::dot(a, a) < kTiny || glm::dot(b, b) < kTiny) {
        return 0.0f;
    }
    return glm::degrees(glm::angle(glm::normalize(a), glm::normalize(b)));
}

}  // namespace

void vSimpleDoor::onStart() {
    engine::GameObject& self = gameObject();
    Aud = self.getComponent<engine::AudioSource>();
    gameController = world().findFirst<GameController>();
    if (!pivot) {
        setEnabled(false);
    }
    navMeshObstacle = self.getComponentInChildren<engine::NavMeshObstacle>(true);
    if (engine::NavMeshObstacle* obstacle = navMeshObstacle.get()) {
        obstacle->setEnabled(false);
        obstacle->carving = true;
    }
    locked = IsDoorLocked;
}

void vSimpleDoor::onUpdate() {
    // Derived afresh from the two flags on each update, so a value set elsewhere lasts only until
    // the next one.
    setObstacle(locked || isOpen);
}

void vSimpleDoor::onDisable() {
    // The engine ends a component's sequences with its object; a disabled component's go on.
    if (!gameObject().activeInHierarchy()) {
        // Without this reset startOpening would still see Opening and return, although the
        // sequence that clears it has ended with the object.
        motion_ = Motion::None;
        ++motionSerial_;
    }
}

void vSimpleDoor::onTriggerStay(engine::Collider& other) {
    const engine::GameObject& body = other.gameObject();
    if (autoOpen && !isOpen && opensFor(body)) {
        // Stored for a later OpenOnButton, which measures nothing itself and uses the last angle
        // written here or by the enemy branch below.
        forwardDotVelocity = angleTo(body);
        if (engine::GameObject* button = OpenButton.get()) {
            button->setActive(true);
        }
        if (GameController* controller = gameController.get()) {
            controller->Door = this;
        }
    }
    if (body.compareTag(kEnemyTag)) {
        // Must precede OpenDoorZombie, whose side rule reads this angle.
        forwardDotVelocity = angleTo(body);
        OpenDoorZombie();
    }
}

void vSimpleDoor::onTriggerExit(engine::Collider& other) {
    const engine::GameObject& body = other.gameObject();
    // Hidden whichever body leaves; an opener still inside gets it back from the next
    // onTriggerStay while autoOpen is set and the door is not open.
    if (engine::GameObject* button = OpenButton.get()) {
        button->setActive(false);
    }
    if (autoClose && isOpen && opensFor(body)) {
        startClosing();
    }
    // Needs neither autoClose nor isOpen, so an enemy's exit can also turn back a door that is
    // still opening.
    if (body.compareTag(kEnemyTag)) {
        startClosing();
    }
}

void vSimpleDoor::OpenOnButton() {
    world().log().info(fmt::format("this is forwarda  velocity{}", forwardDotVelocity));
    if (IsDoorLocked) {
        playOnce(LockedDoorClip);
        if (engine::Text* label = doorlockedText.get()) {
            label->setText(DoorCloseMsg.empty() ? kDefaultLockedMessage : DoorCloseMsg);
        }
        if (ShouldTellLocationOfKey) {
            if (engine::GameObject* keyObject = key.get()) {
                if (auto* marker = keyObject->getComponent<hud::HudMarker>()) {
                    marker->show();
                }
            }
        }
        return;
    }
    // Cleared before the side rule, so a press refused for standing beside the door still ends the
    // lock's hold on the obstacle.
    locked = false;
    if (!chooseSide(kPlayerFront, kPlayerBack) || isOpen) {
        return;
    }
    // Gates onOpen: openings finish without the event until a press has been accepted.
    PlayerOpenDoor = true;
    playOnce(openDoorClip);
    startOpening();
}

void vSimpleDoor::OpenDoorZombie() {
    if (IsDoorLocked || !chooseSide(kEnemyFront, kEnemyBack) || isOpen) {
        return;
    }
    const engine::AudioSource* source = Aud.get();
    // onTriggerStay repeats this call while the enemy stands there, so the check keeps the clip
    // from piling up on itself.
    if (source && !source->isPlaying()) {
        playOnce(openDoorClip);
    }
    startOpening();
}

void vSimpleDoor::UnlockDoor() {
    // Leaves `locked` set; OpenOnButton clears that one.
    IsDoorLocked = false;
}

// Skips both the lock and the side rule: the leaf goes to the side invertAngle last held.
void vSimpleDoor::Open() {
    if (!isOpen) {
        startOpening();
    }
}

void vSimpleDoor::Close() {
    if (isOpen) {
        startClosing();
    }
}

void vSimpleDoor::SetAutoOpen(bool value) {
    autoOpen = value;
}

void vSimpleDoor::SetAutoClose(bool value) {
    autoClose = value;
}

// Reads the last measured angle and, when it accepts, may update invertAngle. With limits 90 and
// 92, 45 is in front, 91 is refused and 92 is behind.
bool vSimpleDoor::chooseSide(float front, float back) {
    const float a = forwardDotVelocity;
    const bool inFront = a < front;
    const bool behind = a >= back;
    if (!inFront && !behind) {
        return false;
    }
    const float swing = currentAngle.y;
    const bool pastInvert = swing <= -angleToInvert || swing >= angleToInvert;
    // Accepts the opener but keeps the side. With angleToInvert 30, a moving leaf at 40 degrees
    // carries on as it was, while one at 20 may change.
    if (isInTransition && pastInvert) {
        return true;
    }
    // With Inverse false, an opener behind sets invertAngle, making the target -angleOfOpen.
    invertAngle = inFront ? Inverse : !Inverse;
    return true;
}

bool vSimpleDoor::opensFor(const engine::GameObject& body) const {
    return std::find(tagsToOpen.begin(), tagsToOpen.end(), body.tag()) != tagsToOpen.end();
}

// The angle is unsigned, so left and right of the door read alike, and a height difference between
// the two positions counts as well.
float vSimpleDoor::angleTo(const engine::GameObject& body) const {
    const engine::Transform& door = transform();
    return degreesBetween(door.forward(), body.transform().position() - door.position());
}

void vSimpleDoor::startOpening() {
    if (motion_ == Motion::Opening) {
        return;  // the running swing follows invertAngle as it stands now
    }
    startSequence(opening());
}

void vSimpleDoor::startClosing() {
    // Not joined to a pending closing: each request waits out its own timeToClose before taking a
    // number.
    startSequence(closing());
}

engine::Sequence vSimpleDoor::opening() {
    const std::uint64_t mine = ++motionSerial_;
    motion_ = Motion::Opening;
    isInTransition = true;
    setObstacle(true);
    // Evaluated on each pass, so a change of invertAngle during the swing moves the target too.
    auto target = [this] { return invertAngle ? -angleOfOpen : angleOfOpen; };
    // Exact comparison works because clamp returns the limit itself once a step would pass it.
    while (currentAngle.y != target()) {
        co_await engine::endOfFrame();
        if (motionSerial_ != mine) {
            co_return;  // a closing took over
        }
        // With speedOpen 2 and a frame of 0.02 s the step is 4 degrees, so 90 degrees take 23
        // frames.
        const float step = speedOpen * kDegreesPerSecondPerSpeed * world().time().deltaTime;
        // A leaf on the other side is brought to 0 by the first step: from 20 with invertAngle
        // set, clamp(16, -90, 0) gives 0. angleOfOpen must not be negative, or the bounds would
        // cross.
        currentAngle.y = invertAngle ? std::clamp(currentAngle.y - step, -angleOfOpen, 0.0f)
                                     : std::clamp(currentAngle.y + step, 0.0f, angleOfOpen);
        applySwing();
    }
    motion_ = Motion::None;
    isInTransition = false;
    // isOpen is still false when the event fires, and Close does nothing until it is set.
    if (PlayerOpenDoor) {
        onOpen.fire();
    }
    isOpen = true;
}

engine::Sequence vSimpleDoor::closing() {
    co_await engine::waitSeconds(timeToClose);
    // Taken after the wait, so a running opening goes on until now and then fails its own number
    // check.
    const std::uint64_t mine = ++motionSerial_;
    motion_ = Motion::Closing;
    isInTransition = true;
    playOnce(closeDoorClip);
    while (currentAngle.y != 0.0f) {
        co_await engine::endOfFrame();
        if (motionSerial_ != mine) {
            co_return;  // a later closing took over
        }
        const float step = speedClose * kDegreesPerSecondPerSpeed * world().time().deltaTime;
        // Goes by the sign of the angle, not invertAngle, which chooseSide may have rewritten
        // since the door opened.
        currentAngle.y = currentAngle.y > 0.0f
                             ? std::clamp(currentAngle.y - step, 0.0f, angleOfOpen)
                             : std::clamp(currentAngle.y + step, -angleOfOpen, 0.0f);
        applySwing();
    }
    motion_ = Motion::None;
    isInTransition = false;
    onClose.fire();
    isOpen = false;
    setObstacle(false);
}

void vSimpleDoor::setObstacle(bool enabled) {
    if (engine::NavMeshObstacle* obstacle = navMeshObstacle.get()) {
        obstacle->setEnabled(enabled);
    }
}

void vSimpleDoor::playOnce(const engine::AudioClip& clip) {
    if (engine::AudioSource* source = Aud.get()) {
        source->playOneShot(clip);
    }
}

void vSimpleDoor::applySwing() {
    if (engine::GameObject* hinge = pivot.get()) {
        // Replaces the pivot's whole local rotation. Its initial rotation is not read here, so any
        // tilt has to be in currentAngle.
        hinge->transform().setLocalRotation(engine::fromEulerDegrees(currentAngle));
    }
}
