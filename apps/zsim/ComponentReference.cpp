/*
 * Prints a Markdown reference of the registered component types by walking the registry's
 * descriptions of their fields and operations. For each field, typeName puts the type into words
 * and valueText does the same for the value found in a newly created component. Both switch on the
 * field's kind and call themselves for lists and structs, so nested types come out in full. A new
 * field kind needs a case in both, or it prints as a question mark.
 */
#include "apps/zsim/ComponentReference.h"

#include <string>

#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"

namespace zsim {

namespace {

using engine::FieldKind;
using engine::FieldType;

std::string typeName(const FieldType& type) {
    switch (type.kind) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::String:
            return "string";
        case FieldKind::Vec3:
            return "vector [x, y, z]";
        case FieldKind::Color:
            return "colour [r, g, b, a] or \"#rrggbb[aa]\"";
        case FieldKind::Enum: {
            std::string names;
            // The separator is added only once there is text before it, which gives for instance
            // "A = 0, B = 1" with no comma at either end.
            for (const auto& [name, number] : type.enumValues) {
                names += fmt::format("{}{} = {}", names.empty() ? "" : ", ", name, number);
            }
            return "enum (" + names + ")";
        }
        case FieldKind::Object:
            return "object reference";
        case FieldKind::Component:
            // The class is named only if the pointer is set and what it points to is set as well;
            // otherwise the text is the general "component reference".
            return fmt::format("{} reference", type.componentClass && *type.componentClass
                                                   ? (*type.componentClass)->name
                                                   : std::string("component"));
        case FieldKind::List:
            return "list of " + typeName(*type.element);
        case FieldKind::Event:
            return "scene event";
        case FieldKind::Struct: {
            std::string members;
            // Members are listed by name and type in the order the description holds them, and a
            // member that is itself a list or struct is spelled out in place.
            for (const engine::FieldMember& member : type.members) {
                members += fmt::format("{}{}: {}", members.empty() ? "" : ", ", member.name,
                                       typeName(*member.type));
            }
            return "{" + members + "}";
        }
    }
    return "?";
}

// Turns the value at `value` into text. The pointer carries no type of its own and the casts are
// unchecked, so `type` must be the description of exactly that memory; a mismatch would read it as
// something else.
std::string valueText(const FieldType& type, const void* value) {
    switch (type.kind) {
        case FieldKind::Bool:
            return *static_cast<const bool*>(value) ? "true" : "false";
        case FieldKind::Int:
            return std::to_string(*static_cast<const int*>(value));
        case FieldKind::Float:
            return fmt::format("{}", *static_cast<const float*>(value));
        case FieldKind::String: {
            // Quoted as in a scene file; a bar would end the table's cell.
            std::string text = "\"";
            // A raw newline would end the table row, so it is written as a backslash and an n.
            // Quotes and backslashes are escaped too, so a text of a"b comes out as "a\"b".
            for (const char c : type.textGet(value)) {
                text += c == '"'    ? "\\\""
                        : c == '\\' ? "\\\\"
                        : c == '\n' ? "\\n"
                        : c == '|'  ? "\\|"
                                    : std::string(1, c);
            }
            return text + "\"";
        }
        case FieldKind::Vec3: {
            const auto& v = *static_cast<const engine::Vec3*>(value);
            return fmt::format("[{}, {}, {}]", v.x, v.y, v.z);
        }
        case FieldKind::Color: {
            const auto& c = *static_cast<const engine::Color*>(value);
            return fmt::format("[{}, {}, {}, {}]", c.r, c.g, c.b, c.a);
        }
        case FieldKind::Enum: {
            // The value is read as a number through the type's own accessor and matched to a name.
            // If two names share a number the first one listed is printed, and a number without a
            // name is printed as digits.
            const int number = type.enumGet(value);
            for (const auto& [name, enumNumber] : type.enumValues) {
                if (enumNumber == number) {
                    return name;
                }
            }
            return std::to_string(number);
        }
        case FieldKind::Object:
        case FieldKind::Component:
            // A component that is in no world refers to nothing.
            return "null";
        case FieldKind::List: {
            // The list accessors are handed a non-const pointer, hence the cast; the list is only
            // read here.
            void* list = const_cast<void*>(value);
            std::string items;
            // Each element is described by the one element type of the list, so a list of vectors
            // prints as "[[0, 1, 0], [1, 0, 0]]" and an empty list as "[]".
            for (std::size_t i = 0; i < type.listSize(list); ++i) {
                items += (i ? ", " : "") + valueText(*type.element, type.listAt(list, i));
            }
            return "[" + items + "]";
        }
        case FieldKind::Event: {
            // Only the number of calls is shown, not what they call.
            const auto& calls = static_cast<const engine::SceneEvent*>(value)->calls();
            return calls.empty() ? "[]" : fmt::format("{} calls", calls.size());
        }
        case FieldKind::Struct: {
            std::string members;
            for (const engine::FieldMember& member : type.members) {
                // member.in gives the address of the member inside this struct, which is what the
                // nested call needs to read it with the member's own type.
                members += fmt::format("{}{}: {}", members.empty() ? "" : ", ", member.name,
                                       valueText(*member.type, member.in(value)));
            }
            return "{" + members + "}";
        }
    }
    return "?";
}

}  // namespace

void writeComponentReference(std::ostream& out) {
    out << "# Components\n\n"
           "Every component type a scene file may name, with the fields it may set (type and\n"
           "default) and the operations its events and buttons may call (argument type).\n"
           "Written by `zsim components`; regenerate it with `scripts/make_components_doc.sh`.\n";
    // Sections follow the order in which the registry returns its types, so the text changes when
    // that order does.
    for (const engine::ComponentType* type : engine::ComponentRegistry::instance().all()) {
        out << "\n## " << type->name << "\n\n";
        // Such a type is finished here, before a component of it is created.
        if (type->fields.empty() && type->operations.empty()) {
            out << "No fields or operations.\n";
            continue;
        }
        // The defaults are read straight out of this object's memory, so it has to live until the
        // field table is written. It is created on its own, outside a world, which is why
        // references in it print as null.
        const auto prototype = type->create();
        if (!type->fields.empty()) {
            out << "| field | type | default |\n|---|---|---|\n";
            for (const engine::FieldInfo& field : type->fields) {
                out << fmt::format("| `{}` | {} | `{}` |\n", field.name, typeName(*field.type),
                                   valueText(*field.type, field.in(*prototype)));
            }
        }
        if (!type->operations.empty()) {
            // The blank line ends the table; without it Markdown would take the operations for
            // another row. With no table, the heading has already left a blank line.
            out << (type->fields.empty() ? "" : "\n") << "Operations: ";
            for (std::size_t i = 0; i < type->operations.size(); ++i) {
                const engine::Operation& op = type->operations[i];
                out << (i ? ", " : "") << '`' << op.name << '`';
                // An operation that takes no argument is listed by its name alone, without
                // parentheses.
                if (op.argument != engine::ArgKind::None) {
                    out << " (" << engine::argKindName(op.argument) << ')';
                }
            }
            out << "\n";
        }
    }
}

}  // namespace zsim
