/*
 * Draws a random index into a list of spots and takes over that spot's position and rotation. The
 * start and the button press share moveTo for the copying. tempNum is written only after the move,
 * so the next press compares its draw with the spot the object was really put on.
 */
#include "game/scripting/ChangePositionOnStart.h"

#include "engine/core/World.h"

namespace {
const engine::Registration<ChangePositionOnStart> registration(
    "ChangePositionOnStart", [](auto& t) {
        t.field("Positions", &ChangePositionOnStart::Positions);
        t.field("posNum", &ChangePositionOnStart::posNum);
        t.op("ChangePosOnButtonPress", &ChangePositionOnStart::ChangePosOnButtonPress);
    });
}  // namespace

void ChangePositionOnStart::onStart() {
    const int count = static_cast<int>(Positions.size());
    if (count == 0) {
        return;
    }
    posNum = world().random().range(count);
    moveTo(posNum);
    tempNum = posNum;
}

void ChangePositionOnStart::ChangePosOnButtonPress() {
    const int count = static_cast<int>(Positions.size());
    // With one spot the loop below could only draw tempNum again and would never end.
    if (count < 2) {
        return;
    }
    int drawn = world().random().range(count);
    // Redraws until the index differs: with 3 spots and tempNum 1, a 1 is thrown away and 0 or 2
    // is kept.
    while (drawn == tempNum) {
        drawn = world().random().range(count);
    }
    posNum = drawn;
    moveTo(posNum);
    tempNum = posNum;
}

void ChangePositionOnStart::moveTo(int index) {
    const engine::GameObject& spot =
        engine::required(Positions[static_cast<std::size_t>(index)], "a spot of Positions");
    transform().setPosition(spot.transform().position());
    transform().setRotation(spot.transform().rotation());
}
