/*
 * Plays a checked scene description into a world as a resumable loop, where pass_ and cursor_ name
 * the next step and each advance() call goes on from there. The passes are linked by position:
 * objects_ follows file order, and firstComponent_ maps an object to its run of slots in
 * components_, so an entry keeps its slot even when its object is gone. Parents and references are
 * looked up by index once the objects they point to exist. A build at once goes through build(),
 * which opens its own scope, while a held build ends with activate().
 */
#include "engine/scene/SceneBuilder.h"

#include <cassert>

#include "engine/core/World.h"

namespace engine {

namespace {
// New objects go to the world's current scene; this points it at the scene being built.
class CurrentSceneGuard {
  public:
    // The old scene is saved in the initialiser list, before the body switches it. Since the
    // destructor puts it back, nested guards unwind in order and an exception also restores it.
    CurrentSceneGuard(World& world, SceneId scene) : world_(world), saved_(world.currentScene()) {
        world.setCurrentScene(scene);
    }
    ~CurrentSceneGuard() { world_.setCurrentScene(saved_); }
    CurrentSceneGuard(const CurrentSceneGuard&) = delete;
    CurrentSceneGuard& operator=(const CurrentSceneGuard&) = delete;

  private:
    World& world_;
    SceneId saved_;
};
}  // namespace

SceneBuilder::SceneBuilder(World& world, const SceneFile& file, SceneId scene, Options options)
    : world_(world), file_(file), scene_(scene), options_(options) {
    objects_.reserve(file.objects().size());
    components_.reserve(file.componentCount());
    firstComponent_.reserve(file.objects().size() + 1);
}

// With 2 objects and a budget of 3, the call creates both, attaches the first and stops at pass_
// 1, cursor_ 1. The next call starts with the second object's parent.
bool SceneBuilder::advance(std::size_t budget) {
    const auto& plans = file_.objects();
    CurrentSceneGuard guard(world_, scene_);
    while (pass_ < kPasses) {
        // Moving to the next pass costs no budget and is tested before the budget is. A budget
        // that ends exactly on the last unit therefore still reports true, and a file without
        // objects is built even with a budget of 0.
        if (cursor_ == plans.size()) {
            ++pass_;
            cursor_ = 0;
            continue;
        }
        if (budget == 0) {
            break;
        }
        switch (pass_) {
            case 0:
                create(plans[cursor_]);
                break;
            case 1:
                attach(cursor_);
                break;
            case 2:
                addComponents(cursor_);
                break;
            default:
                setFields(cursor_);
                break;
        }
        ++cursor_;
        ++done_;
        --budget;
    }
    return built();
}

// A negative index stands for no object and gives null, as does a handle whose object is gone.
// There is no upper check: the index must come from the checked file, and the create pass must
// have got past it.
GameObject* SceneBuilder::object(int index) const {
    return index < 0 ? nullptr : objects_[static_cast<std::size_t>(index)].get();
}

void SceneBuilder::create(const SceneFile::ObjectPlan& plan) {
    GameObject& made = world_.createObject(plan.name);
    made.setTag(plan.tag);
    made.setLayer(plan.layer);
    Transform& t = made.transform();
    t.setLocalPosition(plan.position);
    t.setLocalRotation(plan.rotation);
    t.setLocalScale(plan.scale);
    // A held object keeps its own flag and stays out of play until activate(), so that what a
    // creation step does to another object of the scene then is not undone by a later flag.
    if (options_.hold) {
        made.inBuild_ = true;
    }
    made.setActive(plan.active);
    made.refreshActivity();
    // Exactly one handle is added per plan, which keeps objects_[i] in step with
    // file_.objects()[i].
    objects_.emplace_back(&made);
}

// A parent may stand later in the file than its child, so this waits until the whole create pass
// is done. Roots, and pairs of which one side was destroyed, are left as they are.
void SceneBuilder::attach(std::size_t index) {
    const SceneFile::ObjectPlan& plan = file_.objects()[index];
    GameObject* made = object(static_cast<int>(index));
    GameObject* parent = object(plan.parent);
    if (made && parent) {
        made->setParent(parent, false);
    }
}

void SceneBuilder::addComponents(std::size_t index) {
    const SceneFile::ObjectPlan& plan = file_.objects()[index];
    // Taken before anything is appended: objects with 2, 0 and 3 components start at 0, 2 and 2.
    firstComponent_.push_back(components_.size());
    GameObject* made = object(static_cast<int>(index));
    if (!made) {
        // A destroyed object still gets its empty slots. Without them setFields() would take the
        // next object's components for this one's, or read past the end.
        components_.resize(components_.size() + plan.components.size());
        return;
    }
    if (plan.isTemplate || (options_.rootsAreTemplates && plan.parent < 0)) {
        world_.markTemplate(*made);
    }
    // Slots are filled in plan order, which setFields() relies on to pair each component with its
    // settings.
    for (const SceneFile::ComponentPlan& component : plan.components) {
        Component& added = made->addComponent(*component.type);
        added.setEnabled(component.enabled);
        components_.emplace_back(&added);
    }
}

// Component c of the object sits in slot firstComponent_[index] + c, so a start of 2 puts the
// second component in slot 3. An empty slot is skipped without shifting the others.
void SceneBuilder::setFields(std::size_t index) {
    const SceneFile::ObjectPlan& plan = file_.objects()[index];
    for (std::size_t c = 0; c < plan.components.size(); ++c) {
        Component* component = components_[firstComponent_[index] + c].get();
        if (!component) {
            continue;
        }
        for (const SceneFile::FieldSetting& setting : plan.components[c].fields) {
            apply(*setting.field->type, setting.field->in(*component), setting.value);
        }
    }
}

// The field is an untyped address, and type.kind alone decides what it is cast to. The stored
// value must hold the matching alternative, as Checker::readValue() produces it; std::get throws
// on another one.
void SceneBuilder::apply(const FieldType& type, void* field,
                         const SceneFile::FieldValue& value) const {
    const auto& data = value.data;
    switch (type.kind) {
        case FieldKind::Bool:
            *static_cast<bool*>(field) = std::get<bool>(data);
            return;
        case FieldKind::Int:
            *static_cast<int*>(field) = std::get<int>(data);
            return;
        case FieldKind::Float:
            *static_cast<float*>(field) = std::get<float>(data);
            return;
        case FieldKind::String:
            type.textSet(field, std::get<std::string>(data));
            return;
        case FieldKind::Vec3:
            *static_cast<Vec3*>(field) = std::get<Vec3>(data);
            return;
        case FieldKind::Color:
            *static_cast<Color*>(field) = std::get<Color>(data);
            return;
        case FieldKind::Enum:
            type.enumSet(field, std::get<int>(data));
            return;
        case FieldKind::Object:
            *static_cast<ObjectRef*>(field) =
                ObjectRef(object(std::get<SceneFile::ObjectIndex>(data).index));
            return;
        case FieldKind::Component: {
            const auto& target = std::get<SceneFile::ComponentIndex>(data);
            // The type is dereferenced only when there is an owner, so a null reference need not
            // name one.
            const GameObject* owner = object(target.object);
            *static_cast<RefBase*>(field) =
                RefBase(owner ? owner->getComponent(*target.type) : nullptr);
            return;
        }
        case FieldKind::List: {
            const auto& items = std::get<std::vector<SceneFile::FieldValue>>(data);
            // The list gets its final size before any element address is taken, since a later
            // resize could move the elements.
            type.listResize(field, items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                apply(*type.element, type.listAt(field, i), items[i]);
            }
            return;
        }
        case FieldKind::Event: {
            const auto& calls = std::get<std::vector<SceneFile::EventCall>>(data);
            auto& event = *static_cast<SceneEvent*>(field);
            // Calls already in the event are dropped, so it ends up with just those of the file.
            event.calls().clear();
            for (const SceneFile::EventCall& call : calls) {
                event.addCall({ObjectRef(object(call.target)), call.componentType, call.operation,
                               argument(call.argument)});
            }
            return;
        }
        // Only the members named in the file are written; the others keep the values they had.
        case FieldKind::Struct:
            for (const SceneFile::MemberSetting& setting :
                 std::get<std::vector<SceneFile::MemberSetting>>(data)) {
                apply(*setting.member->type, setting.member->in(field), setting.value);
            }
            return;
    }
}

Value SceneBuilder::argument(const SceneFile::Argument& arg) const {
    return std::visit(
        [this](const auto& a) -> Value {
            using A = std::decay_t<decltype(a)>;
            // An object index means something only within the file, so it becomes a handle here;
            // the other alternatives pass through unchanged.
            if constexpr (std::is_same_v<A, SceneFile::ObjectIndex>) {
                return ObjectRef(object(a.index));
            } else {
                return a;
            }
        },
        arg);
}

void SceneBuilder::activate() {
    assert(built() && "activate() before the build is complete");
    if (!options_.hold) {
        return;
    }
    // Clearing the option makes a further call return early.
    options_.hold = false;
    // The flags of all objects are cleared before any root is refreshed, because a root's refresh
    // reaches its children.
    for (const ObjectRef& ref : objects_) {
        if (GameObject* made = ref.get()) {
            made->inBuild_ = false;
        }
    }
    // Each root in file order brings its whole tree into play; a creation step that runs on the
    // way may change objects further on, and that stands.
    CurrentSceneGuard guard(world_, scene_);
    const auto& plans = file_.objects();
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (plans[i].parent < 0) {
            // The handle is read afresh on each turn, as a creation step of an earlier root may
            // have destroyed this one.
            if (GameObject* made = objects_[i].get()) {
                made->refreshActivity();
            }
        }
    }
}

std::vector<ObjectRef> SceneBuilder::build(World& world, const SceneFile& file, SceneId scene,
                                           bool rootsAreTemplates) {
    // Declared before the scope so that creation steps, which run when the scope closes, make
    // their objects in the scene being built.
    CurrentSceneGuard guard(world, scene);
    World::BuildScope scope(world);
    SceneBuilder builder(world, file, scene, Options{false, rootsAreTemplates});
    try {
        builder.advance(builder.totalWork());
    } catch (...) {
        // The scope closes only after the rethrow leaves this function, so it has to be told
        // beforehand.
        scope.abandon();
        throw;
    }
    // The handles are copied out before the scope closes, so an object that a creation step
    // destroys leaves an empty handle in the result.
    return builder.objects_;
}

}  // namespace engine
