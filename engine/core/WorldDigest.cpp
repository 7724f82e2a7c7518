/*
 * Reduces a world to one 64-bit number by feeding its state, piece by piece and in a fixed order,
 * into a running hash. The clocks and random state go in first, then the log, then each live
 * object followed by its components. Component fields are walked through their registered type
 * descriptions, recursing into lists and structs. The order of the calls is part of the result, so
 * moving, adding or dropping one changes the digests of otherwise equal worlds.
 */
#include "engine/core/WorldDigest.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// FNV-1a over the bytes fed in: simple, and the same on every machine.
class Hasher {
  public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            // The xor comes before the multiply, and the product wraps modulo 2^64. Each step
            // depends on the hash so far, so the same bytes in another order give another result.
            hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
        }
    }
    // The length goes in first to mark where a text ends: without it, "ab" then "c" would feed the
    // same bytes as "a" then "bc".
    void text(std::string_view s) {
        number(s.size());
        bytes(s.data(), s.size());
    }
    // Hashes the bytes of the value as stored, so its width counts (an 8-bit 1 and a 32-bit 1
    // differ) and so does its exact bit pattern (0.0f and -0.0f differ). The assertion keeps out
    // pointers, whose addresses vary between runs, and structs, whose padding bytes may hold
    // anything.
    template <class T>
    void number(T value) {
        static_assert(std::is_arithmetic_v<T>);
        bytes(&value, sizeof value);
    }
    void vec(Vec3 v) {
        number(v.x);
        number(v.y);
        number(v.z);
    }
    // Identifies the target by slot index and generation instead of by address. The last number
    // tells a reference that still resolves from one that doesn't, even when both carry the same
    // slot.
    void slot(const RefBase& ref) {
        const SlotId id = ref.slotId();
        number(id.index);
        number(id.generation);
        number(ref.entity() != nullptr);
    }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

void field(Hasher& h, const FieldType& type, const void* at) {
    switch (type.kind) {
        case FieldKind::Bool:
            h.number(*static_cast<const bool*>(at));
            break;
        case FieldKind::Int:
            h.number(*static_cast<const int*>(at));
            break;
        case FieldKind::Float:
            h.number(*static_cast<const float*>(at));
            break;
        case FieldKind::String:
            h.text(type.textGet(at));
            break;
        case FieldKind::Vec3:
            h.vec(*static_cast<const Vec3*>(at));
            break;
        case FieldKind::Color: {
            const auto& c = *static_cast<const Color*>(at);
            h.number(c.r);
            h.number(c.g);
            h.number(c.b);
            h.number(c.a);
            break;
        }
        case FieldKind::Enum:
            h.number(type.enumGet(at));
            break;
        case FieldKind::Object:
        case FieldKind::Component:
            h.slot(*static_cast<const RefBase*>(at));
            break;
        case FieldKind::List: {
            const std::size_t n = type.listSize(at);
            // The count keeps neighbouring lists apart, as the length does for text. A struct
            // needs none, because its type fixes its members.
            h.number(n);
            for (std::size_t i = 0; i < n; ++i) {
                // The const_cast is there only to call listAt; the element is just read.
                field(h, *type.element, type.listAt(const_cast<void*>(at), i));
            }
            break;
        }
        case FieldKind::Struct:
            for (const FieldMember& member : type.members) {
                field(h, *member.type, member.in(at));
            }
            break;
        case FieldKind::Event:
            // Bindings are scene data, fixed once loaded.
            break;
    }
}

}  // namespace

std::uint64_t WorldDigest::take(World& world) {
    Hasher h;
    const Time& time = world.time();
    h.number(time.frameCount);
    h.number(time.timeSinceStart);
    h.number(time.realTimeSinceStart);
    h.number(time.timeScale);
    h.text(world.random().state());

    const Log& log = world.log();
    h.number(log.errorCount());
    // Moves this digest's own cursor forward, so take() changes state: a second call on an
    // unchanged world doesn't see the same lines again. Runs being compared must therefore take
    // their digests at the same points.
    log_.next(log, [&](const LogLine& line) {
        h.number(line.frame);
        h.number(static_cast<int>(line.level));
        h.text(line.text.view());
    });

    for (const auto& object : world.objects()) {
        // Empty entries add nothing to the hash, so they don't affect the digest.
        if (!object) {
            continue;
        }
        h.text(object->name());
        h.text(object->tag());
        h.number(object->layer());
        h.number(object->activeSelf());
        h.number(object->activeInHierarchy());
        h.number(object->scene());
        const Transform& t = object->transform();
        h.vec(t.localPosition());
        const Quat q = t.localRotation();
        h.number(q.w);
        h.number(q.x);
        h.number(q.y);
        h.number(q.z);
        h.vec(t.localScale());
        for (const auto& component : object->components()) {
            const ComponentType& type = component->type();
            h.text(type.name);
            h.number(component->enabled());
            for (const FieldInfo& info : type.fields) {
                field(h, *info.type, info.in(*component));
            }
        }
    }
    return h.value();
}

}  // namespace engine
