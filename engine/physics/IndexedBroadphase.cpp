#include "engine/physics/IndexedBroadphase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Prefetch.h"
#include "engine/physics/PhysicsScene.h"

namespace engine::detail {

namespace {

using Box = IndexedBroadphase::Box;
using Payload = IndexedBroadphase::Payload;

// A grid of about one cell for every two proxies keeps a query's runs long and its empty cells
// few; cells are never narrower than nine in ten proxies, so few proxies are too large for one.
constexpr float kProxiesPerCell = 2.0f;
constexpr float kSizePercentile = 0.9f;
constexpr float kSmallestCell = 1e-3f;
// Rebuilding costs about as much as looking at half the proxies on their own.
constexpr std::size_t kRebuildBase = 32;
// Past this many triggers and dynamic bodies, testing a moved proxy against each of them costs
// more than the tree walk it would spare.
constexpr std::size_t kMostPairablesScanned = 16;
// How much wider than its new bounds a moved proxy's tree volume may be, beyond Bullet's margin.
constexpr float kReachSlack = 0.01f;

// Squared distances from `c` to the nearest and the farthest points of the box.
void reach(const Box& box, const float* c, float& nearest, float& farthest) {
    nearest = 0.0f;
    farthest = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float below = box.lo[i] - c[i];
        const float above = c[i] - box.hi[i];
        const float excess = std::max({below, above, 0.0f});
        const float span = std::max(std::abs(below), std::abs(above));
        nearest += excess * excess;
        farthest += span * span;
    }
}

// Boxes are tested four at a time. The lanes are the compiler's portable vectors: plain float
// code would keep a branch per axis to honour NaN and signed zeros in std::max, which cannot
// occur here (every gridded bound and the centre are finite).
constexpr std::uint32_t kLanes = 4;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));

Lanes lanesAt(const std::vector<float>& values, std::uint32_t at) {
    Lanes lanes;
    std::memcpy(&lanes, values.data() + at, sizeof lanes);
    return lanes;
}

Lanes laneMax(Lanes a, Lanes b) {
    return a > b ? a : b;
}

// The cell index of `x` on an axis of `count` cells, clamped to just off either end (as a float
// first, so that values far off the grid convert safely).
int cellOf(float x, float origin, float cell, int count) {
    const float at = std::floor((x - origin) / cell);
    return static_cast<int>(std::clamp(at, -1.0f, static_cast<float>(count)));
}

Box boxOf(const btBroadphaseProxy& proxy) {
    return {{proxy.m_aabbMin.x(), proxy.m_aabbMin.y(), proxy.m_aabbMin.z()},
            {proxy.m_aabbMax.x(), proxy.m_aabbMax.y(), proxy.m_aabbMax.z()}};
}

bool finite(const Box& box) {
    return std::all_of(std::begin(box.lo), std::end(box.lo),
                       [](float v) { return std::isfinite(v); }) &&
           std::all_of(std::begin(box.hi), std::end(box.hi),
                       [](float v) { return std::isfinite(v); });
}

float halfWidth(const Box& box) {
    return 0.5f * std::max(box.hi[0] - box.lo[0], box.hi[2] - box.lo[2]);
}

Payload payloadOf(void* clientObject) {
    const auto* object = static_cast<const btCollisionObject*>(clientObject);
    Payload payload;
    payload.owner = object->getUserPointer();
    if (object->getUserIndex() == kBodyObject) {
        payload.body = true;
    } else {
        const auto* collider = static_cast<const ColliderProxy*>(payload.owner);
        payload.collider = collider->collider;
        payload.trigger = collider->trigger;
    }
    return payload;
}

// What PairFilter lets pair with a static or kinematic object that is no trigger.
bool pairable(const btBroadphaseProxy& proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy.m_clientObject);
    return !object->hasContactResponse() || !object->isStaticOrKinematicObject();
}

}  // namespace

std::uint32_t IndexedBroadphase::recordAt(const btBroadphaseProxy* proxy) {
    return static_cast<std::uint32_t>(
        static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex3());
}

void IndexedBroadphase::place(std::uint32_t at, const Record& record) {
    records_[at] = record;
    static_cast<btCollisionObject*>(record.proxy->m_clientObject)
        ->setUserIndex3(static_cast<int>(at));
    if (record.loose != kNoSlot) {
        loose_[record.loose].record = at;
    }
}

void IndexedBroadphase::pairingChanged(btBroadphaseProxy* proxy) {
    const std::uint32_t at = recordAt(proxy);
    Record& record = records_[at];
    const bool now = pairable(*proxy);
    if (now == (record.pairing != kNoSlot)) {
        return;
    }
    if (now) {
        record.pairing = static_cast<std::uint32_t>(pairables_.size());
        pairables_.push_back(static_cast<const btDbvtProxy*>(proxy));
    } else {
        unpair(at);
    }
}

