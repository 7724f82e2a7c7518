// Templates and their copies under untrusted sequences of operations: objects made, re-parented,
// deactivated, marked as templates, copied (also from the steps of the components being copied),
// destroyed at once or later, with destroy steps that add to their dying object. Each copy must
// match its source: the same tree, the same components and fields, and handles into the source
// tree remapped to the copy's; ASan and UBSan check the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/Instantiate.h"

namespace {

// Copies made from the components' own steps stop here, so an input cannot grow without end.
constexpr std::size_t kMaxObjects = 120;

// The component whose copies are checked. Its fields cover plain values, handles to objects and
// components, and a list of handles; its flags make its own steps copy, destroy or add things
// while the world is in the middle of running them.
class CopyProbe : public engine::Component {
  public:
    int value = 0;
    std::string label;
    engine::ObjectRef other;
    engine::Ref<CopyProbe> peer;
    std::vector<engine::ObjectRef> others;
    bool copyOtherEachFrame = false;
    bool destroyOtherWhenDestroyed = false;
    bool addWhenDestroyed = false;
    int copiesMade = 0;  // not a field: a copy starts at 0

    void onUpdate() override {
        // Two limits work together. Each probe copies at most twice, but its copies start counting
        // from 0 again, so it is the object count that ends a chain of copies. The count is read
        // before copying, so a source with several objects can carry the world past kMaxObjects.
        if (copyOtherEachFrame && copiesMade < 2 && world().objects().size() < kMaxObjects) {
            if (engine::GameObject* source = other.get()) {
                ++copiesMade;
                engine::instantiate(*source);
            }
        }
    }
    void onDisable() override {
        // The added probe has every flag at its default of false, so its own steps add nothing
        // more and the chain ends there. Odd values skip this, which leaves probes that add only
        // in onDestroy.
        if (addWhenDestroyed && value % 2 == 0) {
            gameObject().addComponent<CopyProbe>();
        }
    }
    void onDestroy() override {
        if (destroyOtherWhenDestroyed) {
            if (engine::GameObject* target = other.get()) {
                world().destroy(*target);
            }
        }
        if (addWhenDestroyed) {
            // Both a component on the dying object and a new child below it are added here. The
            // first also takes over this probe's handle, but not its flags, so it will not destroy
            // that target itself.
            gameObject().addComponent<CopyProbe>().other = other;
            world().createObject("late child", &gameObject()).addComponent<CopyProbe>();
        }
    }
};
// Whatever is registered here must arrive unchanged in a copy, apart from remapped handles. A new
// field needs a line here and a comparison in checkCopy.
const engine::Registration<CopyProbe> probeRegistration("FuzzCopyProbe", [](auto& t) {
    t.field("value", &CopyProbe::value);
    t.field("label", &CopyProbe::label);
    t.field("other", &CopyProbe::other);
    t.field("peer", &CopyProbe::peer);
    t.field("others", &CopyProbe::others);
    t.field("copyOtherEachFrame", &CopyProbe::copyOtherEachFrame);
    t.field("destroyOtherWhenDestroyed", &CopyProbe::destroyOtherWhenDestroyed);
    t.field("addWhenDestroyed", &CopyProbe::addWhenDestroyed);
});

// Aborts rather than using assert, so the checks also run in builds that define NDEBUG.
void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Leads from each object and component of a source tree to its counterpart in the copy. The
// pointers are raw, so a map is good only while neither tree changes; checkCopy builds and drops
// one per check.
struct CopyMap {
    std::map<const engine::GameObject*, const engine::GameObject*> objects;
    std::map<const engine::Component*, const engine::Component*> components;
};

// Pairs the source tree with the copy's, checking that they have the same shape.
void pair(const engine::GameObject& source, const engine::GameObject& copy, CopyMap& map) {
    require(source.name() == copy.name() && source.tag() == copy.tag() &&
            source.activeSelf() == copy.activeSelf() && !copy.isTemplate());
    map.objects[&source] = &copy;
    const auto& from = source.components();
    const auto& to = copy.components();
    require(from.size() == to.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
        // Types are compared by address, so both components must share one type descriptor, and
        // components must keep their order.
        require(&from[i]->type() == &to[i]->type() && from[i]->enabled() == to[i]->enabled());
        map.components[from[i].get()] = to[i].get();
    }
    const std::vector<engine::GameObject*> sourceChildren = source.children();
    const std::vector<engine::GameObject*> copyChildren = copy.children();
    require(sourceChildren.size() == copyChildren.size());
    for (std::size_t i = 0; i < sourceChildren.size(); ++i) {
        pair(*sourceChildren[i], *copyChildren[i], map);
    }
}

// What a copied handle should point at. If A with child B was copied to A2 with child B2, a handle
// to B must become B2, while a handle to an object outside A stays as it is. A null handle is not
// in the map and so stays null.
template <class T, class Map>
const T* mapped(const T* target, const Map& map) {
    const auto it = map.find(target);
    return it == map.end() ? target : static_cast<const T*>(it->second);
}

void checkCopy(const engine::GameObject& source, const engine::GameObject& copy) {
    CopyMap map;
    // The whole map is needed before any handle is compared, as a handle may point at a part of
    // the tree that is visited later.
    pair(source, copy, map);
    for (const auto& [from, to] : map.components) {
        const auto* a = dynamic_cast<const CopyProbe*>(from);
        const auto* b = dynamic_cast<const CopyProbe*>(to);
        require((a == nullptr) == (b == nullptr));
        if (a == nullptr) {
            continue;
        }
        require(a->value == b->value && a->label == b->label &&
                a->copyOtherEachFrame == b->copyOtherEachFrame &&
                a->destroyOtherWhenDestroyed == b->destroyOtherWhenDestroyed &&
                a->addWhenDestroyed == b->addWhenDestroyed && b->copiesMade == 0);
        require(b->other.get() == mapped(a->other.get(), map.objects));
        // The cast to the base class makes the pointer match the key type of the component map.
        require(b->peer.get() ==
                mapped(static_cast<const engine::Component*>(a->peer.get()), map.components));
        require(a->others.size() == b->others.size());
        for (std::size_t i = 0; i < a->others.size(); ++i) {
            require(b->others[i].get() == mapped(a->others[i].get(), map.objects));
        }
    }
}

// Plays one input as a sequence of operations on a world of its own. The input provider is held by
// reference and must outlive the session.
class Session {
  public:
    explicit Session(FuzzedDataProvider& input) : in_(input) {}

