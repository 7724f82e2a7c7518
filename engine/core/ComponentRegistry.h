#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneEvent.h"
#include "engine/core/Sequence.h"
#include "engine/core/Value.h"

namespace engine {

class Component;
namespace detail {
struct StepPass;
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Field types: what a scene may set on a component, described once per C++ type so that scene
// loading and template copying can work on any registered field without knowing the class.

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec3,
    Color,
    Enum,
    Object,
    Component,
    List,
    Event,
    Struct
};

struct FieldType;

/// One member of a struct field type: its name in scene files, its type, and where it lies in a
/// struct value.
struct FieldMember {
    std::string name;
    const FieldType* type = nullptr;
    std::function<void*(void*)> address;

    void* in(void* structValue) const { return address(structValue); }
    const void* in(const void* structValue) const {
        return address(const_cast<void*>(structValue));
    }
};

struct FieldType {
    FieldKind kind;
    /// Leaf kinds: copies a value of this type from `src` to `dst`. A list that sets it is copied
    /// whole by it (SharedList: its copies share the items until written).
    void (*assign)(void* dst, const void* src) = nullptr;
    /// String: the text a field holds and how to set it, whichever type keeps it (a std::string,
    /// or a SharedText for a text every copy of a template repeats).
    std::string_view (*textGet)(const void* field) = nullptr;
    void (*textSet)(void* field, std::string_view text) = nullptr;
    /// Enum: the names and numbers a scene may use, and access to the stored number.
    std::vector<std::pair<std::string, int>> enumValues;
    int (*enumGet)(const void* field) = nullptr;
    void (*enumSet)(void* field, int value) = nullptr;
    /// Component handle: whether a component is of the handle's class, and that class's
    /// registered type (read through a pointer: the class may register after the field's owner).
    bool (*accepts)(const engine::Component& candidate) = nullptr;
    const ComponentType* const* componentClass = nullptr;
    /// List: the element type and access to the std::vector behind the field.
    const FieldType* element = nullptr;
    std::size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, std::size_t size) = nullptr;
    void* (*listAt)(void* list, std::size_t index) = nullptr;
    /// Struct: the members, in declaration order (see structType). `assign` copies the whole
    /// value; copies that remap handles walk the members instead.
    std::vector<FieldMember> members;

    /// Struct: the member called `memberName`, or nullptr.
    const FieldMember* member(std::string_view memberName) const;
};

/// Describes an enum to the field registry: `EnumNames<AiState>::values` lists name and number.
template <class E>
struct EnumNames;

template <class T, class = void>
struct FieldTraits;

struct ComponentType;
template <class T>
struct ComponentTypeOf {
    static inline const ComponentType* type = nullptr;
};

template <class T>
const FieldType& fieldTypeOf() {
    static const FieldType type = FieldTraits<T>::describe();
    return type;
}

namespace detail {
template <class T>
FieldType leaf(FieldKind kind) {
    FieldType t{kind};
    t.assign = [](void* dst, const void* src) {
        *static_cast<T*>(dst) = *static_cast<const T*>(src);
    };
    return t;
}
}  // namespace detail

