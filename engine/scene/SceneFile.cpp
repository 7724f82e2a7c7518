/*
 * Turns JSON scene text into plans that a builder can follow without further checks of its own, or
 * throws a SceneError at the first fault. File and text input both pass through parseJson() and
 * then check(), which runs one Checker over the document. The Checker goes over the object list
 * three times: ids and component types, then parents, then field values, because each round looks
 * up what an earlier one stored. The plans own their strings, refer to objects by index and point
 * to registered types, so the document can go once they are made.
 */
#include "engine/scene/SceneFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/scene/JsonDocument.h"
#include "engine/scene/SceneError.h"

namespace engine {

namespace {

using Json = JsonDocument::Value;

// A JSON pointer built only when an error needs it: the nodes live on the checker's stack.
struct Path {
    // Null only at the root. The node pointed to must outlive this one.
    const Path* up = nullptr;
    // A view, not a copy: the key text, from the document or a literal, must live as long as the
    // node.
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;

    // The new node points at this one, so a chain such as at / i / "id" is good only within the
    // full expression that builds it. To keep a longer path in a variable, give each node on the
    // way a name, as readFields() does.
    Path operator/(std::string_view k) const { return Path{this, k, 0, false}; }
    Path operator/(std::size_t i) const { return Path{this, {}, i, true}; }

    // From the root down.
    std::vector<const Path*> steps() const {
        std::vector<const Path*> nodes;
        // The walk stops at the node without a parent, so the root, which has no key, is not a
        // step.
        for (const Path* p = this; p && p->up; p = p->up) {
            nodes.push_back(p);
        }
        std::reverse(nodes.begin(), nodes.end());
        return nodes;
    }

    // The root gives an empty string, and top / "objects" / 3 / "id" gives "/objects/3/id".
    std::string str() const {
        std::string text;
        for (const Path* step : steps()) {
            if (step->isIndex) {
                text += '/';
                text += std::to_string(step->index);
            } else {
                appendPointerToken(text, step->key);
            }
        }
        return text;
    }

    // The deepest value of the document on this path (a path may end in a member that is
    // missing).
    Json resolve(Json value) const {
        // For /objects/3/parent where object 3 has no "parent", the walk ends at object 3, and the
        // error then shows the place of that object. An index past the end of an array stops it in
        // the same way.
        for (const Path* step : steps()) {
            std::optional<Json> next;
            if (step->isIndex && value.isArray() && step->index < value.size()) {
                next = value[step->index];
            } else if (!step->isIndex) {
                next = value.find(step->key);
            }
            if (!next) {
                break;
            }
            value = *next;
        }
        return value;
    }
};

std::string shown(const Json& value) {
    return value.dump();
}

// The article is part of the text, so that it fits straight into messages of the form "expected a
// bool, not an integer".
const char* typeName(const Json& value) {
    switch (value.type()) {
        case JsonDocument::Type::Null:
            return "null";
        case JsonDocument::Type::Bool:
            return "a bool";
        case JsonDocument::Type::Integer:
        case JsonDocument::Type::Unsigned:
            return "an integer";
        case JsonDocument::Type::Float:
            return "a number";
        case JsonDocument::Type::String:
            return "a string";
        case JsonDocument::Type::Array:
            return "an array";
        case JsonDocument::Type::Object:
            return "an object";
    }
    return "a value";
}

// Describes the JSON form a field kind is written in, so a message about a wrong list tells the
// user what its elements look like.
const char* kindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool:
            return "a bool";
        case FieldKind::Int:
            return "an integer";
        case FieldKind::Float:
            return "a number";
        case FieldKind::String:
            return "a string";
        case FieldKind::Vec3:
            return "a vector [x, y, z]";
        case FieldKind::Color:
            return "a colour [r, g, b, a] or \"#rrggbb[aa]\"";
        case FieldKind::Enum:
            return "an enum name or number";
        case FieldKind::Object:
            return "an object reference {\"ref\": id} or null";
        case FieldKind::Component:
            return "a component reference {\"ref\": id, \"component\": type} or null";
        case FieldKind::List:
            return "a list";
        case FieldKind::Event:
            return "a scene event (a list of calls)";
        case FieldKind::Struct:
            return "an object of named members";
    }
    return "a value";
}

