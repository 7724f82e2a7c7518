/*
 * Turns the running world into one compact, repeatable record per step. beforeStep encodes the
 * input, the step runs, and afterStep gathers level, entities, HUD, shots, debug drawing and log
 * lines into a ReplayFrame and returns its encoding. Entities travel as a byte string of changes
 * against the values kept in tracked_, the rest as JSON keys, many of them left out when nothing
 * is new. The members that remember earlier values must therefore change in step with what is
 * written, or a reader adding up the changes drifts away from the world.
 */
#include "apps/zsim/Recorder.h"

#include <cmath>
#include <numbers>
#include <set>

#include <fmt/format.h>

#include "apps/zsim/Reporter.h"
#include "engine/content/ContentCache.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/debug/DebugDraw.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/enemies/DeadZombie.h"
#include "game/enemies/EnemyBullet.h"
#include "game/enemies/NewEnemyAi.h"
#include "game/enemies/ShootingEnemy.h"
#include "game/enemies/ZombieAI.h"
#include "game/level/GameController.h"
#include "game/scripting/vSimpleDoor.h"
#include "game/weapons/AmmoCollect.h"
#include "plugins/hud/HudCanvas.h"
#include "plugins/shooter/AIController.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/Rocket.h"
#include "plugins/shooter/Weapon.h"

