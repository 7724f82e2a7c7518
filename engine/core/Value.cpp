/*
 * Finds the kind of argument a Value holds and names it for log messages.
 */
#include "engine/core/Value.h"

namespace engine {

ArgKind argKindOf(const Value& value) {
    // ArgKind must list its kinds in the variant's order: a float has index 3, as ArgKind::Float
    // does.
    return static_cast<ArgKind>(value.index());
}

const char* argKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Bool:
            return "bool";
        case ArgKind::Int:
            return "int";
        case ArgKind::Float:
            return "float";
        case ArgKind::String:
            return "string";
        case ArgKind::Object:
            return "object";
    }
    return "?";
}

}  // namespace engine
