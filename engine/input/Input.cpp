/*
 * Keeps the player's touches, axes and buttons as plain values that setters change and components
 * read. Names map to indices into value arrays that only grow, so an InputId stays good for the
 * life of the object. Button edges are worked out when a button is set, and endOfFrame clears or
 * ages whatever belongs to a single frame. state and restore carry these values across by name,
 * not by index.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
// Returns the index already stored for the name, or records `next` for a new one. Callers pass the
// size of their value array, so an index equal to that size means the name is new and a value must
// be appended at once to keep the two in step.
InputId intern(std::map<std::string, std::uint32_t, std::less<>>& names, std::string_view name,
               std::size_t next) {
    auto it = names.find(name);
    if (it == names.end()) {
        it = names.emplace(std::string(name), static_cast<std::uint32_t>(next)).first;
    }
    return InputId{it->second};
}
}  // namespace

Input::Input(World& /*world*/) {}

const Touch& Input::getTouch(int index) const {
    assert(index >= 0 && index < touchCount() && "getTouch index out of range");
    return touches_[static_cast<std::size_t>(index)];
}

InputId Input::axisId(std::string_view name) {
    const InputId id = intern(axisNames_, name, axes_.size());
    if (id.index == axes_.size()) {
        axes_.push_back(0.0f);
    }
    return id;
}

float Input::getAxis(std::string_view name) const {
    auto it = axisNames_.find(name);
    return it == axisNames_.end() ? 0.0f : axes_[it->second];
}

InputId Input::buttonId(std::string_view name) {
    const InputId id = intern(buttonNames_, name, buttons_.size());
    if (id.index == buttons_.size()) {
        buttons_.emplace_back();
    }
    return id;
}

// Looks up without creating. An unknown name gives the default id, whose index is kNone, and the
// bounds checks in the getters turn that into false.
InputId Input::findButton(std::string_view name) const {
    auto it = buttonNames_.find(name);
    return it == buttonNames_.end() ? InputId{} : InputId{it->second};
}

void Input::setButton(InputId button, bool held) {
    if (button.index >= buttons_.size()) {
        return;
    }
    ButtonState& b = buttons_[button.index];
    // A button already held or tapped this frame is down already, so holding it again makes no
    // second down edge.
    if (held && !b.held && !b.tapped) {
        b.down = true;
    } else if (!held && b.held) {
        b.up = true;
    }
    b.held = held;
}

void Input::pressButton(InputId button) {
    if (button.index >= buttons_.size()) {
        return;
    }
    ButtonState& b = buttons_[button.index];
    if (!b.held && !b.tapped) {
        b.down = true;
    }
    b.tapped = true;
}

bool Input::getButton(InputId button) const {
    if (button.index >= buttons_.size()) {
        return false;
    }
    const ButtonState& b = buttons_[button.index];
    return b.held || b.tapped;
}

bool Input::getButtonDown(InputId button) const {
    return button.index < buttons_.size() && buttons_[button.index].down;
}

bool Input::getButtonUp(InputId button) const {
    return button.index < buttons_.size() && buttons_[button.index].up;
}

InputState Input::state() const {
    InputState state;
    for (const auto& [name, index] : axisNames_) {
        state.axes.emplace_back(name, axes_[index]);
    }
    for (const auto& [name, index] : buttonNames_) {
        const ButtonState& b = buttons_[index];
        state.buttons.push_back({name, b.held, b.tapped, b.down, b.up});
    }
    state.touches = touches_;
    state.screenSize = screenSize_;
    state.pressed = pressed_;
    return state;
}

void Input::restore(const InputState& state) {
    // Clears everything first, so that names known here but absent from `state` fall back to 0 or
    // released. The names and their indices stay.
    std::fill(axes_.begin(), axes_.end(), 0.0f);
    std::fill(buttons_.begin(), buttons_.end(), ButtonState{});
    for (const auto& [name, value] : state.axes) {
        setAxis(axisId(name), value);
    }
    for (const InputState::Button& b : state.buttons) {
        // Writes the flags directly, because going through setButton would derive new edges from
        // the previous state.
        buttons_[buttonId(b.name).index] = ButtonState{b.held, b.tapped, b.down, b.up};
    }
    touches_ = state.touches;
    screenSize_ = state.screenSize;
}

void Input::endOfFrame() {
    pressed_.clear();
    for (ButtonState& b : buttons_) {
        // A tap without a hold comes up one frame late: tapped in frame 5, it reads down and held
        // in 5 and up in 6, and the end of 6 clears the up edge. If the button is also held, the
        // up edge waits for setButton to release it.
        const bool tapEnds = b.tapped && !b.held;
        b.tapped = false;
        b.down = false;
        b.up = tapEnds;
    }
    // Finished touches must go before the loop below, which overwrites the phase that marks them.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
    }
}

}  // namespace engine
