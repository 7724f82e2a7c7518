/*
 * Registers the base door and exposes its open-button method as an operation.
 */
#include "plugins/shooter/DoorBase.h"

namespace shooter {

namespace {
const engine::Registration<DoorBase> registration("DoorBase", [](auto& t) {
    t.op("OpenOnButton", &DoorBase::OpenOnButton);
});
}  // namespace

}  // namespace shooter
