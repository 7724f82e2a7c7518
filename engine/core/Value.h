#pragma once

#include <string>
#include <variant>

#include "engine/core/Handle.h"

namespace engine {

class GameObject;
using ObjectRef = Ref<GameObject>;

/// The kinds of argument an operation called by name may take.
enum class ArgKind { None, Bool, Int, Float, String, Object };

/// One argument of an operation called by name (a scene event call, a button, an animation event).
using Value = std::variant<std::monostate, bool, int, float, std::string, ObjectRef>;

ArgKind argKindOf(const Value& value);
const char* argKindName(ArgKind kind);

}  // namespace engine
