#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace engine {

/// A material: a name and named number and colour properties ("_DissolveAmount",
/// "_EmissionColor"). A plain value: copying one makes an independent material. Renderers share
/// materials through MaterialLibrary and make their own copies on request (Renderer::materials).
///
/// Scene members: "name", "floats" (a list of {"name", "value"}), "colors" (a list of {"name",
/// "value"}).
class Material {
  public:
    struct FloatProperty {
        std::string name;
        float value = 0.0f;
    };
    struct ColorProperty {
        std::string name;
        Color value;
    };

    std::string name;
    std::vector<FloatProperty> floats;
    std::vector<ColorProperty> colors;

    bool hasFloat(std::string_view property) const;
    bool hasColor(std::string_view property) const;
    /// The property's value, or `fallback` when the material has no such property.
    float getFloat(std::string_view property, float fallback = 0.0f) const;
    Color getColor(std::string_view property, Color fallback = Color{}) const;
    /// Sets a property, adding it when the material does not have it yet.
    void setFloat(std::string_view property, float value);
    void setColor(std::string_view property, Color value);
};

template <>
struct FieldTraits<Material::FloatProperty> {
    static FieldType describe() {
        return structType<Material::FloatProperty>(
            {{"name", &Material::FloatProperty::name}, {"value", &Material::FloatProperty::value}});
    }
};

template <>
struct FieldTraits<Material::ColorProperty> {
    static FieldType describe() {
        return structType<Material::ColorProperty>(
            {{"name", &Material::ColorProperty::name}, {"value", &Material::ColorProperty::value}});
    }
};

template <>
struct FieldTraits<Material> {
    static FieldType describe() {
        return structType<Material>({{"name", &Material::name},
                                     {"floats", &Material::floats},
                                     {"colors", &Material::colors}});
    }
};

}  // namespace engine