// Good for one document: run() hands plans_ over at its end while ids_ stays filled, so each file
// needs a new Checker. The read functions return a valid value or leave through fail(), which is
// why callers do not test their results.
class Checker {
  public:
    explicit Checker(std::string file) : file_(std::move(file)) {}

    std::vector<SceneFile::ObjectPlan> run(const Json& root, std::size_t& componentCount) {
        // Set before the first check, because fail() looks up the line and column through it.
        root_ = root;
        const Path top;
        if (!root.isObject()) {
            fail(top, fmt::format("a scene file is a JSON object, not {}", typeName(root)));
        }
        allowOnly(root, top, {"objects", "settings"});
        // Settings are accepted as a key and must be an object, but their content is neither read
        // nor checked here.
        if (auto settings = root.find("settings"); settings && !settings->isObject()) {
            fail(top / "settings", "\"settings\" must be an object");
        }
        auto objects = root.find("objects");
        if (!objects) {
            fail(top, "a scene file needs an \"objects\" array");
        }
        const Path objectsPath = top / "objects";
        if (!objects->isArray()) {
            fail(objectsPath,
                 fmt::format("\"objects\" must be an array, not {}", typeName(*objects)));
        }
        // Sized once, before any element is used. readParent() takes an object's index from its
        // address in this vector, and readComponentRef() looks into other objects' plans by index.
        plans_.resize(objects->size());
        ids_.reserve(objects->size());
        // First the ids and component types of every object: references may point forward.
        for (std::size_t i = 0; i < objects->size(); ++i) {
            readObject((*objects)[i], objectsPath / i, plans_[i]);
            // emplace() keeps the first entry for an id. With ids a, b, a, the third object fails
            // and the message names object 0 as the other holder.
            auto [it, added] = ids_.emplace(plans_[i].id, static_cast<int>(i));
            if (!added) {
                fail(objectsPath / i / "id",
                     fmt::format("duplicate id \"{}\" (also object {})", plans_[i].id, it->second));
            }
        }
        for (std::size_t i = 0; i < objects->size(); ++i) {
            readParent((*objects)[i], objectsPath / i, plans_[i]);
        }
        checkCycles(objectsPath);
        componentCount = 0;
        // Fields come last because a component reference searches the component list of its
        // target, which may be any object of the file.
        for (std::size_t i = 0; i < objects->size(); ++i) {
            readFields((*objects)[i], objectsPath / i, plans_[i]);
            // The total is the number of component slots the builder reserves.
            componentCount += plans_[i].components.size();
        }
        return std::move(plans_);
    }

  private:
    // Being noreturn, it may stand as the last statement of a function that returns a value, as in
    // readInt() and readEnum().
    [[noreturn]] void fail(const Path& at, std::string message) const {
        // The path may name a member that is missing; resolve() then gives the nearest enclosing
        // value, so the error still has a useful position.
        const JsonDocument::Location where =
            root_ ? at.resolve(*root_).location() : JsonDocument::Location{};
        throw SceneError(file_, at.str(), std::move(message), where.line, where.column);
    }

