#pragma once

namespace engine {

class GameObject;

/// Implemented by components that react when their object is pressed: a finger or pointer that
/// lands on one of the object's colliders, or code that sends the notification itself (a touch
/// relay, a test). Components take part by deriving from it beside engine::Component.
class PressReceiver {
  public:
    virtual void onPressed() = 0;

  protected:
    ~PressReceiver() = default;
};

/// Sends the press notification to `object`: every enabled component on it that is a
/// PressReceiver reacts, in component order, each as one guarded step (an exception is logged
/// and the others still react). An object without such components ignores it.
void sendPress(GameObject& object);

}  // namespace engine