void IndexedBroadphase::unpair(std::uint32_t record) {
    const std::uint32_t at = records_[record].pairing;
    records_[record].pairing = kNoSlot;
    pairables_[at] = pairables_.back();
    pairables_.pop_back();
    if (at < pairables_.size()) {
        records_[recordAt(pairables_[at])].pairing = at;
    }
}

bool IndexedBroadphase::touchesPairable(const btDbvtAabbMm& volume) const {
    return std::any_of(pairables_.begin(), pairables_.end(), [&](const btDbvtProxy* other) {
        return Intersect(other->leaf->volume, volume);
    });
}

void IndexedBroadphase::countOverlaps(const btDbvtNode* leaf) {
    // Once the count reaches the number of pairs, the cleanup looks at every pair whatever
    // else is counted: each pair that joins later adds to the count as it joins.
    const int pairs = m_paircache->getNumOverlappingPairs();
    for (const btDbvt& set : m_sets) {
        if (!set.m_root) {
            continue;
        }
        stack_.assign(1, set.m_root);
        while (!stack_.empty() && m_newpairs < pairs) {
            const btDbvtNode* node = stack_.back();
            stack_.pop_back();
            if (node == leaf || !Intersect(node->volume, leaf->volume)) {
                continue;
            }
            if (node->isinternal()) {
                stack_.push_back(node->childs[0]);
                stack_.push_back(node->childs[1]);
            } else {
                ++m_newpairs;
            }
        }
    }
}

btBroadphaseProxy* IndexedBroadphase::createProxy(const btVector3& aabbMin,
                                                  const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask,
                                                  btDispatcher* dispatcher) {
    // Bullet numbers the proxy with ++m_gid before it pairs it with anything.
    const int counter = m_gid;
    if (nextUid_ != 0) {
        m_gid = nextUid_ - 1;
    }
    btBroadphaseProxy* proxy =
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                      collisionFilterMask, dispatcher);
    if (nextUid_ != 0) {
        m_gid = counter;
        nextUid_ = 0;
    }
    const auto at = static_cast<std::uint32_t>(records_.size());
    records_.emplace_back();
    place(at, {proxy, kNoSlot, kNoSlot, kNoSlot, payloadOf(userPtr)});
    loosen(at);
    pairingChanged(proxy);
    return proxy;
}

void IndexedBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    const std::uint32_t at = recordAt(proxy);
    if (records_[at].loose == kNoSlot) {
        loosen(at);
    }
    if (records_[at].pairing != kNoSlot) {
        unpair(at);
    }
    // Swap-remove from both lists, fixing the record of the one moved into the gap.
    const std::uint32_t looseAt = records_[at].loose;
    loose_[looseAt] = loose_.back();
    records_[loose_[looseAt].record].loose = looseAt;
    loose_.pop_back();
    const Record last = records_.back();
    records_.pop_back();
    if (at < records_.size()) {
        place(at, last);
    }
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void IndexedBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher* dispatcher) {
    const std::uint32_t at = recordAt(proxy);
    auto* moved = static_cast<btDbvtProxy*>(proxy);
    // Bullet's tree walk offers the pair cache every proxy the new bounds touch, and counts
    // them: the count paces the cleanup of pairs that came apart. A static or kinematic proxy
    // that touches no trigger and no dynamic body can only find pairs the filter turns down,
    // so the walk is skipped then; the count is still kept, as far as it can matter. The tree
    // volume Bullet gives the proxy lies within its new bounds widened by the margin.
    btDbvtAabbMm reach = btDbvtAabbMm::FromMM(aabbMin, aabbMax);
    reach.Expand(btVector3(1.0f, 1.0f, 1.0f) * (2.0f * gDbvtMargin + kReachSlack));
    if (records_[at].pairing != kNoSlot || m_deferedcollide || m_prediction != 0.0f ||
        pairables_.size() > kMostPairablesScanned || touchesPairable(reach)) {
        btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    } else {
        const btDbvtAabbMm before = moved->leaf->volume;
        const bool fixed = moved->stage == STAGECOUNT;
        m_deferedcollide = true;
        btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
        m_deferedcollide = false;
        // Bullet walks the trees only when the proxy changed trees or its volume changed.
        if (fixed || NotEqual(before, moved->leaf->volume)) {
            countOverlaps(moved->leaf);
        }
    }
    if (records_[at].loose == kNoSlot) {
        loosen(at);
    }
}

