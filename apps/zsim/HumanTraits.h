#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace zsim {

/// How good a player the autopilot plays: `--skill novice|average|expert`. Without one the
/// autopilot plays as it always has, with no human traits at all.
enum class Skill { Novice, Average, Expert };

std::optional<Skill> parseSkill(std::string_view text);
std::string_view skillName(Skill skill);

/// A human player's traits, drawn for one run from its seed and skill, so that a batch plays a
/// population of players: each seed is another person of that skill.
///
/// - reaction time: a target that comes into sight is fired at only after this long;
/// - aim error: each aim is off by an angle drawn anew every fraction of a second, up to this;
/// - route choice: how far the player strays from the shortest way (a slow swerve, in degrees);
/// - hesitation: how often a player stops for a moment to look around, and for how long.
///
/// The traits draw their own numbers from a generator of their own, seeded from the run's
/// seed, so the game's generator sees the same calls as without them and a run still repeats
/// exactly from its seed and inputs.
class HumanTraits {
  public:
    HumanTraits(Skill skill, std::uint64_t seed);

    Skill skill() const { return skill_; }
    double reactionSeconds() const { return reactionSeconds_; }
    float aimErrorDegrees() const { return aimErrorDegrees_; }
    float swerveDegrees() const { return swerveDegrees_; }
    double hesitationsPerMinute() const { return hesitationsPerMinute_; }

    /// Whether the player has had time to react to a target at `target`, first seen now or
    /// earlier (a target that moves on by more than a couple of metres counts as a new one).
    bool reacted(engine::Vec3 target, double now);
    /// No target in sight: the next one is a fresh sight.
    void lostSight() { sightedAt_.reset(); }
    /// `aim` (unit, on the flat) turned by the player's current aim error.
    engine::Vec3 aim(engine::Vec3 aim, double now);
    /// `direction` (unit, on the flat) turned by the player's current swerve.
    engine::Vec3 steer(engine::Vec3 direction, double now);
    /// Whether the player stands still this frame, looking around.
    bool hesitating(double now);

  private:
    static engine::Vec3 turned(engine::Vec3 v, float degrees);

    Skill skill_;
    engine::Random random_;
    double reactionSeconds_ = 0.0;
    float aimErrorDegrees_ = 0.0f;
    float swerveDegrees_ = 0.0f;
    double hesitationsPerMinute_ = 0.0;
    double hesitationSeconds_ = 0.0;

    std::optional<double> sightedAt_;
    engine::Vec3 sighted_{0.0f};
    double aimDrawnAt_ = -1.0;
    float aimOff_ = 0.0f;
    double swerveDrawnAt_ = -1.0;
    float swerve_ = 0.0f;
    double nextLookAt_ = -1.0;
    double hesitateUntil_ = -1.0;
};

}  // namespace zsim