template <>
struct FieldTraits<bool> {
    static FieldType describe() { return detail::leaf<bool>(FieldKind::Bool); }
};
template <>
struct FieldTraits<int> {
    static FieldType describe() { return detail::leaf<int>(FieldKind::Int); }
};
template <>
struct FieldTraits<float> {
    static FieldType describe() { return detail::leaf<float>(FieldKind::Float); }
};
template <>
struct FieldTraits<std::string> {
    static FieldType describe() {
        FieldType t = detail::leaf<std::string>(FieldKind::String);
        t.textGet = [](const void* f) -> std::string_view {
            return *static_cast<const std::string*>(f);
        };
        t.textSet = [](void* f, std::string_view text) {
            static_cast<std::string*>(f)->assign(text);
        };
        return t;
    }
};
template <>
struct FieldTraits<Vec3> {
    static FieldType describe() { return detail::leaf<Vec3>(FieldKind::Vec3); }
};
template <>
struct FieldTraits<Color> {
    static FieldType describe() { return detail::leaf<Color>(FieldKind::Color); }
};
template <>
struct FieldTraits<SceneEvent> {
    static FieldType describe() { return FieldType{FieldKind::Event}; }
};
template <>
struct FieldTraits<ObjectRef> {
    static FieldType describe() { return detail::leaf<ObjectRef>(FieldKind::Object); }
};
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static FieldType describe() {
        FieldType t = detail::leaf<E>(FieldKind::Enum);
        for (const auto& [name, value] : EnumNames<E>::values) {
            t.enumValues.emplace_back(name, static_cast<int>(value));
        }
        t.enumGet = [](const void* f) { return static_cast<int>(*static_cast<const E*>(f)); };
        t.enumSet = [](void* f, int v) { *static_cast<E*>(f) = static_cast<E>(v); };
        return t;
    }
};
template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static FieldType describe();
};
template <class E>
struct FieldTraits<std::vector<E>> {
    static FieldType describe() {
        FieldType t{FieldKind::List};
        t.element = &fieldTypeOf<E>();
        t.listSize = [](const void* l) { return static_cast<const std::vector<E>*>(l)->size(); };
        t.listResize = [](void* l, std::size_t n) { static_cast<std::vector<E>*>(l)->resize(n); };
        t.listAt = [](void* l, std::size_t i) -> void* {
            return &(*static_cast<std::vector<E>*>(l))[i];
        };
        return t;
    }
};

/// One member given to structType: a name and a pointer to a data member of S.
template <class S>
struct StructMember {
    template <class M>
    StructMember(std::string memberName, M S::*member)
        : name(std::move(memberName)),
          type(&fieldTypeOf<M>()),
          address([member](void* s) -> void* { return &(static_cast<S*>(s)->*member); }) {}

    std::string name;
    const FieldType* type;
    std::function<void*(void*)> address;
};

/// Describes a plain struct as a field type whose members a scene sets by name; fields and list
/// elements of that type then load, copy and remap handles member by member:
///
///     template <>
///     struct FieldTraits<AudioClip> {
///         static FieldType describe() {
///             return structType<AudioClip>(
///                 {{"name", &AudioClip::name}, {"length", &AudioClip::lengthSeconds}});
///         }
///     };
///
/// S must be default-constructible and copyable; a struct may not contain itself, even through
/// a list.
template <class S>
FieldType structType(std::initializer_list<StructMember<S>> members) {
    FieldType t = detail::leaf<S>(FieldKind::Struct);
    for (const StructMember<S>& m : members) {
        t.members.push_back(FieldMember{m.name, m.type, m.address});
    }
    return t;
}

/// One scene-settable field of a component type.
struct FieldInfo {
    std::string name;
    const FieldType* type = nullptr;
    std::function<void*(Component&)> address;

    void* in(Component& component) const { return address(component); }
    const void* in(const Component& component) const {
        return address(const_cast<Component&>(component));
    }
};

// ---------------------------------------------------------------------------------------------
// Operations: what scene events, buttons, animation events and scheduled runs may call by name.

struct Operation {
    std::string name;
    ArgKind argument = ArgKind::None;
    /// Runs the operation; an operation that returns a timed sequence starts it on the component.
    std::function<void(Component&, const Value&)> call;
};

/// Which steps a component type defines; the engine calls only those.
struct StepFlags {
    bool create = false, enable = false, disable = false, start = false, update = false,
         lateUpdate = false, physicsStep = false, triggers = false, destroy = false;
};

