/*
 * Gives tests a component that writes down the lifecycle and frame steps it receives, so their
 * order can be compared with an expected list.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace test {

/// Records every step it receives as "name:step" into a shared journal.
class StepProbe : public engine::Component {
  public:
    // Not owned, and it must outlive the probe, whose destroy step still writes to it. While null,
    // steps go unrecorded.
    std::vector<std::string>* journal = nullptr;
    std::string label = "probe";
    bool throwInUpdate = false;
    int updates = 0;

    void note(const std::string& step) {
        if (journal) {
            journal->push_back(label + ":" + step);
        }
    }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onStart() override { note("start"); }
    void onPhysicsStep() override { note("physics"); }
    void onUpdate() override {
        // Counted and noted before the throw, so a failing update still leaves its trace.
        ++updates;
        note("update");
        if (throwInUpdate) {
            throw std::runtime_error("probe failure");
        }
    }
    void onLateUpdate() override { note("late"); }
    void onDestroy() override { note("destroy"); }

    // Not engine steps: they run when scheduled by name with invoke().
    void Ping() { note("Ping"); }
    void Tick() { note("Tick"); }
};

}  // namespace test
