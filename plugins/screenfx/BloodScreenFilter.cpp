/*
 * Registers the blood filter under its scene name, with bloodAmount as a field.
 */
#include "plugins/screenfx/BloodScreenFilter.h"

namespace screenfx {

namespace {
const engine::Registration<BloodScreenFilter> registration("BloodScreenFilter", [](auto& t) {
    t.field("bloodAmount", &BloodScreenFilter::bloodAmount);
});
}  // namespace

}  // namespace screenfx
