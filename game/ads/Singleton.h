#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/ResourceStore.h"
#include "game/ads/PrefabAttribute.h"
#include "game/ads/RunStatics.h"

/// The single-instance base of a component class T (`class AdsManager : public
/// Singleton<AdsManager>`). The kept instance and the two flags are held once per T; `Persistent`
/// is set per object in the scene.
///
/// `Instance` returns the kept component, running `CreateInstance` first while `Instantiated` is
/// false. `CreateInstance` keeps the first live T (objects in creation order, then components in
/// order; inactive objects count, templates do not), activating its object and destroying the
/// objects of the others with a warning; with none live it makes an object from the template
/// that `PrefabOf<T>` names, or else a new empty object named after the class, and gives it a T.
/// Once any T has been destroyed, `Destroyed` stays true and `CreateInstance` returns at once, so
/// `Instance` serves the kept instance as it is, null once that one is gone too. A missing
/// template is an exception (see CreateInstance), which leaves both flags as they were.
///
/// The creation step of each T: with a live kept instance, a persistent T's object is kept across
/// scene changes, and a T that is not the kept one destroys its object. Without one, a
/// persistent T runs `CreateInstance` and keeps its object across scene changes.
///
/// A removed duplicate's object goes at the end of the frame, and a scene loaded at the end of a
/// frame would otherwise give it one more frame in play: its components are switched off at
/// once, so none of them starts or steps (a second `menu_ads` would show the menu advert again,
/// a second `AdsManager` would drop the requests raised in that frame). Their destruction steps
/// still run. When the duplicate shares the kept one's object, only the component goes.
///
/// The engine has no world of its own to look in, so the static operations take the world. The
/// statics belong to one run: they are reset when the world that set them ends, and when a run
/// of the headless player starts (RunStatics).
template <class T>
class Singleton : public engine::Component {
  public:
    /// Whether this component's object survives scene changes; scene configuration.
    bool Persistent = false;

    /// The kept instance, made or found first while `Instantiated` is false; may be null.
    static T* Instance(engine::World& world) {
        if (!instantiated_) {
            CreateInstance(world);
        }
        return _instance.get();
    }
    static void CreateInstance(engine::World& world);
    static bool Instantiated() { return instantiated_; }
    static bool Destroyed() { return destroyed_; }

    void onCreate() override;
    void onDestroy() override {
        destroyed_ = true;
        instantiated_ = false;
    }
    /// Does nothing: reading a class's singleton through a call.
    void Touch() {}

  protected:
    static inline engine::Ref<T> _instance;

  private:
    static const std::string& typeName() { return engine::componentType<T>().name; }
    static void bindRun(engine::World& world) {
        world.service<RunStatics>().resetAtEnd([] {
            _instance.reset();
            instantiated_ = false;
            destroyed_ = false;
        });
    }
    static std::vector<T*> liveComponents(engine::World& world);
    static void removeDuplicate(T& duplicate, const T& kept);

    static inline bool instantiated_ = false;
    static inline bool destroyed_ = false;
    bool removing_ = false;
};

// ---------------------------------------------------------------------------------------------

template <class T>
std::vector<T*> Singleton<T>::liveComponents(engine::World& world) {
    std::vector<T*> found;
    for (const auto& object : world.objects()) {
        if (!object || object->isTemplate()) {
            continue;
        }
        for (T* c : object->template getComponents<T>()) {
            if (!c->removing_) {
                found.push_back(c);
            }
        }
    }
    return found;
}

template <class T>
void Singleton<T>::removeDuplicate(T& duplicate, const T& kept) {
    engine::GameObject& object = duplicate.gameObject();
    engine::World& world = duplicate.world();
    if (&object == &kept.gameObject()) {
        duplicate.removing_ = true;
        duplicate.setEnabled(false);
        world.destroy(duplicate);
        return;
    }
    for (T* c : object.template getComponents<T>()) {
        c->removing_ = true;
    }
    world.destroy(object);
    // Switching off a component not created yet creates it, which may add components.
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        object.components()[i]->setEnabled(false);
    }
}

template <class T>
void Singleton<T>::CreateInstance(engine::World& world) {
    if (destroyed_) {
        return;
    }
    bindRun(world);
    const std::vector<T*> found = liveComponents(world);
    if (!found.empty()) {
        if (found.size() > 1) {
            world.log().warning("There is more than one instance of Singleton of type \"" +
                                typeName() + "\". Keeping the first one. Destroying the others.");
            for (std::size_t i = 1; i < found.size(); ++i) {
                removeDuplicate(*found[i], *found.front());
            }
        }
        _instance = found.front();
        found.front()->gameObject().setActive(true);
    } else {
        engine::GameObject* object = nullptr;
        std::string name = typeName();
        std::string_view prefab;
        if constexpr (HasPrefab<T>) {
            prefab = PrefabOf<T>::value.Name;
        }
        if (!prefab.empty()) {
            if (const engine::GameObject* source =
                    world.service<engine::ResourceStore>().load(prefab)) {
                object = &engine::instantiate(*source);
            }
            if (!object) {
                throw std::runtime_error("Could not find Prefab \"" + std::string(prefab) +
                                         "\" on Resources for Singleton of type \"" + typeName() +
                                         "\".");
            }
            name = prefab;
        } else {
            object = &world.createObject(name);
        }
        object->setName(name);
        if (!_instance.get()) {
            T* component = object->template getComponent<T>();
            _instance = component ? component : &object->template addComponent<T>();
        }
    }
    instantiated_ = true;
    destroyed_ = false;
}

template <class T>
void Singleton<T>::onCreate() {
    bindRun(world());
    T& self = static_cast<T&>(*this);
    if (T* kept = _instance.get()) {
        if (Persistent) {
            gameObject().keepAcrossSceneChanges();
        }
        if (kept != &self) {
            removeDuplicate(self, *kept);
        }
    } else if (Persistent) {
        CreateInstance(world());
        gameObject().keepAcrossSceneChanges();
    }
}