    // The caller must have made sure that the value is an object. Rejecting unknown keys means
    // that a misspelt optional key, say "layr", is reported instead of quietly leaving the default
    // in place.
    void allowOnly(const Json& object, const Path& at,
                   std::initializer_list<std::string_view> keys) const {
        for (std::size_t i = 0; i < object.size(); ++i) {
            const std::string_view key = object.key(i);
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                fail(at / key, fmt::format("unknown key \"{}\"", key));
            }
        }
    }

    std::optional<Json> member(const Json& object, std::string_view key) const {
        return object.find(key);
    }

    // The text is copied because the plans outlive the document. The last parameter is the subject
    // of the message, as in "a tag must be a string".
    std::string readString(const Json& value, const Path& at, const char* what) const {
        if (!value.isString()) {
            fail(at, fmt::format("{} must be a string, not {}", what, typeName(value)));
        }
        return std::string(value.string());
    }

    bool readBool(const Json& value, const Path& at) const {
        if (!value.isBool()) {
            fail(at, fmt::format("expected a bool, not {}", typeName(value)));
        }
        return value.boolean();
    }

    // Keeps a number of the wrong size apart from a value of the wrong type, so 3000000000 is
    // reported as out of range and "3" as not an integer.
    int readInt(const Json& value, const Path& at) const {
        if (value.isInteger() || value.isBigInteger()) {
            // Only this type is read as a signed 64-bit number; other integer types fall through
            // to the range error below.
            if (value.type() == JsonDocument::Type::Integer) {
                const std::int64_t v = value.integer();
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                    return static_cast<int>(v);
                }
            }
            fail(at, fmt::format("{} is out of the range of an integer ({} to {})", shown(value),
                                 std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        }
        fail(at, fmt::format("expected an integer, not {}", typeName(value)));
    }

    float readFloat(const Json& value, const Path& at) const {
        if (!value.isNumber()) {
            fail(at, fmt::format("expected a number, not {}", typeName(value)));
        }
        const double v = value.number();
        // Compared as a double, before the cast, since converting a double beyond the range of
        // float is undefined. 1e39 fails here, as the limit is about 3.4e38.
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
            fail(at, fmt::format("{} is out of the range of a float", shown(value)));
        }
        return static_cast<float>(v);
    }

    // Braced initialisers are evaluated from left to right, so with several bad numbers the first
    // one is reported.
    Vec3 readVec3(const Json& value, const Path& at) const {
        if (!value.isArray() || value.size() != 3) {
            fail(at, fmt::format("expected a vector [x, y, z], not {}", shown(value)));
        }
        return {readFloat(value[0], at / 0), readFloat(value[1], at / 1),
                readFloat(value[2], at / 2)};
    }

    // Takes text of six or eight hex digits, or an array of three or four numbers. Array numbers
    // are used as they stand, with no scaling by 255 and no clamping to 1.
    Color readColor(const Json& value, const Path& at) const {
        if (value.isString()) {
            const std::string_view text = value.string();
            if ((text.size() == 7 || text.size() == 9) && text[0] == '#') {
                // Starts opaque: six digits fill only the first three channels and leave alpha at
                // 1.
                float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                bool good = true;
                // Seven characters give three rounds, with c from 0 to 2, and nine give four. The
                // last digit read is then text[6] or text[8], the end of the string in either
                // case.
                for (std::size_t c = 0; c * 2 + 1 < text.size(); ++c) {
                    const int hi = hexDigitValue(text[1 + c * 2]);
                    const int lo = hexDigitValue(text[2 + c * 2]);
                    good = good && hi >= 0 && lo >= 0;
                    // "#ff8000" gives 255/255 = 1, 128/255 = about 0.502 and 0. After a bad digit
                    // the number is meaningless, but then good is false and the channels are not
                    // returned.
                    channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
                }
                if (good) {
                    return {channels[0], channels[1], channels[2], channels[3]};
                }
            }
            fail(at, fmt::format("{} is not a colour \"#rrggbb\" or \"#rrggbbaa\"", shown(value)));
        }
        if (!value.isArray() || (value.size() != 3 && value.size() != 4)) {
            fail(at, fmt::format("expected a colour [r, g, b, a] or \"#rrggbb[aa]\", not {}",
                                 shown(value)));
        }
        // With three numbers, alpha stays at what a new Color has.
        Color color;
        color.r = readFloat(value[0], at / 0);
        color.g = readFloat(value[1], at / 1);
        color.b = readFloat(value[2], at / 2);
        if (value.size() == 4) {
            color.a = readFloat(value[3], at / 3);
        }
        return color;
    }

    // The result refers to the registry's own entry. The plans keep its address, so the type must
    // stay registered for as long as they are in use.
    const ComponentType& readType(const Json& value, const Path& at) const {
        const std::string name = readString(value, at, "a component type");
        const ComponentType* type = ComponentRegistry::instance().find(name);
        if (!type) {
            fail(at, fmt::format("unknown component type \"{}\"", name));
        }
        return *type;
    }

    // Gives the object's position in the file, which is also its position in plans_ and in the
    // builder's objects_. ids_ is complete only after the first round of run(), so readObject()
    // must not call this.
    int readObjectId(const Json& value, const Path& at) const {
        const std::string id = readString(value, at, "an object id");
        auto it = ids_.find(id);
        if (it == ids_.end()) {
            fail(at, fmt::format("unknown object id \"{}\"", id));
        }
        return it->second;
    }

    // Reads what stands on its own, without looking at other objects. Parents and component fields
    // are only let through as known keys here, and later rounds read them. An optional key that is
    // absent leaves the plan's default.
    void readObject(const Json& object, const Path& at, SceneFile::ObjectPlan& plan) {
        if (!object.isObject()) {
            fail(at,
                 fmt::format("an object entry must be a JSON object, not {}", typeName(object)));
        }
        allowOnly(object, at,
                  {"id", "name", "tag", "layer", "active", "transform", "parent", "template",
                   "components"});
        std::optional<Json> id = member(object, "id");
        if (!id) {
            fail(at, "the object has no \"id\"");
        }
        plan.id = readString(*id, at / "id", "an id");
        if (plan.id.empty()) {
            fail(at / "id", "an id must not be empty");
        }
        std::optional<Json> name = member(object, "name");
        // An object without a name goes by its id.
        plan.name = name ? readString(*name, at / "name", "a name") : plan.id;
        if (std::optional<Json> tag = member(object, "tag")) {
            plan.tag = readString(*tag, at / "tag", "a tag");
        }
        if (std::optional<Json> layer = member(object, "layer")) {
            plan.layer = readInt(*layer, at / "layer");
            if (plan.layer < 0 || plan.layer > 31) {
                fail(at / "layer", fmt::format("layer {} is not between 0 and 31", plan.layer));
            }
        }
        if (std::optional<Json> active = member(object, "active")) {
            plan.active = readBool(*active, at / "active");
        }
        if (std::optional<Json> isTemplate = member(object, "template")) {
            plan.isTemplate = readBool(*isTemplate, at / "template");
        }
        if (std::optional<Json> transform = member(object, "transform")) {
            readTransform(*transform, at / "transform", plan);
        }
        if (std::optional<Json> components = member(object, "components")) {
            const Path listPath = at / "components";
            if (!components->isArray()) {
                fail(listPath,
                     fmt::format("\"components\" must be an array, not {}", typeName(*components)));
            }
            // Entry c of the plan matches entry c of the JSON array, and readFields() counts on
            // that when it comes back for the fields.
            plan.components.resize(components->size());
            for (std::size_t c = 0; c < components->size(); ++c) {
                const Json& entry = (*components)[c];
                const Path entryPath = listPath / c;
                if (!entry.isObject()) {
                    fail(entryPath, fmt::format("a component entry must be a JSON object, not {}",
                                                typeName(entry)));
                }
                allowOnly(entry, entryPath, {"type", "enabled", "fields"});
                std::optional<Json> type = member(entry, "type");
                if (!type) {
                    fail(entryPath, "the component has no \"type\"");
                }
                plan.components[c].type = &readType(*type, entryPath / "type");
                if (std::optional<Json> enabled = member(entry, "enabled")) {
                    plan.components[c].enabled = readBool(*enabled, entryPath / "enabled");
                }
            }
        }
    }

    // Each part may be missing by itself: a transform with only "position" leaves the plan's
    // rotation and scale as they were.
    void readTransform(const Json& transform, const Path& at, SceneFile::ObjectPlan& plan) const {
        if (!transform.isObject()) {
            fail(at, fmt::format("\"transform\" must be an object, not {}", typeName(transform)));
        }
        allowOnly(transform, at, {"position", "rotation", "scale"});
        if (std::optional<Json> position = member(transform, "position")) {
            plan.position = readVec3(*position, at / "position");
        }
        if (std::optional<Json> rotation = member(transform, "rotation")) {
            // The file gives three angles in degrees, and the plan holds the converted rotation.
            // Going through readVec3() means that four numbers are refused.
            plan.rotation = fromEulerDegrees(readVec3(*rotation, at / "rotation"));
        }
        if (std::optional<Json> scale = member(transform, "scale")) {
            plan.scale = readVec3(*scale, at / "scale");
        }
    }

    // A missing parent and an explicit null mean the same, a root.
    void readParent(const Json& object, const Path& at, SceneFile::ObjectPlan& plan) const {
        std::optional<Json> parent = member(object, "parent");
        if (!parent || parent->isNull()) {
            return;
        }
        plan.parent = readObjectId(*parent, at / "parent");
        // The plan has to be an element of plans_ itself, not a copy, for the subtraction to give
        // its index. checkCycles() would catch this case too, but here the message can say plainly
        // what is wrong.
        if (plan.parent == static_cast<int>(&plan - plans_.data())) {
            fail(at / "parent", fmt::format("object \"{}\" is its own parent", plan.id));
        }
    }

    // An object has at most one parent, so it is enough to follow parents upwards from each object
    // in turn. Each object is walked once overall, because a walk ends where an earlier one has
    // been.
    void checkCycles(const Path& objectsPath) const {
        // 0: not visited, 1: on the current walk, 2: known to reach a root.
        std::vector<char> state(plans_.size(), 0);
        std::vector<int> walk;
        for (std::size_t start = 0; start < plans_.size(); ++start) {
            walk.clear();
            int i = static_cast<int>(start);
            while (i >= 0 && state[i] == 0) {
                state[i] = 1;
                walk.push_back(i);
                i = plans_[i].parent;
            }
            // State 1 can only come from this walk, as earlier ones were raised to 2. If object 0
            // has parent 1, 1 has 2 and 2 has 1, the walk 0, 1, 2 returns to 1, and the error
            // names object 1, which lies on the loop, not object 0, which merely leads to it.
            if (i >= 0 && state[i] == 1) {
                fail(objectsPath / static_cast<std::size_t>(i) / "parent",
                     fmt::format("the parents of \"{}\" form a cycle", plans_[i].id));
            }
            // The walk ended at a root or at an object known to reach one, so everything on it
            // reaches a root as well.
            for (int w : walk) {
                state[w] = 2;
            }
        }
    }

    // Goes over the component entries a second time. readObject() has already checked that they
    // form an array of objects with known types, so only the fields are tested here.
    void readFields(const Json& object, const Path& at, SceneFile::ObjectPlan& plan) {
        std::optional<Json> components = member(object, "components");
        if (!components) {
            return;
        }
        for (std::size_t c = 0; c < components->size(); ++c) {
            const Json& entry = (*components)[c];
            std::optional<Json> fields = member(entry, "fields");
            if (!fields) {
                continue;
            }
            const Path componentsPath = at / "components";
            const Path entryPath = componentsPath / c;
            const Path fieldsPath = entryPath / "fields";
            if (!fields->isObject()) {
                fail(fieldsPath,
                     fmt::format("\"fields\" must be an object, not {}", typeName(*fields)));
            }
            SceneFile::ComponentPlan& component = plan.components[c];
            component.fields.reserve(fields->size());
            for (std::size_t f = 0; f < fields->size(); ++f) {
                const std::string_view name = fields->key(f);
                const Json value = (*fields)[f];
                const Path fieldPath = fieldsPath / name;
                const FieldInfo* field = component.type->field(name);
                if (!field) {
                    fail(fieldPath,
                         fmt::format("{} has no field \"{}\"", component.type->name, name));
                }
                // Settings keep the order of the file, and the builder applies them in that order.
                // The field pointer belongs to the component type, not to the plan.
                component.fields.push_back({field, readValue(*field->type, value, fieldPath)});
            }
        }
    }

    // Each kind must yield the very alternative that SceneBuilder::apply() takes out with std::get
    // for that kind, so the two switches have to change together. Lists and structs call back into
    // this function for their parts, which allows any nesting the types describe.
    SceneFile::FieldValue readValue(const FieldType& type, const Json& value, const Path& at) {
        switch (type.kind) {
            case FieldKind::Bool:
                return {readBool(value, at)};
            case FieldKind::Int:
                return {readInt(value, at)};
            case FieldKind::Float:
                return {readFloat(value, at)};
            case FieldKind::String:
                return {readString(value, at, "the value")};
            case FieldKind::Vec3:
                return {readVec3(value, at)};
            case FieldKind::Color:
                return {readColor(value, at)};
            case FieldKind::Enum:
                return {readEnum(type, value, at)};
            case FieldKind::Object:
                return {readObjectRef(value, at)};
            case FieldKind::Component:
                return {readComponentRef(type, value, at)};
            // Each element extends the path by its index, so a bad second element is reported at
            // .../1. An empty array is valid and makes the builder resize the list to zero.
            case FieldKind::List: {
                if (!value.isArray()) {
                    fail(at, fmt::format("expected a list of {}, not {}",
                                         kindName(type.element->kind), typeName(value)));
                }
                std::vector<SceneFile::FieldValue> items;
                items.reserve(value.size());
                for (std::size_t i = 0; i < value.size(); ++i) {
                    items.push_back(readValue(*type.element, value[i], at / i));
                }
                return {std::move(items)};
            }
            case FieldKind::Event:
                return {readEvent(value, at)};
            case FieldKind::Struct:
                return {readStruct(type, value, at)};
        }
        // Reached only if the kind is none of the enumerators; each case above returns or fails.
        fail(at, "a field of an unknown kind");
    }

    // Records just the members that are written in the file, so a struct may be given in part. A
    // member value can itself be a list or a struct, as it goes through readValue().
    std::vector<SceneFile::MemberSetting> readStruct(const FieldType& type, const Json& value,
                                                     const Path& at) {
        if (!value.isObject()) {
            fail(at, fmt::format("expected an object of named members, not {}", typeName(value)));
        }
        std::vector<SceneFile::MemberSetting> members;
        members.reserve(value.size());
        for (std::size_t m = 0; m < value.size(); ++m) {
            const std::string_view name = value.key(m);
            const Json memberValue = value[m];
            const Path memberPath = at / name;
            const FieldMember* member = type.member(name);
            if (!member) {
                fail(memberPath, fmt::format("no member \"{}\" here", name));
            }
            members.push_back({member, readValue(*member->type, memberValue, memberPath)});
        }
        return members;
    }

    // Both spellings end as the number. A number must equal one of the listed values: with values
    // 1 and 2, a 3 is refused, even if the enum is meant to be combined bit by bit.
    int readEnum(const FieldType& type, const Json& value, const Path& at) const {
        if (value.isString()) {
            const std::string_view name = value.string();
            for (const auto& [enumName, number] : type.enumValues) {
                if (enumName == name) {
                    return number;
                }
            }
        } else if (value.isInteger()) {
            const int number = readInt(value, at);
            for (const auto& [enumName, enumNumber] : type.enumValues) {
                if (enumNumber == number) {
                    return number;
                }
            }
        } else {
            fail(at, fmt::format("expected an enum name or number, not {}", typeName(value)));
        }
        // Only a string or an integer without a match gets here. The first name takes no
        // separator, so the message lists "Off, On" with no leading comma.
        std::string names;
        for (const auto& [enumName, number] : type.enumValues) {
            names += names.empty() ? "" : ", ";
            names += enumName;
        }
        fail(at, fmt::format("{} is not one of {}", shown(value), names));
    }

    // A null gives a default index, meaning no object. Since "ref" is the only key allowed, a
    // component reference written into an object field is reported, not cut down to its object.
    SceneFile::ObjectIndex readObjectRef(const Json& value, const Path& at) const {
        if (value.isNull()) {
            return {};
        }
        if (!value.isObject()) {
            fail(at, fmt::format("expected an object reference {{\"ref\": id}} or null, not {}",
                                 shown(value)));
        }
        allowOnly(value, at, {"ref"});
        std::optional<Json> ref = member(value, "ref");
        if (!ref) {
            fail(at, "an object reference needs \"ref\"");
        }
        return {readObjectId(*ref, at / "ref")};
    }

    // Resolves the object, settles which class to look for, finds the component that lookup will
    // give and checks that the field can hold it. Unlike readObjectRef() it cannot be const,
    // because the class tests may add to prototypes_.
    SceneFile::ComponentIndex readComponentRef(const FieldType& type, const Json& value,
                                               const Path& at) {
        if (value.isNull()) {
            return {};
        }
        if (!value.isObject()) {
            fail(at, fmt::format(
                         "expected a component reference {{\"ref\": id, \"component\": type}} or "
                         "null, not {}",
                         shown(value)));
        }
        allowOnly(value, at, {"ref", "component"});
        std::optional<Json> ref = member(value, "ref");
        if (!ref) {
            fail(at, "a component reference needs \"ref\"");
        }
        const int object = readObjectId(*ref, at / "ref");
        // Both the pointer and what it points to may be null, which means that the field names no
        // class of its own; the JSON must then have "component". Where it is given, "component"
        // takes precedence over the field's class.
        const ComponentType* fieldClass = type.componentClass ? *type.componentClass : nullptr;
        const ComponentType* wanted = fieldClass;
        if (std::optional<Json> component = member(value, "component")) {
            wanted = &readType(*component, at / "component");
        } else if (!wanted) {
            fail(at, "name the component: {\"ref\": id, \"component\": type}");
        }
        // The component that GetComponent would find there, as the builder will look it up.
        const SceneFile::ComponentPlan* found = nullptr;
        // The first match in list order wins. If an object lists a derived component and then one
        // of its base class, a search for the base finds the derived one.
        for (const SceneFile::ComponentPlan& candidate : plans_[object].components) {
            if (isA(*candidate.type, *wanted)) {
                found = &candidate;
                break;
            }
        }
        if (!found) {
            fail(at,
                 fmt::format("object \"{}\" has no {} component", plans_[object].id, wanted->name));
        }
        // The test is made on the component actually found, not on the class asked for, since a
        // search by base class can turn up a subclass. An exact match with the field's own class
        // needs no test.
        if (found->type != fieldClass && !type.accepts(prototype(*found->type))) {
            fail(at, fmt::format("the field cannot hold a {} component", found->type->name));
        }
        // The class asked for is stored, not the one found, because the builder repeats the search
        // with it.
        return {object, wanted};
    }

    // Checks a call's operation and argument against the component type it names, so that a wrong
    // name or argument is reported with its place in the file.
    std::vector<SceneFile::EventCall> readEvent(const Json& value, const Path& at) const {
        if (!value.isArray()) {
            fail(at,
                 fmt::format("expected a scene event (a list of calls), not {}", typeName(value)));
        }
        std::vector<SceneFile::EventCall> calls(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            const Json& entry = value[i];
            const Path callPath = at / i;
            SceneFile::EventCall& call = calls[i];
            if (!entry.isObject()) {
                fail(callPath,
                     fmt::format("a call must be a JSON object, not {}", typeName(entry)));
            }
            allowOnly(entry, callPath, {"target", "component", "op", "arg"});
            std::optional<Json> target = member(entry, "target");
            if (!target) {
                fail(callPath, "the call has no \"target\"");
            }
            call.target = readObjectId(*target, callPath / "target");
            std::optional<Json> op = member(entry, "op");
            if (!op) {
                fail(callPath, "the call has no \"op\"");
            }
            call.operation = readString(*op, callPath / "op", "an operation");
            // This start value serves calls on the object itself, whose one operation, SetActive,
            // takes a bool. A named component replaces it with what its operation wants.
            ArgKind wants = ArgKind::Bool;
            if (std::optional<Json> component = member(entry, "component")) {
                call.componentType = &readType(*component, callPath / "component");
                const Operation* operation = call.componentType->operation(call.operation);
                if (!operation) {
                    fail(callPath / "op", fmt::format("{} has no operation \"{}\"",
                                                      call.componentType->name, call.operation));
                }
                wants = operation->argument;
            } else if (call.operation != "SetActive") {
                fail(callPath / "op",
                     fmt::format("an object has only the operation SetActive, not \"{}\" (name "
                                 "a \"component\" to call one of its operations)",
                                 call.operation));
            }
            std::optional<Json> arg = member(entry, "arg");
            // Without an argument the path stays at the call, so that an error does not point to a
            // key that is not there.
            call.argument = readArgument(arg, wants, arg ? callPath / "arg" : callPath);
        }
        return calls;
    }

    // Works out which kind the JSON value has and compares it with the wanted kind once, at the
    // end. A missing argument and a null both count as none, which suits operations that take
    // nothing.
    SceneFile::Argument readArgument(std::optional<Json> arg, ArgKind wants, const Path& at) const {
        SceneFile::Argument result;
        ArgKind given = ArgKind::None;
        if (!arg || arg->isNull()) {
            if (wants == ArgKind::Object) {
                // A null is a proper value for an object argument, so it returns at once; the
                // comparison below would see "none" and refuse it.
                return SceneFile::ObjectIndex{};
            }
        } else if (arg->isBool()) {
            given = ArgKind::Bool;
            result = arg->boolean();
        } else if (arg->isInteger() && wants != ArgKind::Float) {
            // Integers come here unless a float is wanted. For a float operation, 2 goes on to the
            // next branch and becomes 2.0f, while 2.5 for an integer operation is read as a float
            // and refused at the end.
            given = ArgKind::Int;
            result = readInt(*arg, at);
        } else if (arg->isNumber()) {
            given = ArgKind::Float;
            result = readFloat(*arg, at);
        } else if (arg->isString()) {
            given = ArgKind::String;
            result = std::string(arg->string());
        } else if (arg->isObject()) {
            given = ArgKind::Object;
            result = readObjectRef(*arg, at);
        } else {
            fail(at, fmt::format("an argument cannot be {}", typeName(*arg)));
        }
        if (given != wants) {
            fail(at, fmt::format("the operation takes {}, given {}", argKindName(wants),
                                 argKindName(given)));
        }
        return result;
    }

    // Comparing addresses first avoids making a component for the common exact match. The order of
    // the parameters matters: a derived type is a base, not the other way round.
    bool isA(const ComponentType& actual, const ComponentType& wanted) {
        return &actual == &wanted || wanted.isInstance(prototype(actual));
    }

    // Subclass and handle-class checks need a component of the type; a bare one, never added to
    // a world, serves (component constructors only set defaults).
    const Component& prototype(const ComponentType& type) {
        auto& slot = prototypes_[&type];
        // Made on first use and kept in the map, so a type is constructed at most once per Checker
        // and the returned reference stays good as long as the Checker lives.
        if (!slot) {
            slot = type.create();
        }
        return *slot;
    }

    std::string file_;
    std::optional<Json> root_;
    std::vector<SceneFile::ObjectPlan> plans_;
    // From an object's id to its index in plans_.
    std::unordered_map<std::string, int> ids_;
    std::unordered_map<const ComponentType*, std::unique_ptr<Component>> prototypes_;
};

}  // namespace

