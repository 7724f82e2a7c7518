#pragma once

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Value.h"

namespace shooter {

/// What one attack does: its damage value and the framework's other damage settings. Copied by
/// value wherever an attack travels (a bite, a shot, a blast).
struct Damage {
    /// Health taken by the attack.
    int damageValue = 10;
    /// A label of the kind of attack ("bite", "bullet", "explosion"), for the log and reactions.
    std::string damageType = "hit";
    /// Whoever delivered it (may be none).
    engine::ObjectRef sender;
};

}  // namespace shooter

namespace engine {

/// Scenes set a Damage field as {"damageValue": 25, "damageType": "bullet", "sender": {...}}.
template <>
struct FieldTraits<shooter::Damage> {
    static FieldType describe() {
        return structType<shooter::Damage>({{"damageValue", &shooter::Damage::damageValue},
                                            {"damageType", &shooter::Damage::damageType},
                                            {"sender", &shooter::Damage::sender}});
    }
};

}  // namespace engine
