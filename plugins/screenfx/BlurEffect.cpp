/*
 * Registers the blur component with its radius as a scene field.
 */
#include "plugins/screenfx/BlurEffect.h"

namespace screenfx {

namespace {
const engine::Registration<BlurEffect> registration("BlurEffect", [](auto& t) {
    t.field("radius", &BlurEffect::radius);
});
}  // namespace

}  // namespace screenfx