    void run() {
        while (in_.remaining_bytes() > 0) {
            step();
        }
        // Gives the changes of the last operation at least one frame to take effect.
        world_.step(1.0f / 60.0f);
    }

  private:
    // Returns nullptr when there are no handles yet or the chosen object is gone, so callers must
    // check. Only objects made directly by this session are listed, not the children of copies or
    // what probes create.
    engine::GameObject* pick() {
        if (objects_.empty()) {
            return nullptr;
        }
        return objects_[in_.ConsumeIntegralInRange<std::size_t>(0, objects_.size() - 1)].get();
    }
    CopyProbe* pickProbe() {
        engine::GameObject* object = pick();
        return object ? object->getComponent<CopyProbe>() : nullptr;
    }
    // The comparison is strict: with 118 objects there is room for one more, with 119 there is
    // not.
    bool roomFor(std::size_t more) const { return world_.objects().size() + more < kMaxObjects; }

    void step() {
        switch (in_.ConsumeIntegralInRange(0, 9)) {
            case 0: {
                if (!roomFor(1)) {
                    break;
                }
                engine::GameObject* parent = in_.ConsumeBool() ? pick() : nullptr;
                engine::GameObject& object =
                    world_.createObject(in_.ConsumeBool() ? "a" : "b", parent);
                objects_.emplace_back(&object);
                break;
            }
            case 1:
                if (engine::GameObject* object = pick()) {
                    // An object may get several probes. The handles set below may be null,
                    // repeated, or point back at this object or probe, and all of these must
                    // survive copying.
                    CopyProbe& probe = object->addComponent<CopyProbe>();
                    probe.value = in_.ConsumeIntegral<int>();
                    probe.label = in_.ConsumeRandomLengthString(16);
                    probe.other = engine::ObjectRef(pick());
                    probe.peer = engine::Ref<CopyProbe>(pickProbe());
                    for (int n = in_.ConsumeIntegralInRange(0, 3); n > 0; --n) {
                        probe.others.emplace_back(pick());
                    }
                    const auto flags = in_.ConsumeIntegral<std::uint8_t>();
                    probe.copyOtherEachFrame = (flags & 1) != 0;
                    probe.destroyOtherWhenDestroyed = (flags & 2) != 0;
                    probe.addWhenDestroyed = (flags & 4) != 0;
                }
                break;
            case 2:
                if (engine::GameObject* object = pick(); object && !object->parent()) {
                    world_.markTemplate(*object);
                }
                break;
            case 3:
                // The 24 is a margin, not a bound: copying is allowed up to 95 objects, whatever
                // the size of the source tree.
                if (engine::GameObject* source = pick(); source && roomFor(24)) {
                    engine::GameObject* parent = in_.ConsumeBool() ? pick() : nullptr;
                    // A copy placed inside its source would add a child to the tree it is compared
                    // with, and the shapes would no longer match. Such a copy is made without a
                    // parent instead.
                    if (parent && parent->transform().isSelfOrDescendantOf(source->transform())) {
                        parent = nullptr;
                    }
                    const std::size_t before = world_.objects().size();
                    engine::GameObject& copy = engine::instantiate(
                        *source, engine::Vec3(in_.ConsumeFloatingPoint<float>()), std::nullopt,
                        parent);
                    // The copies' creation steps have run; fields are not changed by them.
                    checkCopy(*source, copy);
                    require(world_.objects().size() > before);
                    objects_.emplace_back(&copy);
                }
                break;
            case 4:
                if (engine::GameObject* object = pick()) {
                    // The delay of 0.05 is longer than two frames of 1/60, so other operations can
                    // reach an object that is already due to be destroyed.
                    world_.destroy(*object, in_.ConsumeBool() ? 0.0 : 0.05);
                }
                break;
            case 5:
                if (CopyProbe* probe = pickProbe()) {
                    world_.destroy(*probe);
                }
                break;
            case 6:
                if (engine::GameObject* object = pick()) {
                    object->setActive(in_.ConsumeBool());
                }
                break;
            case 7:
                if (engine::GameObject* object = pick()) {
                    engine::GameObject* parent = in_.ConsumeBool() ? pick() : nullptr;
                    // An object cannot go below itself or its own descendants, as that would close
                    // a loop in the tree. A null parent passes the test and makes the object a
                    // root.
                    if (!parent || !parent->transform().isSelfOrDescendantOf(object->transform())) {
                        object->setParent(parent, in_.ConsumeBool());
                    }
                }
                break;
            case 8:
            // Two of the ten choices advance a frame, so frames come up more often than any single
            // other operation.
            case 9:
                world_.step(1.0f / 60.0f);
                break;
        }
    }

    FuzzedDataProvider& in_;
    engine::World world_;
    std::vector<engine::ObjectRef> objects_;
};

}  // namespace

// Each input gets a new session and world, so a failure can be repeated from its input alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Session(input).run();
    return 0;
}
