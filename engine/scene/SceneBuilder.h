#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneFile.h"

namespace engine {

class World;

/// Turns a checked SceneFile into objects of one scene, in four passes over the objects in file
/// order: create them (name, tag, layer, local transform, active flag), set their parents, add
/// their components (templates are marked here), set every field. Creation steps run only once
/// all four passes are done, so every field and reference is in place when onCreate runs.
///
/// The work can be spread over frames (advance with a budget): the objects are then held out of
/// play, made inactive, until activate() gives them their own flags back. The SceneFile must
/// outlive the builder.
class SceneBuilder {
  public:
    /// Create, parent, add components, set fields: each object is visited once per pass.
    static constexpr int kPasses = 4;

    struct Options {
        /// Keep the objects inactive until activate(), so that building may span frames outside
        /// a World::BuildScope. Without it the caller builds inside a BuildScope.
        bool hold = false;
        /// Every root object is a template (a named-resource file), "template" flag or not.
        bool rootsAreTemplates = false;
    };

    SceneBuilder(World& world, const SceneFile& file, SceneId scene, Options options);

    /// Does up to `budget` units of work (one unit: one object in one pass); true when all is
    /// built.
    bool advance(std::size_t budget);
    bool built() const { return pass_ == kPasses; }
    std::size_t workDone() const { return done_; }
    std::size_t totalWork() const { return file_.objects().size() * kPasses; }

    /// Held objects take their own active flags again; creation steps run, parents before
    /// children. Call once, after the build is complete.
    void activate();

    /// The objects made so far, in file order (handles: a held object could be destroyed).
    const std::vector<ObjectRef>& objects() const { return objects_; }

    /// Builds all of `file` into `scene` at once inside a World::BuildScope (abandoned if a
    /// component constructor throws); the creation steps have run when it returns.
    static std::vector<ObjectRef> build(World& world, const SceneFile& file, SceneId scene,
                                        bool rootsAreTemplates = false);

  private:
    void create(const SceneFile::ObjectPlan& plan);
    void attach(std::size_t index);
    void addComponents(std::size_t index);
    void setFields(std::size_t index);
    void apply(const FieldType& type, void* field, const SceneFile::FieldValue& value) const;
    Value argument(const SceneFile::Argument& argument) const;
    GameObject* object(int index) const;

    World& world_;
    const SceneFile& file_;
    SceneId scene_;
    Options options_;
    int pass_ = 0;
    std::size_t cursor_ = 0;
    std::size_t done_ = 0;
    std::vector<ObjectRef> objects_;
    std::vector<Ref<Component>> components_;
    // Where each object's components start in components_.
    std::vector<std::size_t> firstComponent_;
};

}  // namespace engine
