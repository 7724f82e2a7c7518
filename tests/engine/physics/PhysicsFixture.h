/*
 * Sets up small physics scenes for tests and records the trigger steps they cause. The rig owns a
 * test world and a journal; its helpers create objects, add colliders and bodies to them, and
 * advance time in frames of one physics step. A probe added through the rig writes into that
 * shared journal, so a test builds a scene, steps it, then reads the journal or queries the
 * physics world. The journal has to outlive the world that writes to it.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/TestWorld.h"

namespace test {

/// Records the trigger steps it receives as "label:enter:other" into a shared journal.
class TriggerProbe : public engine::Component {
  public:
    // Not owned; while it is null the probe records nothing.
    std::vector<std::string>* journal = nullptr;
    std::string label = "probe";
    // Wins over deactivateOnEnter when both are set, because the throw leaves the handler first.
    // The journal line is already written by then.
    bool throwOnEnter = false;
    /// Deactivates this object from its first enter step (a pickup being collected).
    bool deactivateOnEnter = false;

    void note(const char* step, engine::Collider& other) {
        if (journal) {
            journal->push_back(label + ":" + step + ":" + other.gameObject().name());
        }
    }
    void onTriggerEnter(engine::Collider& other) override {
        note("enter", other);
        if (throwOnEnter) {
            throw std::runtime_error("probe failure");
        }
        if (deactivateOnEnter) {
            gameObject().setActive(false);
        }
    }
    void onTriggerStay(engine::Collider& other) override { note("stay", other); }
    void onTriggerExit(engine::Collider& other) override { note("exit", other); }
};

/// A world with helpers to place colliders and bodies, stepped one physics step per frame.
class PhysicsRig {
  public:
    using Journal = std::vector<std::string>;

    engine::World& world() { return w.world; }
    engine::PhysicsWorld& physics() { return w.world.service<engine::PhysicsWorld>(); }

    /// One frame holding exactly one physics step of 0.02 s.
    void step(int count = 1) { w.frames(count, 0.02f); }

    // The position is in world space, also under a parent: a head placed at (0, 1, 5) below a
    // player at (0, 0, 5) ends up at y = 1, not at z = 10.
    engine::GameObject& object(const std::string& name, engine::Vec3 position,
                               engine::GameObject* parent = nullptr) {
        engine::GameObject& o = w.object(name, parent);
        o.transform().setPosition(position);
        return o;
    }

    engine::BoxCollider& box(engine::GameObject& o, engine::Vec3 size = engine::Vec3(1.0f),
                             bool trigger = false) {
        // The scope stays open until the helper returns, so size and trigger flag are set before
        // it closes. The other collider and body helpers rely on the same order.
        engine::World::BuildScope scope(w.world);
        auto& c = o.addComponent<engine::BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return c;
    }
    engine::SphereCollider& sphere(engine::GameObject& o, float radius = 0.5f,
                                   bool trigger = false) {
        engine::World::BuildScope scope(w.world);
        auto& c = o.addComponent<engine::SphereCollider>();
        c.radius = radius;
        c.isTrigger = trigger;
        return c;
    }
    engine::CapsuleCollider& capsule(engine::GameObject& o, float radius, float height) {
        engine::World::BuildScope scope(w.world);
        auto& c = o.addComponent<engine::CapsuleCollider>();
        c.radius = radius;
        c.height = height;
        return c;
    }
    engine::RigidBody& body(engine::GameObject& o, float mass = 1.0f, bool kinematic = false,
                            bool gravity = true) {
        engine::World::BuildScope scope(w.world);
        auto& b = o.addComponent<engine::RigidBody>();
        b.mass = mass;
        b.isKinematic = kinematic;
        b.useGravity = gravity;
        return b;
    }
    TriggerProbe& probe(engine::GameObject& o, const std::string& label) {
        auto& p = o.addComponent<TriggerProbe>();
        p.journal = &journal;
        p.label = label;
        return p;
    }

    // Declared before the world: the world's teardown still writes trigger exits into it.
    Journal journal;
    TestWorld w;
};

// GoogleTest builds a new fixture for each test, so world and journal start fresh. Tests that need
// several worlds create a PhysicsRig per case instead.
class PhysicsFixture : public ::testing::Test, public PhysicsRig {};

}  // namespace test
