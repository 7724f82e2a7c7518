#pragma once

#include <concepts>
#include <string_view>
#include <type_traits>

/// The annotation a singleton class may carry: the name of a template in the named-resource
/// store from which `Singleton<T>::CreateInstance` makes the class's scene object when none is
/// live. Without a name (or without the annotation) it makes a new empty object instead.
struct PrefabAttribute {
    std::string_view Name;

    constexpr PrefabAttribute() = default;
    constexpr explicit PrefabAttribute(std::string_view name) : Name(name) {}
};

/// Carrying the annotation: a class specialises this trait once, beside the class,
///
///     template <>
///     struct PrefabOf<BossSpawner> {
///         static constexpr PrefabAttribute value{"BossSpawner"};
///     };
///
/// Only classes may carry it, and a class can carry it at most once (a second specialisation is
/// a redefinition). No class of the game carries it.
template <class T>
requires std::is_class_v<T>
struct PrefabOf {
};

/// Whether T carries the annotation.
template <class T>
concept HasPrefab = requires {
    { PrefabOf<T>::value } -> std::convertible_to<PrefabAttribute>;
};