std::string SceneFile::readText(const std::filesystem::path& path) {
    std::error_code error;
    // The overload with an error code does not throw, so a failure can be reported as a SceneError
    // with the path. A directory sets no error and gets the text "not a regular file".
    const bool regular = std::filesystem::is_regular_file(path, error);
    const auto size = regular ? std::filesystem::file_size(path, error) : 0;
    if (!regular || error) {
        throw SceneError(path.string(), "",
                         "cannot read the file: " +
                             (error ? error.message() : std::string("not a regular file")));
    }
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileBytes) {
        throw SceneError(path.string(), "",
                         fmt::format("the file is {:.1f} MiB, more than the {} MiB a scene file "
                                     "may be; split the level",
                                     static_cast<double>(size) / (1024.0 * 1024.0),
                                     kMaxFileBytes / (1024 * 1024)));
    }
    std::string text;
    // Reserving first and resizing to less afterwards leaves at least kPadding bytes of spare
    // capacity behind the text. read() reports that room to the parser, so the order of these two
    // lines matters.
    text.reserve(size + JsonDocument::kPadding);
    text.resize(size);
    // Binary mode keeps the number of bytes equal to the file size; translated line endings would
    // make the read fall short.
    std::ifstream in(path, std::ios::binary);
    // A short read sets the stream's fail state, so a file that shrank after its size was taken
    // ends as an error, not as text with zeros at its end.
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(size))) {
        throw SceneError(path.string(), "", "cannot read the file");
    }
    return text;
}

