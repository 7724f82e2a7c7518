#pragma once

#include <ostream>

namespace zsim {

/// Writes the level designer's reference, in Markdown, straight from the component registry:
/// every registered component type with its fields (type and default value, read from a freshly
/// made component) and its operations (argument type). docs/components.md is this text.
void writeComponentReference(std::ostream& out);

}  // namespace zsim
