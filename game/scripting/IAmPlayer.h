#pragma once

#include "engine/core/Component.h"

/// Marks the player object. It has no fields and no behaviour: code that needs the player takes
/// the first object in the scene that carries it.
class IAmPlayer : public engine::Component {};
