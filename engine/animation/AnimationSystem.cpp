/*
 * Keeps the list of animators to advance and walks it once after each update. An animator stores
 * its own position in the list, so leaving costs one write of null, and the gaps are closed at the
 * start of the next walk.
 */
#include "engine/animation/AnimationSystem.h"

#include <cassert>

#include "engine/animation/Animator.h"

namespace engine {

AnimationSystem::AnimationSystem(World& /*world*/) {}

void AnimationSystem::afterUpdate(float deltaSeconds) {
    if (holes_ > 0) {
        compact();
    }
    // Each advance reads one animator spread over the heap: ask for the ones a few places
    // ahead first, so that their reads overlap.
    constexpr std::size_t kAhead = 8;
    // Operations fired by an advance may enable animators, which append to the list. The fixed
    // count leaves those for the next frame, and indexing survives a reallocation.
    const std::size_t count = animators_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            if (const Animator* ahead = animators_[i + kAhead]) {
                ahead->prefetchAdvance();
            }
        }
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
            // Of A, null, C, the last moves from 2 to 1, so its stored index must follow.
            animator->systemIndex_ = static_cast<std::uint32_t>(kept);
            animators_[kept++] = animator;
        }
    }
    animators_.resize(kept);
    holes_ = 0;
}

}  // namespace engine