void IndexedBroadphase::loosen(std::uint32_t at) {
    Record& record = records_[at];
    if (record.slot & kLargeSlot && record.slot != kNoSlot) {
        Box& box = largeBoxes_[record.slot & ~kLargeSlot];
        std::fill(std::begin(box.lo), std::end(box.lo), std::numeric_limits<float>::max());
        std::fill(std::begin(box.hi), std::end(box.hi), -std::numeric_limits<float>::max());
    } else if (record.slot != kNoSlot) {
        for (int axis = 0; axis < 3; ++axis) {
            bounds_[axis][record.slot] = std::numeric_limits<float>::max();
            bounds_[3 + axis][record.slot] = -std::numeric_limits<float>::max();
        }
    }
    record.slot = kNoSlot;
    record.loose = static_cast<std::uint32_t>(loose_.size());
    loose_.push_back({record.proxy, at});
}

void IndexedBroadphase::rebuild() {
    for (const Loose& loose : loose_) {
        records_[loose.record].loose = kNoSlot;
    }
    loose_.clear();
    looseLooks_ = 0;
    payloads_.clear();
    largeBoxes_.clear();
    largePayloads_.clear();

    // The spread of the centres and the widths decide the cell.
    float minX = std::numeric_limits<float>::max();
    float minZ = minX;
    float maxX = -minX;
    float maxZ = -minX;
    std::vector<float> widths;
    widths.reserve(records_.size());
    for (const Record& record : records_) {
        const Box box = boxOf(*record.proxy);
        if (!finite(box)) {
            continue;
        }
        const float x = 0.5f * (box.lo[0] + box.hi[0]);
        const float z = 0.5f * (box.lo[2] + box.hi[2]);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
        widths.push_back(2.0f * halfWidth(box));
    }
    float cell = kSmallestCell;
    if (!widths.empty()) {
        const auto percentile =
            widths.begin() +
            static_cast<std::ptrdiff_t>(kSizePercentile * static_cast<float>(widths.size() - 1));
        std::nth_element(widths.begin(), percentile, widths.end());
        const float area = std::max((maxX - minX) * (maxZ - minZ), kSmallestCell);
        const float density = std::sqrt(area * kProxiesPerCell / static_cast<float>(widths.size()));
        cell = std::max({cell, *percentile, density});
    } else {
        minX = maxX = minZ = maxZ = 0.0f;
    }
    // Cells much narrower than the spread would take more memory than the proxies.
    const double cellLimit = 4.0 * static_cast<double>(records_.size()) + 64.0;
    for (;;) {
        const double columns = std::floor((maxX - minX) / cell) + 1.0;
        const double rows = std::floor((maxZ - minZ) / cell) + 1.0;
        if (columns * rows <= cellLimit) {
            columns_ = static_cast<int>(columns);
            rows_ = static_cast<int>(rows);
            break;
        }
        cell *= 1.5f;
    }
    originX_ = minX;
    originZ_ = minZ;
    cell_ = cell;

    // Counting sort by cell, keeping the joining order within a cell.
    std::vector<std::uint32_t> cellOfProxy;
    cellOfProxy.reserve(records_.size());
    cellStart_.assign(static_cast<std::size_t>(columns_) * rows_ + 1, 0);
    reach_ = 0.0f;
    for (Record& record : records_) {
        const Box box = boxOf(*record.proxy);
        if (!finite(box) || halfWidth(box) > cell_) {
            record.slot = kLargeSlot | static_cast<std::uint32_t>(largeBoxes_.size());
            largeBoxes_.push_back(box);
            largePayloads_.push_back(record.payload);
            cellOfProxy.push_back(kNoSlot);
            continue;
        }
        reach_ = std::max(reach_, halfWidth(box));
        const int column = std::clamp(
            cellOf(0.5f * (box.lo[0] + box.hi[0]), originX_, cell_, columns_), 0, columns_ - 1);
        const int row = std::clamp(cellOf(0.5f * (box.lo[2] + box.hi[2]), originZ_, cell_, rows_),
                                   0, rows_ - 1);
        const auto index = static_cast<std::uint32_t>(row * columns_ + column);
        cellOfProxy.push_back(index);
        ++cellStart_[index + 1];
    }
    for (std::size_t i = 1; i < cellStart_.size(); ++i) {
        cellStart_[i] += cellStart_[i - 1];
    }
    const std::size_t gridded = records_.size() - largeBoxes_.size();
    // Past the last box, a lane's worth of boxes no sphere touches.
    for (int axis = 0; axis < 3; ++axis) {
        bounds_[axis].assign(gridded + kLanes - 1, std::numeric_limits<float>::max());
        bounds_[3 + axis].assign(gridded + kLanes - 1, -std::numeric_limits<float>::max());
    }
    payloads_.resize(gridded);
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (cellOfProxy[i] == kNoSlot) {
            continue;
        }
        Record& record = records_[i];
        const std::uint32_t slot = fill[cellOfProxy[i]]++;
        const Box box = boxOf(*record.proxy);
        for (int axis = 0; axis < 3; ++axis) {
            bounds_[axis][slot] = box.lo[axis];
            bounds_[3 + axis][slot] = box.hi[axis];
        }
        payloads_[slot] = record.payload;
        record.slot = slot;
    }
}

