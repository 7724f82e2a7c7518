/*
 * Registers the light component under its scene name, binding its three settings to scene fields.
 */
#include "engine/render/Light.h"

namespace engine {

namespace {
const engine::Registration<Light> registration("Light", [](auto& t) {
    t.field("intensity", &Light::intensity);
    t.field("color", &Light::color);
    t.field("range", &Light::range);
});
}  // namespace

}  // namespace engine
