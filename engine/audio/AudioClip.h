#pragma once

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SharedText.h"

namespace engine {

/// A sound: a name and a length. Nothing is decoded or heard; a source playing a clip counts its
/// length down. A clip with an empty name is none. Scene members: "name" (a string; the copies of
/// a template's clip share the one text), "length" (seconds).
struct AudioClip {
    SharedText name;
    float lengthSeconds = 0.0f;

    bool isNone() const { return name.view().empty(); }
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