namespace zsim {

namespace {

// The tables the header carries; a frame stores indices into them.
enum Kind { Player, Zombie, Human, Corpse, Pickup, Key, Door, RocketKind, Bullet };
// The order has to match Kind, since a frame stores only the number: RocketKind is 7, and entry 7
// is "rocket".
constexpr std::array kKinds{"player", "zombie", "human",  "corpse", "pickup",
                            "key",    "door",   "rocket", "bullet"};
enum State { Idle, Patrol, Chase, Attack, Dead, Dummy, Alive, Open, Closed, Locked, Flying };
// Paired with State in the same way: Locked is 9 and entry 9 is "locked". A state inserted in one
// list alone would shift the names of those after it.
constexpr std::array kStates{"idle",  "patrol", "chase",  "attack", "dead",  "dummy",
                             "alive", "open",   "closed", "locked", "flying"};
// One step is 360 / 4096, about 0.09 degrees. EntityDecoder::next has this number and the 100
// below written out as literals, so a change here needs the same change there.
constexpr int kHeadingSteps = 4096;
constexpr float kCentimetres = 100.0f;
// A shot is drawn this long at most: the viewer shows where it went, not the whole range.
constexpr float kShotDrawLength = 30.0f;

std::uint32_t slotKey(const engine::Entity& entity) {
    return entity.slotId().index;
}

// Rounds to the nearest centimetre: 1.234 m gives 123 and -1.234 m gives -123. Entity positions
// are subtracted as these integers, so rounding errors do not add up over the frames.
std::int32_t centimetres(float metres) {
    return static_cast<std::int32_t>(std::lround(metres * kCentimetres));
}

// Divides as double so that the JSON gets a short decimal: 1.234 m becomes 123 and then 1.23, not
// the long tail of a widened float.
double rounded(float metres) {
    return centimetres(metres) / static_cast<double>(kCentimetres);
}

// Writes seven bits per byte, lowest first, with the top bit set while more follow. 300 gives 0xAC
// 0x02: the low bits 0x2C plus 0x80, then 300 >> 7 = 2. Zero still takes one byte.
void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Folds the sign into the lowest bit so that small negative changes stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. Cast directly, -1 would take ten bytes.
void putSigned(std::string& out, std::int64_t v) {
    putVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

// A component's registered fields a person inspecting it can read: numbers, flags, texts,
// vectors, enum names and the names of the objects referred to.
nlohmann::json leafValue(const engine::FieldType& type, const void* at) {
    // The field arrives as a bare address, so the cast in each case has to match the type that the
    // kind stands for.
    switch (type.kind) {
        case engine::FieldKind::Bool:
            return *static_cast<const bool*>(at);
        case engine::FieldKind::Int:
            return *static_cast<const int*>(at);
        case engine::FieldKind::Float:
            return *static_cast<const float*>(at);
        case engine::FieldKind::String:
            return std::string(type.textGet(at));
        case engine::FieldKind::Vec3: {
            const auto& v = *static_cast<const engine::Vec3*>(at);
            return {rounded(v.x), rounded(v.y), rounded(v.z)};
        }
        case engine::FieldKind::Enum: {
            const int value = type.enumGet(at);
            // A value without a listed name falls through to the plain number, so it is still
            // recorded.
            for (const auto& [name, number] : type.enumValues) {
                if (number == value) {
                    return name;
                }
            }
            return value;
        }
        case engine::FieldKind::Object: {
            const auto* object = static_cast<const engine::ObjectRef*>(at)->get();
            return object ? nlohmann::json(object->name()) : nlohmann::json(nullptr);
        }
        // Null also stands for an unset object reference above; fieldsOf leaves nulls out.
        default:
            return nullptr;
    }
}

nlohmann::json fieldsOf(const engine::Component& component) {
    nlohmann::json fields = nlohmann::json::object();
    for (const engine::FieldInfo& info : component.type().fields) {
        nlohmann::json value = leafValue(*info.type, info.in(component));
        if (!value.is_null()) {
            fields[info.name] = std::move(value);
        }
    }
    return fields;
}

// Clamps before scaling so that a channel always fills exactly two digits: 0.5 gives 128, "80",
// and 1.5 gives "ff".
std::string tintHex(engine::Color c) {
    auto byte = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return fmt::format("#{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b));
}

}  // namespace

Recorder::Recorder(engine::World& world, const Reporter& reporter, bool downloads)
    : world_(world), reporter_(reporter), downloads_(downloads) {
    if (downloads_) {
        world_.service<engine::ContentCache>().keepEvents();
    }
    // Shapes collect in draws_ until afterStep hands them over. The height is dropped, since the
    // stored coordinates are x and z only.
    drawListener_ = world_.service<engine::DebugDraw>().listen(
        [this](std::uint64_t, std::span<const engine::DebugShape> shapes) {
            for (const engine::DebugShape& shape : shapes) {
                const bool sphere = shape.kind == engine::DebugShape::Kind::Sphere;
                draws_.push_back({sphere ? "sphere" : "line", rounded(shape.from.x),
                                  rounded(shape.from.z), rounded(shape.to.x), rounded(shape.to.z),
                                  rounded(shape.radius), tintHex(shape.color)});
            }
        });
}

// The listener captures this, so it has to be taken off before the recorder is gone. The world
// must still exist here.
Recorder::~Recorder() {
    world_.service<engine::DebugDraw>().unlisten(drawListener_);
}

// The two name tables go along so that a reader can name the numbers in the frames without these
// enums.
nlohmann::json Recorder::header() {
    return {{"format", "zsim-replay"},       {"version", 1},    {"frameSeconds", 1.0 / 60.0},
            {"digestFrames", kDigestFrames}, {"kinds", kKinds}, {"states", kStates},
            {"contentEvents", true}};
}

// Has to run while the input state is still the one the step will use. The encoding waits in
// frameInput_ until afterStep moves it into the frame.
void Recorder::beforeStep() {
    frameInput_ = input_.encode(world_.service<engine::Input>().state());
}

// classify sets kind and main together, which is why the static casts fit the component. The order
// of the tests is their priority: for zombies and armed humans, health at or below zero wins over
// what they are doing.
int Recorder::stateOf(const Tracked& tracked, const engine::GameObject& object) const {
    switch (tracked.kind) {
        case Player: {
            const auto* controller = static_cast<const shooter::PlayerController*>(tracked.main);
            return controller && controller->currentHealth <= 0.0f ? Dead : Alive;
        }
        case Zombie: {
            const auto& ai = *static_cast<const ZombieAI*>(tracked.main);
            if (ai.CurrentHealth <= 0) {
                return Dead;
            }
            if (ai.aiState == AiState::Dummy) {
                return Dummy;
            }
            if (!ai.IfChase) {
                return ai.Timeleft > 0.0f && !ai.startwalk ? Idle : Patrol;
            }
            // Measured between the two objects' positions with half a metre of slack: with an
            // AttackDistance of 2, a player 2.4 m away gives Attack and one 2.6 m away gives
            // Chase. Without a player it is Chase.
            const engine::GameObject* player = ai.player.get();
            const bool near =
                player && glm::length(player->transform().position() -
                                      object.transform().position()) <= ai.AttackDistance + 0.5f;
            return near ? Attack : Chase;
        }
        case Door: {
            const auto& door = *static_cast<const vSimpleDoor*>(tracked.main);
            // Locked is tested first, so a door flagged both locked and open is stored as Locked.
            return door.IsDoorLocked ? Locked : door.isOpen ? Open : Closed;
        }
        case Human:
            // The armed humans come in three classes; those of the framework keep no state.
            if (const auto* soldier = dynamic_cast<const NewEnemyAi*>(tracked.main)) {
                return soldier->Health <= 0                      ? Dead
                       : soldier->isInFov || soldier->heardSound ? Chase
                                                                 : Patrol;
            }
            if (const auto* shooterAi = dynamic_cast<const ShootingEnemy*>(tracked.main)) {
                return shooterAi->Health <= 0 ? Dead
                       : shooterAi->threat    ? Attack
                       : shooterAi->detected  ? Chase
                                              : Patrol;
            }
            return Patrol;
        case RocketKind:
        case Bullet:
            return Flying;
        case Corpse:
            return Dead;
        default:
            return Idle;
    }
}

// Settles on one kind for the object, gives it an id if it is new and appends one pair to seen. An
// object of no known kind leaves both lists untouched, which afterStep relies on.
void Recorder::classify(engine::GameObject& object, std::vector<std::pair<Tracked*, int>>& seen,
                        nlohmann::json& spawned) {
    // Looked up once and compared by address in the loop below, which runs over the components of
    // each active object in every frame.
    static const engine::ComponentType* const zombie = &engine::componentType<ZombieAI>();
    static const engine::ComponentType* const human =
        &engine::componentType<shooter::AIController>();
    static const engine::ComponentType* const corpse = &engine::componentType<DeadZombie>();
    static const engine::ComponentType* const pickup = &engine::componentType<AmmoCollect>();
    static const engine::ComponentType* const door = &engine::componentType<vSimpleDoor>();
    static const engine::ComponentType* const rocket = &engine::componentType<shooter::Rocket>();
    static const engine::ComponentType* const player =
        &engine::componentType<shooter::PlayerController>();
    static const engine::ComponentType* const button = &engine::componentType<engine::Button>();
    static const engine::ComponentType* const soldier = &engine::componentType<NewEnemyAi>();
    static const engine::ComponentType* const bullet = &engine::componentType<EnemyBullet>();

    int kind = -1;
    const engine::Component* main = nullptr;
    for (const auto& component : object.components()) {
        const engine::ComponentType* type = &component->type();
        // The shooting enemies share a base class that is not registered itself.
        const bool shooting = dynamic_cast<const ShootingEnemy*>(component.get()) != nullptr;
        int k = -1;
        if (type == zombie) {
            k = Zombie;
        } else if (type == player && object.compareTag("Player")) {
            k = Player;
        } else if (type == human || type == soldier || shooting) {
            k = Human;
        } else if (type == corpse) {
            k = Corpse;
        } else if (type == pickup) {
            k = Pickup;
        } else if (type == door) {
            k = Door;
        } else if (type == rocket) {
            k = RocketKind;
        } else if (type == bullet) {
            k = Bullet;
        } else if (type == button && object.name().ends_with("Key")) {
            k = Key;
        }
        // An enemy's brain decides over its other parts; otherwise the first kind found.
        const bool decides = k == Zombie || k == Player || type == soldier || shooting;
        // A corpse part followed by ZombieAI ends as Zombie, while an AIController after ZombieAI
        // changes nothing, because that type alone does not decide. Of several deciding parts the
        // last one wins.
        if (k >= 0 && (kind < 0 || decides)) {
            kind = k;
            main = component.get();
        }
    }
    if (kind < 0) {
        return;
    }
    // Insertion does not move a std::map's elements, so the pointers already in seen stay valid
    // while later objects are added.
    auto [it, fresh] = tracked_.try_emplace(slotKey(object));
    Tracked& t = it->second;
    // A slot whose object now has another kind counts as a new entity with a fresh id. Its values
    // start at zero, so the first changes stored are its absolute position; EntityDecoder resets
    // its entry on "spawn" to match.
    if (fresh || t.kind != kind) {
        t = Tracked{};
        t.id = nextId_++;
        t.kind = kind;
        spawned.push_back({t.id, kind, object.name()});
    }
    // Set again in every frame the object is seen, and before stateOf, which reads it. The
    // component is not owned here.
    t.main = main;
    seen.emplace_back(&t, stateOf(t, object));
}

std::string Recorder::afterStep() {
    ReplayFrame frame;
    nlohmann::json& meta = frame.meta;
    const engine::Time& time = world_.time();
    meta["f"] = time.frameCount;
    meta["t"] = time.realTimeSinceStart;
    // An empty input is left out; verifyReplay reads a missing "in" as an empty object.
    if (!frameInput_.empty()) {
        meta["in"] = std::move(frameInput_);
    }
    frameInput_ = nlohmann::json::object();
    if (downloads_) {
        if (auto events = world_.service<engine::ContentCache>().takeEvents(); !events.empty()) {
            meta["dl"] = encodeContentEvents(events);
        }
    }

    // Has to come before the entities: on a scene change it clears tracked_, which would leave the
    // pointers collected in seen dangling.
    writeLevel(meta);

    // The entities, in creation order.
    std::vector<std::pair<Tracked*, int>> seen;
    std::vector<engine::GameObject*> objects;
    nlohmann::json spawned = nlohmann::json::array();
    for (const auto& object : world_.objects()) {
        // An inactive object is skipped but keeps its entry in tracked_. If it returns with the
        // same kind, it goes on under its old id, with changes counted from its last stored
        // position.
        if (object && object->activeInHierarchy()) {
            const std::size_t before = seen.size();
            classify(*object, seen, spawned);
            // Keeps objects parallel to seen, so that objects[i] is the object of seen[i] in the
            // loop below.
            if (seen.size() > before) {
                objects.push_back(object.get());
            }
        }
    }
    if (!spawned.empty()) {
        meta["spawn"] = std::move(spawned);
    }
    std::string& bytes = frame.entities;
    putVarint(bytes, seen.size());
    std::int64_t lastId = 0;
    // True in frames 60 and 120 but not in 61, so an entity first seen in frame 61 gets its fields
    // stored in frame 120 at the earliest.
    const bool fieldsDue = time.frameCount % kDigestFrames == 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        Tracked& t = *seen[i].first;
        const engine::Transform& transform = objects[i]->transform();
        const engine::Vec3 p = transform.position();
        const engine::Vec3 f = transform.forward();
        const std::int32_t x = centimetres(p.x), y = centimetres(p.y), z = centimetres(p.z);
        // With x before z, zero points along +z and a quarter turn along +x. The result lies
        // between -0.5 and 0.5.
        const double turn = std::atan2(f.x, f.z) / (2.0 * std::numbers::pi);
        // The remainder keeps its sign in C++, so a full turn is added and the remainder taken
        // again: -0.25 turns gives -1024 and ends as 3072.
        const std::int32_t heading =
            (static_cast<std::int32_t>(std::lround(turn * kHeadingSteps)) % kHeadingSteps +
             kHeadingSteps) %
            kHeadingSteps;
        // Takes the short way round: from 4090 to 10 the plain difference is -4080, which becomes
        // 16. The reader wraps the sum back.
        std::int32_t turned = heading - t.heading;
        if (turned >= kHeadingSteps / 2) {
            turned -= kHeadingSteps;
        } else if (turned < -kHeadingSteps / 2) {
            turned += kHeadingSteps;
        }
        // These six numbers have to keep the order in which EntityDecoder::next reads them. An
        // entity that stands still, one id after its predecessor, takes six bytes: 2, four zeros
        // and the state. The id step is signed because an object that changed its kind has a newer
        // id than some objects behind it.
        putSigned(bytes, static_cast<std::int64_t>(t.id) - lastId);
        putSigned(bytes, x - t.x);
        putSigned(bytes, y - t.y);
        putSigned(bytes, z - t.z);
        putSigned(bytes, turned);
        putVarint(bytes, static_cast<std::uint64_t>(seen[i].second));
        lastId = t.id;
        t.x = x;
        t.y = y;
        t.z = z;
        t.heading = heading;
        t.state = seen[i].second;
        if (fieldsDue && t.main) {
            nlohmann::json now = fieldsOf(*t.main);
            nlohmann::json changed = nlohmann::json::object();
            // A new entity starts with no remembered fields, so all its readable fields go out the
            // first time.
            for (const auto& [name, value] : now.items()) {
                if (!t.fields.contains(name) || t.fields[name] != value) {
                    changed[name] = value;
                }
            }
            if (!changed.empty()) {
                meta["fields"][std::to_string(t.id)] = std::move(changed);
            }
            t.fields = std::move(now);
        }
    }

    writeHud(meta);
    writeShots(meta);
    if (!draws_.empty()) {
        meta["draws"] = std::move(draws_);
        draws_ = nlohmann::json::array();
    }
    writeLog(meta);
    if (fieldsDue) {
        // Stored as padded hex text, because JSON readers that hold numbers as doubles cannot keep
        // all 64 bits.
        meta["digest"] = fmt::format("{:016x}", digest_.take(world_));
    }
    return frame.encode();
}

void Recorder::writeLevel(nlohmann::json& meta) {
    const std::string scene = world_.service<engine::SceneManager>().activeSceneName();
    if (scene != scene_) {
        scene_ = scene;
        // Entities still present are announced again with new ids. nextId_ runs on, so ids of the
        // old scene are not given out twice.
        tracked_.clear();
        nlohmann::json level = {{"name", scene},
                                {"colliders", nlohmann::json::array()},
                                {"triggers", nlohmann::json::array()},
                                {"walkPoints", nlohmann::json::array()}};
        // Zombies can share walking points; the set lets each slot through once.
        std::set<std::uint32_t> points;
        for (engine::Collider* collider : world_.findAll<engine::Collider>()) {
            // Moving bodies (the player, the enemies, doors, rockets) are drawn as entities.
            engine::GameObject& root = collider->transform().root().gameObject();
            // The door is looked for on the root and on the collider's own object, so one nested
            // under a building is left out too.
            if (collider->attachedRigidBody() || root.compareTag("Player") ||
                root.getComponentInChildren<ZombieAI>() || root.getComponent<vSimpleDoor>() ||
                collider->gameObject().getComponent<vSimpleDoor>()) {
                continue;
            }
            const engine::Bounds b = collider->worldBounds();
            nlohmann::json box = {rounded(b.min.x), rounded(b.min.z), rounded(b.max.x),
                                  rounded(b.max.z)};
            (collider->isTrigger ? level["triggers"] : level["colliders"])
                .push_back(std::move(box));
        }
        for (const ZombieAI* ai : world_.findAll<ZombieAI>()) {
            for (const engine::ObjectRef& ref : ai->WalkPoints) {
                if (const engine::GameObject* point = ref.get();
                    point && points.insert(slotKey(*point)).second) {
                    const engine::Vec3 p = point->transform().position();
                    level["walkPoints"].push_back({rounded(p.x), rounded(p.z)});
                }
            }
        }
        meta["level"] = std::move(level);
        // Null equals neither an object nor an array, so writeHud, which runs later in the same
        // frame, writes all three in full next to the new level.
        hud_ = panels_ = markers_ = nullptr;
    }
    // Kept outside the scene test, so a mesh that is ready some frames after the level is still
    // recorded.
    if (const auto* nav = world_.findService<engine::NavigationWorld>();
        nav && nav->meshRevision() != navRevision_) {
        navRevision_ = nav->meshRevision();
        nlohmann::json edges = nlohmann::json::array();
        for (const auto& [a, b] : nav->boundaryEdges()) {
            edges.push_back({rounded(a.x), rounded(a.z), rounded(b.x), rounded(b.z)});
        }
        meta["nav"] = std::move(edges);
    }
}

void Recorder::writeHud(nlohmann::json& meta) {
    nlohmann::json hud = {{"countdown", reporter_.labelText("TimeText")},
                          {"ammo", reporter_.labelText("AmmoText")},
                          {"kills", GameController::zombieKill}};
    if (const engine::GameObject* player = world_.findWithTag("Player")) {
        if (const auto* controller = player->getComponent<shooter::PlayerController>()) {
            hud["health"] = std::lround(controller->currentHealth);
        }
    }
    // Compared and written as a whole even if one entry changed. frameView can therefore take the
    // latest "hud" without merging.
    if (hud != hud_) {
        meta["hud"] = hud;
        hud_ = std::move(hud);
    }
    nlohmann::json panels = nlohmann::json::array();
    for (const char* name : Reporter::panels()) {
        if (world_.find(name)) {
            panels.push_back(name);
        }
    }
    if (panels != panels_) {
        meta["panels"] = panels;
        panels_ = std::move(panels);
    }
    nlohmann::json markers = nlohmann::json::array();
    if (auto* canvas = world_.findService<hud::HudCanvas>()) {
        // Fractions are kept to three decimals: x = 100 on a screen 1920 wide gives 0.052.
        // Movements too small to change the rounded values do not write the list again.
        const engine::Vec2 screen = world_.service<engine::Input>().screenSize();
        for (const hud::DrawnMarker& m : canvas->drawn()) {
            // Screen positions as fractions of the screen, so the overlay scales.
            markers.push_back({m.label, tintHex(m.tint),
                               std::lround(m.screenPosition.x / screen.x * 1000) / 1000.0,
                               std::lround(m.screenPosition.y / screen.y * 1000) / 1000.0,
                               m.onScreen, std::lround(m.distance)});
        }
    }
    if (markers != markers_) {
        meta["markers"] = markers;
        markers_ = std::move(markers);
    }
}

// Infers shots from the magazines: a count lower than in the frame before means the weapon fired.
// A drop from 30 to 28 within one frame gives one line, a reload gives none, and a weapon seen for
// the first time only has its count noted.
void Recorder::writeShots(nlohmann::json& meta) {
    for (shooter::Weapon* weapon : world_.findAll<shooter::Weapon>()) {
        auto [it, fresh] = magazines_.try_emplace(slotKey(*weapon), weapon->ammoInMagazine);
        if (!fresh && weapon->ammoInMagazine < it->second) {
            const engine::Transform& from = weapon->transform().root();
            const engine::Vec3 p = from.position();
            // With a range of 100 the line is 30 m long, with a range of 12 it is 12 m.
            const engine::Vec3 f = from.forward() * std::min(weapon->range, kShotDrawLength);
            meta["shots"].push_back(
                {rounded(p.x), rounded(p.z), rounded(p.x + f.x), rounded(p.z + f.z)});
        }
        it->second = weapon->ammoInMagazine;
    }
}

// The cursor remembers how far it has read between frames. The "log" key comes into being with the
// first line, so quiet frames have none.
void Recorder::writeLog(nlohmann::json& meta) {
    log_.next(world_.log(), [&](const engine::LogLine& line) {
        meta["log"].push_back(engine::Log::format(line));
    });
}

}  // namespace zsim
