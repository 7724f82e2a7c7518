#pragma once

#include <string>

#include "engine/core/ComponentRegistry.h"

namespace engine {

/// A sound: a name and a length. Nothing is decoded or heard; a source playing a clip counts its
/// length down. A clip with an empty name is none. Scene members: "name", "length" (seconds).
struct AudioClip {
    std::string name;
    float lengthSeconds = 0.0f;

    bool isNone() const { return name.empty(); }
    friend bool operator==(const AudioClip&, const AudioClip&) = default;
};

template <>
struct FieldTraits<AudioClip> {
    static FieldType describe() {
        return structType<AudioClip>(
            {{"name", &AudioClip::name}, {"length", &AudioClip::lengthSeconds}});
    }
};

}  // namespace engine
