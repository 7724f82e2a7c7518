#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/JsonDocument.h"

namespace engine {

/// A scene file (see docs/scene-format.md) read and checked against the component registry, with
/// every name resolved: the plan a SceneBuilder turns into objects. Nothing in it is in play, and
/// nothing in a file can name code other than registered component types and operations.
///
/// Reading throws SceneError naming the file, the JSON path and what is wrong; a file that reads
/// without an error builds without one.
class SceneFile {
  public:
    /// An object of this file by its index in `objects()`; -1 is none (a null reference).
    struct ObjectIndex {
        int index = -1;
    };
    /// The first component of `type` (or of a subclass) on an object of this file.
    struct ComponentIndex {
        int object = -1;
        const ComponentType* type = nullptr;
    };
    /// The argument of a scene event call; object arguments by index.
    using Argument = std::variant<std::monostate, bool, int, float, std::string, ObjectIndex>;
    /// One scene event call; `componentType` null means the object itself ("SetActive").
    struct EventCall {
        int target = -1;
        const ComponentType* componentType = nullptr;
        std::string operation;
        Argument argument;
    };
    struct MemberSetting;
    /// A checked field value. Enums are held as their number, colours as Color, structs as the
    /// members the file sets; which alternative is set follows the field's FieldKind.
    struct FieldValue {
        std::variant<bool, int, float, std::string, Vec3, Color, ObjectIndex, ComponentIndex,
                     std::vector<FieldValue>, std::vector<EventCall>, std::vector<MemberSetting>>
            data;
    };
    struct MemberSetting {
        const FieldMember* member = nullptr;
        FieldValue value;
    };
    struct FieldSetting {
        const FieldInfo* field = nullptr;
        FieldValue value;
    };
    struct ComponentPlan {
        const ComponentType* type = nullptr;
        bool enabled = true;
        std::vector<FieldSetting> fields;
    };
    struct ObjectPlan {
        std::string id;
        std::string name;
        std::string tag = "Untagged";
        int layer = 0;
        bool active = true;
        /// A template root: kept out of play with its children, only copied.
        bool isTemplate = false;
        /// Local to the parent; the rotation is given in Euler degrees in the file.
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 scale{1.0f};
        int parent = -1;
        std::vector<ComponentPlan> components;
    };

    /// The largest scene, template or build-list file read: five times the 10,000-object
    /// benchmark scene. Reading one takes about four times its size in memory for a moment (six
    /// when it is read at once: see JsonDocument::Pieces).
    static constexpr std::uintmax_t kMaxFileBytes = 32 * 1024 * 1024;

    /// Reads and checks the file at `path`; errors name the path as given.
    static SceneFile read(const std::filesystem::path& path);
    /// Reads a whole file into memory; throws SceneError when it cannot be read or is larger
    /// than kMaxFileBytes (checked before reading). The string's capacity leaves
    /// JsonDocument::kPadding bytes after the text, so parseJson can read it in place.
    static std::string readText(const std::filesystem::path& path);
    /// Checks `text`, the contents of a file that errors call `fileLabel`.
    static SceneFile parse(std::string_view text, std::string fileLabel);
    /// Reads `text` as JSON (the first half of parse); throws SceneError for broken JSON.
    /// `readableAfter` as in JsonDocument::parse.
    static JsonDocument parseJson(std::string_view text, const std::string& fileLabel,
                                  std::size_t readableAfter = 0);
    /// Checks a parsed file (the second half of parse).
    static SceneFile check(const JsonDocument& document, std::string fileLabel);

    const std::string& file() const { return file_; }
    /// The objects in file order; parents may come after their children.
    const std::vector<ObjectPlan>& objects() const { return objects_; }
    std::size_t componentCount() const { return componentCount_; }

  private:
    std::string file_;
    std::vector<ObjectPlan> objects_;
    std::size_t componentCount_ = 0;
};

}  // namespace engine
