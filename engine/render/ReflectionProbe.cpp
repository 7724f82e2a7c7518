/*
 * Registers the probe component and exposes its render call as an operation.
 */
#include "engine/render/ReflectionProbe.h"

namespace engine {

namespace {
const engine::Registration<ReflectionProbe> registration("ReflectionProbe", [](auto& t) {
    t.op("RenderProbe", &ReflectionProbe::renderProbe);
});
}  // namespace

}  // namespace engine
