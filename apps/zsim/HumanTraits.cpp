/*
 * Gives the autopilot human flaws: late reactions, imprecise aim, a wandering course and pauses.
 * The constructor draws one player's fixed traits from the ranges of its skill, and the per-frame
 * methods then apply them against the time passed in. They share one random generator, so the
 * order and number of calls decide the numbers that each gets, and a run repeats only if its calls
 * do.
 */
#include "apps/zsim/HumanTraits.h"

#include <array>
#include <cmath>

namespace zsim {

namespace {

// What a player of each skill is like: ranges the traits are drawn from.
struct Range {
    double low, high;
};
struct SkillProfile {
    std::string_view name;
    Range reactionSeconds, aimErrorDegrees, swerveDegrees, hesitationsPerMinute, hesitationSeconds;
};
// The order must match the Skill enum: profile uses the enum value as an index, and parseSkill
// turns an index back into a skill.
constexpr std::array kProfiles{
    SkillProfile{"novice", {1.0, 1.8}, {35.0, 55.0}, {35.0, 60.0}, {12.0, 20.0}, {1.5, 3.0}},
    SkillProfile{"average", {0.35, 0.6}, {8.0, 15.0}, {8.0, 18.0}, {2.0, 5.0}, {0.5, 1.2}},
    SkillProfile{"expert", {0.12, 0.22}, {1.0, 3.0}, {0.0, 4.0}, {0.0, 0.5}, {0.2, 0.4}},
};
// A target that moves on further than this between looks is a new sight.
constexpr float kSameTargetMetres = 2.5f;
// The aim error and the swerve change this often.
constexpr double kAimRedrawSeconds = 0.3;
constexpr double kSwerveRedrawSeconds = 2.0;
// Keeps the traits' numbers apart from the game's, which use the seed itself.
constexpr std::uint64_t kTraitStream = 0x9E3779B97F4A7C15ull;

const SkillProfile& profile(Skill skill) {
    return kProfiles[static_cast<std::size_t>(skill)];
}

}  // namespace

std::optional<Skill> parseSkill(std::string_view text) {
    for (std::size_t i = 0; i < kProfiles.size(); ++i) {
        if (kProfiles[i].name == text) {
            return static_cast<Skill>(i);
        }
    }
    return std::nullopt;
}

std::string_view skillName(Skill skill) {
    return profile(skill).name;
}

HumanTraits::HumanTraits(Skill skill, std::uint64_t seed)
    : skill_(skill), random_(seed ^ kTraitStream) {
    const SkillProfile& p = profile(skill);
    auto draw = [this](Range r) {
        return r.low + (r.high - r.low) * static_cast<double>(random_.value());
    };
    // These draws run in a fixed order; moving or inserting one gives the same seed a different
    // player.
    reactionSeconds_ = draw(p.reactionSeconds);
    aimErrorDegrees_ = static_cast<float>(draw(p.aimErrorDegrees));
    swerveDegrees_ = static_cast<float>(draw(p.swerveDegrees));
    hesitationsPerMinute_ = draw(p.hesitationsPerMinute);
    hesitationSeconds_ = draw(p.hesitationSeconds);
}

engine::Vec3 HumanTraits::turned(engine::Vec3 v, float degrees) {
    // Rotates about the vertical axis and leaves y alone: 90 degrees turns +X into +Z.
    const float a = glm::radians(degrees);
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

bool HumanTraits::reacted(engine::Vec3 target, double now) {
    // The distance is measured from the position at the last call, not the first, so a target
    // moving in small steps keeps its running clock.
    if (!sightedAt_ || glm::length(target - sighted_) > kSameTargetMetres) {
        sightedAt_ = now;
    }
    sighted_ = target;
    return now - *sightedAt_ >= reactionSeconds_;
}

engine::Vec3 HumanTraits::aim(engine::Vec3 aim, double now) {
    if (now - aimDrawnAt_ >= kAimRedrawSeconds) {
        aimDrawnAt_ = now;
        aimOff_ = random_.range(-aimErrorDegrees_, aimErrorDegrees_);
    }
    return turned(aim, aimOff_);
}

engine::Vec3 HumanTraits::steer(engine::Vec3 direction, double now) {
    // The last draw starts out at -1, so the direction stays unturned until `now` reaches 1
    // second.
    if (now - swerveDrawnAt_ >= kSwerveRedrawSeconds) {
        swerveDrawnAt_ = now;
        swerve_ = random_.range(-swerveDegrees_, swerveDegrees_);
    }
    return turned(direction, swerve_);
}

bool HumanTraits::hesitating(double now) {
    if (now < hesitateUntil_) {
        return true;
    }
    if (hesitationsPerMinute_ <= 0.0) {
        return false;
    }
    if (nextLookAt_ < 0.0 || now >= nextLookAt_) {
        // The first call only sets the time of the next look, so no run opens with a pause. At 4 a
        // minute the mean gap is 15 s, and the draw lies between 0 and 30 s.
        const bool first = nextLookAt_ < 0.0;
        // Looks come at random, hesitationsPerMinute of them a minute on average.
        const double gap = 60.0 / hesitationsPerMinute_ * 2.0 * random_.value();
        nextLookAt_ = now + gap;
        if (!first) {
            hesitateUntil_ = now + hesitationSeconds_;
            return true;
        }
    }
    return false;
}

}  // namespace zsim
