#include "engine/animation/AnimationSystem.h"

#include <cassert>

#include "engine/animation/Animator.h"

namespace engine {

AnimationSystem::AnimationSystem(World& /*world*/) {}

void AnimationSystem::afterUpdate(float deltaSeconds) {
    if (holes_ > 0) {
        compact();
    }
    const std::size_t count = animators_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (Animator* animator = animators_[i]) {
            animator->advance(deltaSeconds);
        }
    }
}

void AnimationSystem::add(Animator& animator) {
    animator.systemIndex_ = static_cast<std::uint32_t>(animators_.size());
    animators_.push_back(&animator);
}

void AnimationSystem::remove(Animator& animator) {
    const std::uint32_t index = animator.systemIndex_;
    assert(index < animators_.size() && animators_[index] == &animator);
    animators_[index] = nullptr;
    ++holes_;
}

std::size_t AnimationSystem::count() const {
    return animators_.size() - holes_;
}

void AnimationSystem::compact() {
    std::size_t kept = 0;
    for (Animator* animator : animators_) {
        if (animator) {
            animator->systemIndex_ = static_cast<std::uint32_t>(kept);
            animators_[kept++] = animator;
        }
    }
    animators_.resize(kept);
    holes_ = 0;
}

}  // namespace engine