SceneFile SceneFile::read(const std::filesystem::path& path) {
    // The optional lets the document be filled inside the block and outlive the text. That holds
    // only while JsonDocument keeps no view into the text it parsed.
    std::optional<JsonDocument> document;
    {
        // The text goes as soon as it is read: a large scene holds a lot of it.
        const std::string text = readText(path);
        document.emplace(parseJson(text, path.string(), text.capacity() - text.size()));
    }
    return check(*document, path.string());
}

// The label serves only to name the source in errors and in the result. It is moved away last,
// after parseJson() has used it.
SceneFile SceneFile::parse(std::string_view text, std::string fileLabel) {
    const JsonDocument document = parseJson(text, fileLabel);
    return check(document, std::move(fileLabel));
}

// Recasts the parser's own exception as a SceneError, keeping its path and position, so callers
// handle bad syntax and bad content in one way.
JsonDocument SceneFile::parseJson(std::string_view text, const std::string& fileLabel,
                                  std::size_t readableAfter) {
    try {
        return JsonDocument::parse(text, readableAfter);
    } catch (const JsonDocument::SyntaxError& e) {
        throw SceneError(fileLabel, e.path(), "broken JSON: " + e.reason(), e.location().line,
                         e.location().column);
    }
}

SceneFile SceneFile::check(const JsonDocument& document, std::string fileLabel) {
    SceneFile file;
    // The checker gets a copy of the label, as the original is moved into the result below. If
    // run() throws, the half-filled result is dropped and the caller sees only the error.
    Checker checker(fileLabel);
    file.objects_ = checker.run(document.root(), file.componentCount_);
    file.file_ = std::move(fileLabel);
    return file;
}

}  // namespace engine
