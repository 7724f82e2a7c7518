/*
 * Keeps two lists of collider pairs, last step's and this step's, and merges them by key into a
 * queue of events. A step runs as beginStep, addOverlap for each overlap, then endStep;
 * colliderLeft may also come from inside a trigger callback. Both endStep and colliderLeft update
 * pairs_ before deliverQueue runs, because it looks pairs up there again before it delivers an
 * enter or stay.
 */
#include "engine/physics/TriggerTracker.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace engine::detail {

std::uint64_t TriggerTracker::keyOf(const Collider& a, const Collider& b) {
    const std::uint64_t x = a.slotId().index;
    const std::uint64_t y = b.slotId().index;
    // The smaller slot index takes the high half, so argument order does not matter: slots 7 and 3
    // give (3 << 32) | 7 either way.
    return x < y ? (x << 32) | y : (y << 32) | x;
}

void TriggerTracker::beginStep() {
    found_.clear();
}

void TriggerTracker::addOverlap(Collider& a, Collider& b) {
    // Same order as in the key, so a pair reported as (a, b) and as (b, a) yields equal entries
    // and either may be dropped as a duplicate.
    const bool ordered = a.slotId().index < b.slotId().index;
    found_.push_back(
        {keyOf(a, b), Ref<Collider>(ordered ? &a : &b), Ref<Collider>(ordered ? &b : &a)});
}

bool TriggerTracker::tracked(std::uint64_t key) const {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                               [](const Pair& p, std::uint64_t k) { return p.key < k; });
    return it != pairs_.end() && it->key == key;
}

void TriggerTracker::endStep() {
    auto byKey = [](const Pair& x, const Pair& y) { return x.key < y.key; };
    std::sort(found_.begin(), found_.end(), byKey);
    found_.erase(std::unique(found_.begin(), found_.end(),
                             [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                 found_.end());
    // Merge the sorted lists: in both → stay, only now → enter, only before → exit.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pairs_.size() || j < found_.size()) {
        // Old keys {1, 4} and new keys {4, 9} give exit 1, stay 4, enter 9. The end tests come
        // first so that neither list is read past its end.
        if (j == found_.size() || (i < pairs_.size() && pairs_[i].key < found_[j].key)) {
            queue_.push_back({Kind::Exit, pairs_[i].key, pairs_[i].a, pairs_[i].b});
            ++i;
        } else if (i == pairs_.size() || found_[j].key < pairs_[i].key) {
            queue_.push_back({Kind::Enter, found_[j].key, found_[j].a, found_[j].b});
            ++j;
        } else {
            queue_.push_back({Kind::Stay, found_[j].key, found_[j].a, found_[j].b});
            ++i;
            ++j;
        }
    }
    // Must precede delivery: tracked() searches pairs_, and against the old list every enter would
    // be skipped.
    pairs_.swap(found_);
    found_.clear();
    deliverQueue();
}

void TriggerTracker::colliderLeft(Collider& collider) {
    const std::uint32_t index = collider.slotId().index;
    auto involves = [&](const Pair& p) {
        return (p.key >> 32) == index || (p.key & 0xFFFFFFFFu) == index;
    };
    for (const Pair& p : pairs_) {
        if (involves(p)) {
            queue_.push_back({Kind::Exit, p.key, p.a, p.b});
        }
    }
    // Enter and stay events still queued for these pairs are now skipped, while the exits queued
    // above pass without a lookup.
    std::erase_if(pairs_, involves);
    deliverQueue();
}

void TriggerTracker::deliverQueue() {
    if (delivering_) {
        return;  // the loop below picks the new events up
    }
    delivering_ = true;
    // Index loop: trigger steps may queue more events.
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        // A copy, because a callback may grow queue_ and move its elements.
        const Event event = queue_[i];
        Collider* a = event.a.get();
        Collider* b = event.b.get();
        if (!a || !b) {
            continue;
        }
        // An earlier step in this batch may have ended the overlap (a collider left the world).
        // Once begun, an event reaches both sides, so that each exit follows an enter.
        if (event.kind != Kind::Exit && !tracked(event.key)) {
            continue;
        }
        deliverTo(event.kind, *a, event.b);
        // Both sides are resolved again, since the first delivery may have destroyed either one.
        if (Collider* second = event.b.get(); second && event.a.get()) {
            deliverTo(event.kind, *second, event.a);
        }
    }
    queue_.clear();
    delivering_ = false;
}

void TriggerTracker::deliverTo(Kind kind, Collider& self, const Ref<Collider>& other) {
    // Collected before any callback runs, as callbacks may change the component lists being
    // walked.
    std::vector<Ref<Component>> recipients;
    auto gather = [&](const GameObject& object) {
        for (const auto& component : object.components()) {
            if (component->type().steps.triggers) {
                recipients.emplace_back(component.get());
            }
        }
    };
    gather(self.gameObject());
    // A body on another object hears the event too; the comparison prevents delivering twice when
    // it shares the collider's object.
    if (RigidBody* body = self.attachedRigidBody();
        body && &body->gameObject() != &self.gameObject()) {
        gather(body->gameObject());
    }
    // Indexed by Kind, so the order must match the enum.
    static constexpr const char* kStepNames[] = {"trigger enter step", "trigger stay step",
                                                 "trigger exit step"};
    const char* stepName = kStepNames[static_cast<int>(kind)];
    for (const Ref<Component>& ref : recipients) {
        Component* component = ref.get();
        Collider* otherCollider = other.get();
        if (!otherCollider) {
            return;
        }
        // While an object is being deactivated its components are switched off one by one; the
        // object's own flag tells at once, whatever their order.
        if (!component || !component->isActiveAndEnabled() ||
            !component->gameObject().activeInHierarchy()) {
            continue;
        }
        world_.guarded(*component, stepName, [&] {
            switch (kind) {
                case Kind::Enter:
                    component->onTriggerEnter(*otherCollider);
                    break;
                case Kind::Stay:
                    component->onTriggerStay(*otherCollider);
                    break;
                case Kind::Exit:
                    component->onTriggerExit(*otherCollider);
                    break;
            }
        });
    }
}

}  // namespace engine::detail
