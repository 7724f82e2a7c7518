#pragma once

#include <memory>
#include <string>
#include <variant>

#include "engine/core/Handle.h"
#include "engine/core/Sequence.h"

namespace engine {
class AsyncLoad;
class Component;
class Slider;
}  // namespace engine

/// A scene of the build named by build index or by name.
using SceneTarget = std::variant<int, std::string>;

/// The scene change behind a progress bar, shared by the menu and the level controller: waits
/// 1 second of scaled time, starts loading `target` with activation held back and keeps it in
/// `ao`, then every frame mirrors the load's progress on `progressBar` and allows activation once
/// the progress is exactly 0.9; with `logProgress` each frame's progress also goes to the engine
/// log as a plain number, the shortest text that reads back as the same float ("0.045"). It ends
/// when the load is done (or when the scene change ends `owner`). An unknown scene is logged by the
/// scene manager and ends the sequence with nothing changed.
///
/// `pending` is true from the sequence's start (before its one-second wait) until it ends. An
/// owner runs one timed load at a time: its buttons that change scene start nothing while
/// `pending` is set, since two runs would share the one `ao`, and the load that no run watches
/// any more would never be allowed to activate.
///
/// `ao`, `pending` and `progressBar` are fields of `owner`, which outlives the sequence it runs.
engine::Sequence timedSceneLoad(engine::Component& owner, std::shared_ptr<engine::AsyncLoad>& ao,
                                bool& pending, const engine::Ref<engine::Slider>& progressBar,
                                SceneTarget target, bool logProgress);