void IndexedBroadphase::touchingSphere(Vec3 center, float radius, std::vector<Candidate>& out) {
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) {
        return;  // no shape is within any distance of such a point
    }
    if (looseLooks_ + loose_.size() > records_.size() / 2 + kRebuildBase) {
        rebuild();
    }
    const float c[3] = {center.x, center.y, center.z};
    const float radiusSquared = radius * radius;
    auto test = [&](const Box& box, const Payload& payload) {
        float nearest = 0.0f;
        float farthest = 0.0f;
        reach(box, c, nearest, farthest);
        if (nearest <= radiusSquared) {
            out.push_back({&payload, farthest <= radiusSquared});
        }
    };

    for (std::size_t i = 0; i < largeBoxes_.size(); ++i) {
        test(largeBoxes_[i], largePayloads_[i]);
    }
    // First the run of boxes in each row that can reach the sphere's slice of it, all fetched at
    // once; then the runs are read, by then mostly from cache.
    runs_.clear();
    if (!payloads_.empty()) {
        const float span = radius + reach_;
        const int firstRow = std::max(cellOf(center.z - span, originZ_, cell_, rows_), 0);
        const int lastRow = std::min(cellOf(center.z + span, originZ_, cell_, rows_), rows_ - 1);
        for (int row = firstRow; row <= lastRow; ++row) {
            const float rowLo = originZ_ + static_cast<float>(row) * cell_ - reach_;
            const float rowHi = rowLo + cell_ + 2.0f * reach_;
            const float dz = std::max({rowLo - center.z, center.z - rowHi, 0.0f});
            if (dz > radius) {
                continue;
            }
            const float halfChord = std::sqrt(radiusSquared - dz * dz) + reach_;
            const int first = std::max(cellOf(center.x - halfChord, originX_, cell_, columns_), 0);
            const int last =
                std::min(cellOf(center.x + halfChord, originX_, cell_, columns_), columns_ - 1);
            if (first > last) {
                continue;
            }
            const std::size_t rowStart = static_cast<std::size_t>(row) * columns_;
            const std::uint32_t begin = cellStart_[rowStart + first];
            const std::uint32_t end = cellStart_[rowStart + last + 1];
            if (begin < end) {
                for (const std::vector<float>& bound : bounds_) {
                    prefetchRange(bound.data() + begin, bound.data() + end);
                }
                runs_.emplace_back(begin, end);
            }
        }
    }
    // Each run: the distances in vector steps, then the touching boxes picked without a branch.
    for (const auto& [begin, end] : runs_) {
        const std::uint32_t length = end - begin;
        const std::uint32_t padded = (length + kLanes - 1) / kLanes * kLanes;
        nearest_.resize(padded);
        farthest_.resize(padded);
        for (std::uint32_t i = 0; i < padded; i += kLanes) {
            Lanes n = {};
            Lanes f = {};
            for (int axis = 0; axis < 3; ++axis) {
                const Lanes below = lanesAt(bounds_[axis], begin + i) - c[axis];
                const Lanes above = c[axis] - lanesAt(bounds_[3 + axis], begin + i);
                const Lanes excess = laneMax(laneMax(below, above), Lanes{});
                const Lanes span = laneMax(laneMax(below, -below), laneMax(above, -above));
                n += excess * excess;
                f += span * span;
            }
            std::memcpy(nearest_.data() + i, &n, sizeof n);
            std::memcpy(farthest_.data() + i, &f, sizeof f);
        }
        const float* nearest = nearest_.data();
        const float* farthest = farthest_.data();
        std::size_t count = out.size();
        out.resize(count + length);
        for (std::uint32_t i = 0; i < length; ++i) {
            out[count] = {&payloads_[begin + i], farthest[i] <= radiusSquared};
            count += nearest[i] <= radiusSquared ? 1 : 0;
        }
        out.resize(count);
    }
    looseLooks_ += loose_.size();
    for (const Loose& loose : loose_) {
        test(boxOf(*loose.proxy), records_[loose.record].payload);
    }
}

}  // namespace engine::detail
