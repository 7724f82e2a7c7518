/*
 * Looks up and changes a material's named properties by linear search. Numbers and colours live in
 * separate lists, so one name can exist in both without a clash. Reads leave the lists alone,
 * while the setters add what they do not find.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

namespace {
// Gives the first entry with the name, or end(); with duplicates the later entries are never read
// or changed.
template <class P>
auto findProperty(std::vector<P>& properties, std::string_view name) {
    return std::find_if(properties.begin(), properties.end(),
                        [&](const P& p) { return p.name == name; });
}
template <class P>
auto findProperty(const std::vector<P>& properties, std::string_view name) {
    return std::find_if(properties.begin(), properties.end(),
                        [&](const P& p) { return p.name == name; });
}
}  // namespace

bool Material::hasFloat(std::string_view property) const {
    return findProperty(floats, property) != floats.end();
}

bool Material::hasColor(std::string_view property) const {
    return findProperty(colors, property) != colors.end();
}

float Material::getFloat(std::string_view property, float fallback) const {
    auto it = findProperty(floats, property);
    return it == floats.end() ? fallback : it->value;
}

Color Material::getColor(std::string_view property, Color fallback) const {
    auto it = findProperty(colors, property);
    return it == colors.end() ? fallback : it->value;
}

void Material::setFloat(std::string_view property, float value) {
    auto it = findProperty(floats, property);
    if (it == floats.end()) {
        // Appending may reallocate the list, so pointers and iterators into floats do not survive
        // a set that adds a property.
        floats.push_back({std::string(property), value});
    } else {
        it->value = value;
    }
}

void Material::setColor(std::string_view property, Color value) {
    auto it = findProperty(colors, property);
    if (it == colors.end()) {
        colors.push_back({std::string(property), value});
    } else {
        it->value = value;
    }
}

}  // namespace engine
