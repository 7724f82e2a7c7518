#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include "engine/core/Math.h"

namespace engine {
class Collider;
}

namespace engine::detail {

/// Bullet's tree broadphase with a flat grid of every proxy's bounds beside it, for sphere
/// overlaps. A query through the trees reads a node and a proxy per object found, scattered in
/// memory; the grid keeps the bounds in rows of cells, so a query reads a few runs of packed
/// boxes instead. The grid is a snapshot: a proxy that joins or gets new bounds after it was
/// built is looked at on its own (from its live bounds) until the next rebuild, which comes
/// once those looks have cost about as much as a rebuild. Every bounds change passes through
/// this class, so the grid never misses one. It knows the physics scene's proxies, to keep
/// what a query reports of each next to its bounds.
///
/// A proxy's record is found from the user index 3 of its collision object, which holds the
/// record's position: the per-move bookkeeping then costs one read of an object Bullet has just
/// read, not a hash lookup. The broadphase owns that index on every object it holds.
///
/// A crowd of kinematic bodies overlaps itself everywhere, and the pair filter turns all those
/// pairs down; so a static or kinematic proxy (no trigger) that moves clear of every trigger
/// and dynamic body is not walked through the trees: only what the walk would have counted is
/// kept, up to the point where the count no longer changes the cleanup of stale pairs. The
/// pairs, their order and the cleanup come out as Bullet's walk makes them.
class IndexedBroadphase final : public btDbvtBroadphase {
  public:
    /// What a query needs to know of an object to report it, fixed for the life of its proxy
    /// (a collider that turns into a trigger or back leaves the broadphase and joins again).
    struct Payload {
        /// The ColliderProxy, or the BodyProxy when `body`.
        void* owner = nullptr;
        /// The collider of a ColliderProxy.
        Collider* collider = nullptr;
        bool body = false;
        bool trigger = false;
    };
    /// Bounds as a query reads them; a proxy that left the grid keeps a box no sphere touches.
    struct Box {
        float lo[3];
        float hi[3];
    };
    /// An object whose bounds touch a query's sphere.
    struct Candidate {
        const Payload* payload;
        /// The bounds lie inside the sphere: whatever they hold touches it.
        bool inside;
    };

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    /// To be called after the flags that decide what the object can pair with (static,
    /// kinematic, no contact response) change while it is in the broadphase.
    void pairingChanged(btBroadphaseProxy* proxy);
    /// Takes the unique id the next proxy would get, for a proxy made later (Bullet orders the
    /// two sides of a pair by these ids).
    int reserveUid() { return ++m_gid; }
    /// The next proxy made gets `uid` (one reserved before) instead of a new one.
    void giveNextProxyUid(int uid) { nextUid_ = uid; }

    /// Appends to `out` every object whose bounds touch the sphere, in an order set by where the
    /// objects are and the order they joined (never by their addresses). The payloads stay
    /// valid until the broadphase next changes.
    void touchingSphere(Vec3 center, float radius, std::vector<Candidate>& out);

  private:
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    /// Slots from this bit on are in the list of proxies too large for a cell.
    static constexpr std::uint32_t kLargeSlot = 0x80000000u;
    struct Record {
        const btBroadphaseProxy* proxy;
        /// Where the grid holds it, or kNoSlot.
        std::uint32_t slot;
        /// Position in `loose_`, or kNoSlot.
        std::uint32_t loose;
        /// Position in `pairables_`, or kNoSlot.
        std::uint32_t pairing;
        Payload payload;
    };
    /// A query reads a loose proxy's payload from its record: a crowd's proxies are all loose
    /// until the first query builds the grid, and a copy here would cost each its size again.
    struct Loose {
        const btBroadphaseProxy* proxy;
        /// Position in `records_`.
        std::uint32_t record;
    };

    static std::uint32_t recordAt(const btBroadphaseProxy* proxy);
    /// Puts the record at `at` (its proxy's index follows it).
    void place(std::uint32_t at, const Record& record);
    void loosen(std::uint32_t at);
    void unpair(std::uint32_t record);
    bool touchesPairable(const btDbvtAabbMm& volume) const;
    void countOverlaps(const btDbvtNode* leaf);
    void rebuild();

    // Every proxy, in the order they joined (a leaving one's place goes to the last).
    std::vector<Record> records_;
    // The proxies a moving kinematic or static one can pair with: triggers and dynamic bodies.
    std::vector<const btDbvtProxy*> pairables_;
    std::vector<const btDbvtNode*> stack_;
    // Proxies outside the grid: joined or moved since it was built.
    std::vector<Loose> loose_;
    // Proxies looked at on their own since the last rebuild, summed over queries.
    std::size_t looseLooks_ = 0;
    // A reserved unique id for the next proxy, or 0.
    int nextUid_ = 0;

    // The grid: square cells on the X/Z plane, rows along X; entries sorted by the cell holding
    // their centre, so a row's run of cells is one run of entries.
    float originX_ = 0.0f;
    float originZ_ = 0.0f;
    float cell_ = 1.0f;
    int columns_ = 0;
    int rows_ = 0;
    // The largest half-width on X or Z of a gridded entry: how far it reaches out of its cell.
    float reach_ = 0.0f;
    std::vector<std::uint32_t> cellStart_;
    // The gridded boxes by bound and axis (loX, loY, loZ, hiX, hiY, hiZ), so that a run is
    // tested in vector steps.
    std::vector<float> bounds_[6];
    std::vector<Payload> payloads_;
    std::vector<Box> largeBoxes_;
    std::vector<Payload> largePayloads_;
    // Query scratch: the runs of entries a query reads.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs_;
    std::vector<float> nearest_;
    std::vector<float> farthest_;
};

}  // namespace engine::detail
