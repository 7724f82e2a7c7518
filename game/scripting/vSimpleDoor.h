#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"
#include "engine/core/SceneEvent.h"
#include "engine/core/Sequence.h"
#include "engine/core/Value.h"
#include "plugins/shooter/DoorBase.h"

namespace engine {
class AudioSource;
class NavMeshObstacle;
class Text;
}  // namespace engine
class GameController;

/// The levels' hinged door: a leaf swinging about `pivot`, a trigger volume on the door's own
/// object, an on-screen open button and an optional lock.
///
/// A body tagged with one of `tagsToOpen` standing in the volume is offered `OpenButton` and
/// makes this door the level controller's `Door`, whose `OpenDoor` calls `OpenOnButton`. A body
/// tagged "DoorOpenEnemy" opens an unlocked door on its own. Either way the door swings away from
/// the opener: openers in front of the door's forward direction swing it to positive angles
/// (negative with `Inverse`), openers behind to negative ones; an opener beside the door is
/// refused without a word. A locked door answers the player with `LockedDoorClip`, its message
/// and, with `ShouldTellLocationOfKey`, the HUD marker of `key`; it ignores enemies.
///
/// The navigation obstacle among the door's descendants is on while the door is locked (until
/// the player first opens it after `UnlockDoor`) or open, so agents plan through a closed
/// unlocked door and open it on arrival.
///
/// The door makes one motion at a time, and the latest one asked for takes over from the one
/// that runs (a closing when it starts to move, `timeToClose` seconds after it was asked for),
/// except that an opening asked for while one runs joins it: the running swing heads for the
/// side the latest opener chose (which the side rule lets change only within `angleToInvert` of
/// closed), so the repeated requests of an enemy standing in the volume do not speed the leaf
/// up. Openings are asked for only while the door is not open, and the door counts as open until
/// a closing has shut it, so an opening takes over only from a closing that began before the
/// door was fully open. A closing swings the leaf back to 0 from the side it is open to.
/// Deactivating the door's object ends the running motion where the leaf stands; the next one
/// asked for starts from there.
class vSimpleDoor : public shooter::DoorBase {
  public:
    engine::ObjectRef pivot;
    engine::ObjectRef OpenButton;
    bool Inverse = false;
    bool autoOpen = true;
    bool autoClose = true;
    /// Degrees of swing of a fully open door.
    float angleOfOpen = 90.0f;
    /// Degrees of swing from closed within which a moving door may change its opening side.
    float angleToInvert = 30.0f;
    /// The swing speeds: degrees per second over 100.
    float speedClose = 2.0f;
    float speedOpen = 2.0f;
    /// Seconds (scaled) between a closing being asked for and the leaf starting to move.
    float timeToClose = 1.0f;
    std::vector<std::string> tagsToOpen{"Player"};
    bool isOpen = false;
    bool isInTransition = false;
    /// The pivot's local rotation angles in degrees; the second one is the swing.
    engine::Vec3 currentAngle{0.0f};
    /// Degrees between the door's forward direction and the direction to the last body measured.
    float forwardDotVelocity = 0.0f;
    bool invertAngle = false;
    engine::Ref<engine::NavMeshObstacle> navMeshObstacle;
    bool IsDoorLocked = false;
    bool ShouldTellLocationOfKey = false;
    engine::ObjectRef key;
    engine::Ref<engine::Text> doorlockedText;
    std::string DoorCloseMsg;
    engine::AudioClip openDoorClip;
    engine::AudioClip closeDoorClip;
    engine::AudioClip LockedDoorClip;
    engine::Ref<engine::AudioSource> Aud;
    engine::Ref<GameController> gameController;
    bool locked = false;
    bool PlayerOpenDoor = false;
    engine::SceneEvent onOpen;
    engine::SceneEvent onClose;

    void onStart() override;
    void onUpdate() override;
    void onDisable() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void OpenOnButton() override;
    void OpenDoorZombie();
    void UnlockDoor();
    void Open();
    void Close();
    void SetAutoOpen(bool value);
    void SetAutoClose(bool value);

  private:
    enum class Motion { None, Opening, Closing };

    /// The side rule with front limit `front` and back limit `back` (degrees): false when the
    /// opener stands beside the door.
    bool chooseSide(float front, float back);
    bool opensFor(const engine::GameObject& body) const;
    float angleTo(const engine::GameObject& body) const;
    void startOpening();
    void startClosing();
    engine::Sequence opening();
    engine::Sequence closing();
    void setObstacle(bool enabled);
    void playOnce(const engine::AudioClip& clip);
    void applySwing();

    Motion motion_ = Motion::None;
    std::uint64_t motionSerial_ = 0;
};