/// Everything the engine knows about one component class: its name, how to make one, its
/// fields and its operations. Built once by a `Registration` next to the class.
struct ComponentType {
    /// Runs one step of the components of a pass from `pass.next` on while they are of this
    /// type (up to `pass.end`), with the rules of World::step, and leaves `pass.next` at the
    /// first one it did not run. The list may grow meanwhile (components added join the next
    /// frame).
    using BatchStep = void (*)(detail::StepPass& pass, const char* stepName);

    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    bool (*isInstance)(const Component&) = nullptr;
    StepFlags steps;
    /// The per-frame, late and physics steps over a run of this type's components, made by the
    /// type's Registration: the loop calls the type's own step directly, not through the
    /// virtual table, so that a crowd of one type pays one dispatch per run.
    BatchStep updateBatch = nullptr, lateUpdateBatch = nullptr, physicsStepBatch = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<Operation> operations;

    const FieldInfo* field(std::string_view fieldName) const;
    const Operation* operation(std::string_view operationName) const;
};

/// All registered component types, by name. Filled by static registrations before `main`, read
/// only afterwards, so worlds on several threads may share it.
class ComponentRegistry {
  public:
    static ComponentRegistry& instance();

    const ComponentType* find(std::string_view name) const;
    ComponentType& add(std::unique_ptr<ComponentType> type);
    std::vector<const ComponentType*> all() const;

  private:
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> types_;
};

/// The registered type of class T; asserts when T was never registered.
template <class T>
const ComponentType& componentType();

/// The builder handed to a class's registration block.
template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    /// A scene-settable field. Members of a base class of T may be registered too.
    template <class C, class M>
    requires std::is_base_of_v<C, T> TypeBuilder& field(std::string name, M C::*member) {
        FieldInfo info;
        info.name = std::move(name);
        info.type = &fieldTypeOf<M>();
        info.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        type_.fields.push_back(std::move(info));
        return *this;
    }

    /// An operation with no argument or one bool, int, float, string or object argument.
    template <class C, class R, class... A>
    requires std::is_base_of_v<C, T> &&
        (sizeof...(A) <= 1) TypeBuilder& op(std::string name, R (C::*fn)(A...)) {
        Operation operation;
        operation.name = std::move(name);
        if constexpr (sizeof...(A) == 1) {
            operation.argument = argKindFor<std::decay_t<A>...>();
        }
        operation.call = [fn](Component& c, const Value& arg) {
            T& self = static_cast<T&>(c);
            auto run = [&]() -> decltype(auto) {
                if constexpr (sizeof...(A) == 0) {
                    return (self.*fn)();
                } else {
                    return (self.*fn)(std::get<std::decay_t<A>...>(arg));
                }
            };
            if constexpr (std::is_same_v<R, Sequence>) {
                self.startSequence(run());
            } else {
                run();
            }
        };
        type_.operations.push_back(std::move(operation));
        return *this;
    }

  private:
    template <class A>
    static constexpr ArgKind argKindFor() {
        if constexpr (std::is_same_v<A, bool>) {
            return ArgKind::Bool;
        } else if constexpr (std::is_same_v<A, int>) {
            return ArgKind::Int;
        } else if constexpr (std::is_same_v<A, float>) {
            return ArgKind::Float;
        } else if constexpr (std::is_same_v<A, std::string>) {
            return ArgKind::String;
        } else if constexpr (std::is_same_v<A, ObjectRef>) {
            return ArgKind::Object;
        } else {
            static_assert(sizeof(A) == 0,
                          "operations take bool, int, float, std::string or ObjectRef");
        }
    }

    ComponentType& type_;
};

/// Registers component class T under `name` when the program starts. Put one next to each class:
///
///     const engine::Registration<GameController> registration("GameController", [](auto& t) {
///         t.field("LevelTimer", &GameController::LevelTimer);
///         t.op("LevelClear", &GameController::LevelClear);
///     });
template <class T>
class Registration {
  public:
    Registration(std::string name, void (*bind)(TypeBuilder<T>&));
};

}  // namespace engine
