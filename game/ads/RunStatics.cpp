/*
 * Resets the class-wide values in one pass: four named here, then the functions handed in through
 * `resetAtEnd`. The list is never emptied, so a reset handed in once runs at every later pass.
 */
#include "game/ads/RunStatics.h"

#include <algorithm>
#include <vector>

#include "game/enemies/ZombieAI.h"
#include "game/level/GameController.h"
#include "game/scripting/PriorityHudMarker.h"
#include "plugins/shooter/WeaponManager.h"

namespace {

// Process-wide, as the values they reset are.
std::vector<void (*)()>& handedIn() {
    static std::vector<void (*)()> resets;
    return resets;
}

}  // namespace

void RunStatics::resetClassWideValues() {
    GameController::zombieKill = 0;
    ZombieAI::TempCounter = 0.0f;
    PriorityHudMarker::priorityValueStatic = 0;
    shooter::WeaponManager::shoot = false;
    for (void (*reset)() : handedIn()) {
        reset();
    }
}

void RunStatics::resetAtEnd(void (*reset)()) {
    auto& resets = handedIn();
    // `Singleton<T>` hands in the same function at each creation step, so duplicates are expected
    // here.
    if (std::find(resets.begin(), resets.end(), reset) == resets.end()) {
        resets.push_back(reset);
    }
}
