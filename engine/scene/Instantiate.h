#pragma once

#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

/// Copies `source` and its children: name, tag, layer, active flags, local transforms and every
/// component with its enabled flag and its registered fields (fields a type does not register
/// start at their defaults; listeners added in code to scene events are not copied). Handles that
/// point into the source tree (objects, components, inside lists and scene event calls) are
/// remapped to the copies; handles to anything outside are kept.
///
/// The copy goes under `parent` (nullptr: the root of the current scene; it then belongs to the
/// parent's scene), keeps the source's local transform there, and is then moved to the world
/// `position` and `rotation` when given. It is active as the source's own flags say and is never
/// a template, so copying a template brings it into play. The copies' creation steps run before
/// this returns, with every field in place. Returns the copy of `source`.
GameObject& instantiate(const GameObject& source, std::optional<Vec3> position = {},
                        std::optional<Quat> rotation = {}, GameObject* parent = nullptr);

}  // namespace engine
