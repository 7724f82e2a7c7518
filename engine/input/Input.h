#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Service.h"

namespace engine {

class World;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen, in screen pixels with (0, 0) at the bottom left.
struct Touch {
    /// Stays the same for one finger from its Began to its Ended or Canceled.
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0.0f};
    /// Pixels moved since the last frame.
    Vec2 deltaPosition{0.0f};
};

/// A named axis or button of Input, resolved once by name.
struct InputId {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t index = kNone;
    bool valid() const { return index != kNone; }
    friend bool operator==(InputId, InputId) = default;
};

/// Everything the player's input holds in one frame, by name: what a recording keeps of a frame
/// and a replay puts back before stepping it.
struct InputState {
    struct Button {
        std::string name;
        bool held = false, tapped = false, down = false, up = false;
        friend bool operator==(const Button&, const Button&) = default;
    };
    /// By name, in name order.
    std::vector<std::pair<std::string, float>> axes;
    std::vector<Button> buttons;
    std::vector<Touch> touches;
    Vec2 screenSize{0.0f};
    /// On-screen buttons the player pressed this frame (ui::pressButton), in order.
    std::vector<std::string> pressed;
};

/// The player's input surface: touches, named axes ("Horizontal", "Vertical", "Mouse X",
/// "Mouse Y", ...) and named buttons ("Fire", ...). There is no device: whoever drives the
/// player (a test, the autopilot) sets them, usually between frames, and components read them.
///
/// Values persist until changed, except what belongs to one frame, which the end of the frame
/// clears: the down and up edges of buttons, and the phases of touches, which age as on a
/// device: a touch that Began or Moved is Stationary (delta 0) in the following frames until
/// set again, and one that Ended or was Canceled is gone from the next frame.
///
/// Axes and buttons exist from their first mention; reading one never set gives 0 or false.
class Input final : public Service {
  public:
    explicit Input(World& world);

    // --- touches -----------------------------------------------------------------------------

    /// Replaces the touches; index i of getTouch is position i of the list.
    void setTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    /// The touch at `index`, which must be below touchCount().
    const Touch& getTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }

    /// Size in pixels of the screen that touches land on (1920 × 1080 unless set).
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 pixels) { screenSize_ = pixels; }

    // --- axes --------------------------------------------------------------------------------

    InputId axisId(std::string_view name);
    float getAxis(InputId axis) const {
        return axis.index < axes_.size() ? axes_[axis.index] : 0.0f;
    }
    float getAxis(std::string_view name) const;
    void setAxis(InputId axis, float value) {
        if (axis.index < axes_.size()) {
            axes_[axis.index] = value;
        }
    }
    void setAxis(std::string_view name, float value) { setAxis(axisId(name), value); }

    // --- buttons -----------------------------------------------------------------------------

    InputId buttonId(std::string_view name);
    /// Holds the button down or lets it go; the change shows as a down or up edge this frame.
    void setButton(InputId button, bool held);
    void setButton(std::string_view name, bool held) { setButton(buttonId(name), held); }
    /// A tap: the button is down this frame (and held for this frame only).
    void pressButton(InputId button);
    void pressButton(std::string_view name) { pressButton(buttonId(name)); }
    /// Held now.
    bool getButton(InputId button) const;
    bool getButton(std::string_view name) const { return getButton(findButton(name)); }
    /// Went down this frame.
    bool getButtonDown(InputId button) const;
    bool getButtonDown(std::string_view name) const { return getButtonDown(findButton(name)); }
    /// Came up this frame (a tap comes up in the frame after it).
    bool getButtonUp(InputId button) const;
    bool getButtonUp(std::string_view name) const { return getButtonUp(findButton(name)); }

    // --- on-screen buttons ------------------------------------------------------------------

    /// Notes that the player pressed the on-screen button `objectName` (ui::pressButton does);
    /// the list lasts until the end of the frame.
    void notePress(std::string_view objectName) { pressed_.emplace_back(objectName); }

    // --- recording ---------------------------------------------------------------------------

    InputState state() const;
    /// Sets every axis, button and touch as `state` has them (its presses are not made again:
    /// whoever replays presses the buttons through ui::pressButton).
    void restore(const InputState& state);

    void endOfFrame() override;

  private:
    struct ButtonState {
        bool held = false;
        bool tapped = false;
        bool down = false;
        bool up = false;
    };

    InputId findButton(std::string_view name) const;

    std::vector<Touch> touches_;
    Vec2 screenSize_{1920.0f, 1080.0f};
    std::map<std::string, std::uint32_t, std::less<>> axisNames_;
    std::vector<float> axes_;
    std::map<std::string, std::uint32_t, std::less<>> buttonNames_;
    std::vector<ButtonState> buttons_;
    std::vector<std::string> pressed_;
};

}  // namespace engine
