/*
 * Gives the captain its squad in a single call at creation, and registers the two fields by name.
 */
#include "game/scripting/SquadMemberSetter.h"

namespace {
const engine::Registration<SquadMemberSetter> registration("SquadMemberSetter", [](auto& t) {
    t.field("captain", &SquadMemberSetter::captain);
    t.field("squadMembers", &SquadMemberSetter::squadMembers);
});
}  // namespace

void SquadMemberSetter::onCreate() {
    engine::required(captain, "captain").setSquad(squadMembers);
}
