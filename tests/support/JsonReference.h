#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/JsonDocument.h"

namespace test {

/// The scene reader's value as nlohmann/json reads it: nlohmann/json is the reference that the
/// reader's test and the loader's fuzz target compare against.
inline nlohmann::json toNlohmann(const engine::JsonDocument::Value& value) {
    using Type = engine::JsonDocument::Type;
    switch (value.type()) {
        case Type::Null:
            return nullptr;
        case Type::Bool:
            return value.boolean();
        case Type::Integer:
            return value.integer();
        case Type::Unsigned:
            return value.unsignedInteger();
        case Type::Float:
            return value.number();
        case Type::String:
            return std::string(value.string());
        case Type::Array: {
            nlohmann::json array = nlohmann::json::array();
            for (std::size_t i = 0; i < value.size(); ++i) {
                array.push_back(toNlohmann(value[i]));
            }
            return array;
        }
        case Type::Object: {
            nlohmann::json object = nlohmann::json::object();
            for (std::size_t i = 0; i < value.size(); ++i) {
                object[std::string(value.key(i))] = toNlohmann(value[i]);
            }
            return object;
        }
    }
    return nullptr;
}

/// Whether two values are alike down to each value's place in the text (what toNlohmann leaves
/// out): a text read in pieces must read as it does at once.
inline bool sameDocument(const engine::JsonDocument::Value& a,
                         const engine::JsonDocument::Value& b) {
    if (a.type() != b.type() || a.location().line != b.location().line ||
        a.location().column != b.location().column || a.isBigInteger() != b.isBigInteger()) {
        return false;
    }
    if (!a.isArray() && !a.isObject()) {
        return toNlohmann(a) == toNlohmann(b);
    }
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a.isObject() && a.key(i) != b.key(i)) || !sameDocument(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace test
