/*
 * Builds a tiled Detour navigation mesh from boxes and keeps it current while obstacles come and
 * go. Building rasterises the boxes tile by tile with Recast, stores each resulting layer
 * compressed in a tile cache, and generates the mesh from that cache. The layer heights are also
 * kept, as shared grids, for surface height queries. Adding or removing an obstacle just queues
 * work; the update call hands it to the tile cache and advances the rebuild in bounded steps. A
 * build must succeed before obstacles are accepted, and each new build drops the earlier
 * obstacles.
 */
#include "engine/navigation/TiledNavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/navigation/RunLengthCodec.h"

namespace engine {

namespace {

// Obstacles the tile cache can hold at once (its ids keep 16 bits for the index).
constexpr int kMaxObstacles = 4096;
constexpr float kMaxSimplificationError = 1.3f;
// Detour packs salt, tile and polygon into 32 bits and wants at least 10 bits of salt.
constexpr int kTileAndPolyBits = 22;

// Layers are kept for as long as the mesh lives, for the tiles obstacles rebuild; most of their
// bytes are long runs of one height, area or set of connections.
class RunLengthCompressor : public dtTileCacheCompressor {
  public:
    // The tile cache builder sizes its output buffer from this, so it must cover the worst case, a
    // layer without runs.
    int maxCompressedSize(const int bufferSize) override {
        return static_cast<int>(
            RunLengthCodec::maxEncodedSize(static_cast<std::size_t>(bufferSize)));
    }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        const std::optional<std::size_t> size =
            RunLengthCodec::encode({buffer, static_cast<std::size_t>(bufferSize)},
                                   {compressed, static_cast<std::size_t>(maxCompressedSize)});
        if (!size) {
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        }
        *compressedSize = static_cast<int>(*size);
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override {
        const std::optional<std::size_t> size =
            RunLengthCodec::decode({compressed, static_cast<std::size_t>(compressedSize)},
                                   {buffer, static_cast<std::size_t>(maxBufferSize)});
        if (!size) {
            return DT_FAILURE | DT_INVALID_PARAM;
        }
        *bufferSize = static_cast<int>(*size);
        return DT_SUCCESS;
    }
};

// Recast leaves polygon flags at 0, which Detour's filters reject.
class WalkableFlags : public dtTileCacheMeshProcess {
  public:
    // The areas set while preparing the boxes arrive here through the layers: Recast's walkable
    // area and the tile cache's have the same value. Polygons of other areas get flag 0 and stay
    // closed to filters. It runs for each tile the cache builds, including rebuilds around
    // obstacles.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            polyFlags[i] =
                polyAreas[i] == DT_TILECACHE_WALKABLE_AREA ? TiledNavMesh::kWalkableFlag : 0;
        }
    }
};

// Passes Recast's warnings and errors on to the engine log and drops its progress messages, which
// would otherwise come for the steps of every tile.
class BuildContext : public rcContext {
  public:
    explicit BuildContext(Log& log) : rcContext(true), log_(log) {}

  protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_PROGRESS) {
            return;
        }
        std::string text = fmt::format("navigation mesh build: {}", std::string_view(msg, len));
        if (category == RC_LOG_ERROR) {
            log_.error(std::move(text));
        } else {
            log_.warning(std::move(text));
        }
    }

  private:
    Log& log_;
};

// Recast's objects must go back through its own free functions. With these deleters the early
// returns in the build release whatever the current tile holds.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct LayerSetDeleter {
    void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); }
};

// One box, ready to rasterise: its twelve triangles with their areas, what fills its inside, its
// footprint on the ground plane (blocking boxes mark it unwalkable) and its bounds.
struct PreparedBox {
    std::vector<float> triangles;
    std::vector<unsigned char> areas;
    std::vector<float> footprint;
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    bool walkable = true;
    // Triangles only give the surface; a box with volume also fills the columns through it, so
    // nothing is walkable inside a tall box. Local coordinates run from 0 to 1 across the box.
    bool solid = false;
    Vec3 origin{0.0f};
    glm::mat3 toLocal{1.0f};
    // Change of the local coordinates per unit of world height.
    Vec3 localPerHeight{0.0f};
    // Area of each face, by axis * 2 + side.
    std::array<unsigned char, 6> faceAreas{};
};

// Twice the signed area of the triangle o, a, b on the XZ plane. It is zero when the points lie on
// one line or two of them coincide, and its sign tells which way the path turns.
float cross2(Vec3 o, Vec3 a, Vec3 b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

// Convex hull of the corners on the XZ plane, counter-clockwise, as Recast's (x, y, z) triples.
std::vector<float> footprintOf(const std::array<Vec3, 8>& corners) {
    // Monotone chain: with the corners sorted by x and then z, one forward pass builds one side of
    // the hull and one backward pass the other.
    std::array<Vec3, 8> p = corners;
    std::sort(p.begin(), p.end(),
              [](Vec3 a, Vec3 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    std::vector<Vec3> hull(16);
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Popping on zero as well removes collinear and repeated points. An upright box needs
        // this, since its eight corners fall on just four places in the plane.
        while (k >= 2 && cross2(hull[k - 2], hull[k - 1], p[i]) <= 0.0f) {
            --k;
        }
        hull[k++] = p[i];
    }
    // The bound set here protects the finished first side: the backward pass may pop its own
    // points but not the ones before them.
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross2(hull[k - 2], hull[k - 1], p[i]) <= 0.0f) {
            --k;
        }
        hull[k++] = p[i];
    }
    // The backward pass ends on the starting point again, so the last entry is dropped. For an
    // upright box k ends at 5 and four vertices remain.
    hull.resize(k > 1 ? k - 1 : k);
    std::vector<float> verts;
    for (Vec3 v : hull) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
    }
    return verts;
}

// Turns a box into triangles, face areas and the local frame that column filling uses. Bits 0, 1
// and 2 of a corner index say whether the corner lies at the far end of edge 0, 1 or 2, so corner
// 0 is the local origin and corners 1, 2 and 4 are its neighbours along the edges.
PreparedBox prepare(const NavBox& box, float minWalkableNormalY) {
    PreparedBox out;
    out.walkable = box.walkable;
    out.min = out.max = box.corners[0];
    for (Vec3 c : box.corners) {
        out.min = glm::min(out.min, c);
        out.max = glm::max(out.max, c);
    }
    const std::array<Vec3, 3> edges = {box.corners[1] - box.corners[0],
                                       box.corners[2] - box.corners[0],
                                       box.corners[4] - box.corners[0]};
    // A mirroring transform turns the faces inside out.
    const float handedness =
        glm::dot(glm::cross(edges[0], edges[1]), edges[2]) < 0.0f ? -1.0f : 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const int b = (axis + 1) % 3;
        const int c = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            // Fixes this axis's bit and walks the other two around the face. For axis 1, side 1,
            // base is 2 and the quad is corners 2, 6, 7 and 3.
            const int base = side << axis;
            const std::array<Vec3, 4> quad = {box.corners[base], box.corners[base | (1 << b)],
                                              box.corners[base | (1 << b) | (1 << c)],
                                              box.corners[base | (1 << c)]};
            Vec3 outward = glm::cross(edges[b], edges[c]) * handedness;
            if (side == 0) {
                outward = -outward;
            }
            const float length = glm::length(outward);
            // A face without area has no direction, so the length test keeps it out of the
            // division and leaves it unwalkable.
            const bool up = length > 0.0f && outward.y / length >= minWalkableNormalY;
            const unsigned char area = box.walkable && up ? RC_WALKABLE_AREA : RC_NULL_AREA;
            out.faceAreas[static_cast<std::size_t>(axis * 2 + side)] = area;
            for (const auto& tri : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
                for (int i : tri) {
                    out.triangles.insert(out.triangles.end(), {quad[i].x, quad[i].y, quad[i].z});
                }
                out.areas.push_back(area);
            }
        }
    }
    if (!box.walkable) {
        out.footprint = footprintOf(box.corners);
    }
    // The edges as columns map local coordinates to world offsets from corner 0, so the inverse
    // gives local coordinates that run from 0 to 1 inside the box.
    const glm::mat3 toWorld(edges[0], edges[1], edges[2]);
    const float scale = glm::length(edges[0]) * glm::length(edges[1]) * glm::length(edges[2]);
    // The determinant is the volume, and comparing it with the product of the edge lengths makes
    // the test independent of box size. Flat or nearly flat boxes fail it, stay surface only, and
    // are spared an inverse that would be unusable.
    if (std::fabs(glm::determinant(toWorld)) > 1e-4f * scale && scale > 1e-9f) {
        out.solid = true;
        out.origin = box.corners[0];
        out.toLocal = glm::inverse(toWorld);
        out.localPerHeight = out.toLocal * Vec3{0.0f, 1.0f, 0.0f};
    }
    return out;
}

// Adds, for every cell whose centre column passes through the box, one span from where the
// column enters the box to where it leaves, with the area of the face it leaves through.
bool fillColumns(rcContext& ctx, const PreparedBox& box, rcHeightfield& hf, int mergeThreshold) {
    const float cs = hf.cs;
    const float ch = hf.ch;
    // The cell range is cut to the heightfield, as boxes may reach beyond the tile. A box wholly
    // outside gives an empty range and the loops do nothing.
    const int x0 = std::max(0, static_cast<int>(std::floor((box.min.x - hf.bmin[0]) / cs)));
    const int x1 =
        std::min(hf.width - 1, static_cast<int>(std::floor((box.max.x - hf.bmin[0]) / cs)));
    const int z0 = std::max(0, static_cast<int>(std::floor((box.min.z - hf.bmin[2]) / cs)));
    const int z1 =
        std::min(hf.height - 1, static_cast<int>(std::floor((box.max.z - hf.bmin[2]) / cs)));
    const Vec3 d = box.localPerHeight;
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            // The column starts at world height 0, so the distances found along it are world
            // heights themselves, with no offset to add back.
            const Vec3 base{hf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs, 0.0f,
                            hf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs};
            // Local coordinates at height h are u + d * h. The box holds those heights where all
            // three stay between 0 and 1, so each axis narrows the interval from low to high.
            const Vec3 u = box.toLocal * (base - box.origin);
            float low = -1e30f;
            float high = 1e30f;
            int exitFace = -1;
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                // The column runs parallel to this pair of faces, so it is between them at every
                // height or at none. Dividing by d would be meaningless here.
                if (std::fabs(d[i]) < 1e-12f) {
                    inside = u[i] >= 0.0f && u[i] <= 1.0f;
                    continue;
                }
                // With u = -2 and d = 0.5 the column enters at height 4 and leaves at 6, through
                // the far face. With a negative d the two heights come out reversed, and the
                // column leaves through the near face instead.
                float enter = -u[i] / d[i];
                float leave = (1.0f - u[i]) / d[i];
                int leaveFace = i * 2 + 1;
                if (enter > leave) {
                    std::swap(enter, leave);
                    leaveFace = i * 2;
                }
                low = std::max(low, enter);
                // The lowest exit is the one that ends the column, and its face is the surface an
                // agent would stand on, so that face supplies the span's area.
                if (leave < high) {
                    high = leave;
                    exitFace = leaveFace;
                }
                inside = low <= high;
            }
            if (!inside || exitFace < 0 || high < hf.bmin[1] || low > hf.bmax[1]) {
                continue;
            }
            // The bottom rounds down and the top up, so the span covers the whole crossing. With
            // cells 0.2 high, a crossing from 0.5 to 1.3 above the field's floor becomes cells 2
            // to 7. Clamping the top to at least spanMin keeps the span from turning over.
            const int spanMin = std::clamp(static_cast<int>(std::floor((low - hf.bmin[1]) / ch)), 0,
                                           RC_SPAN_MAX_HEIGHT);
            const int spanMax = std::clamp(static_cast<int>(std::ceil((high - hf.bmin[1]) / ch)),
                                           spanMin, RC_SPAN_MAX_HEIGHT);
            if (!rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(spanMin),
                           static_cast<unsigned short>(spanMax),
                           box.faceAreas[static_cast<std::size_t>(exitFace)], mergeThreshold)) {
                return false;
            }
        }
    }
    return true;
}

// An encoded layer from Detour's allocator. It has no destructor, so the build must free the data
// or hand it to the tile cache.
struct LayerBlob {
    unsigned char* data = nullptr;
    int size = 0;
};

}  // namespace

// The allocator, compressor and mesh process are made once and reused by each build. The tile
// cache holds plain pointers to them, so they must outlive it.
TiledNavMesh::TiledNavMesh(Log& log)
    : log_(log),
      alloc_(std::make_unique<dtTileCacheAlloc>()),
      compressor_(std::make_unique<RunLengthCompressor>()),
      meshProcess_(std::make_unique<WalkableFlags>()) {}

TiledNavMesh::~TiledNavMesh() {
    // Runs before the members are destroyed, so the tile cache goes while its allocator and
    // compressor still exist.
    clear();
}

// Also drops queued obstacle work, whose references mean nothing to a later tile cache. The id
// counter is left running, so an id from before a rebuild does not come to name a new obstacle.
void TiledNavMesh::clear() {
    dtFreeTileCache(tileCache_);
    tileCache_ = nullptr;
    dtFreeNavMesh(navMesh_);
    navMesh_ = nullptr;
    heights_.clear();
    heightGrids_.clear();
    cacheUpToDate_ = true;
    obstacles_.clear();
    pendingAdds_.clear();
    pendingRemoves_.clear();
}

// Starts by clearing the old mesh, so a failed build does not leave the previous one in use. All
// tiles are encoded before the tile cache is made, because its tile limit depends on how many
// layers came out.
bool TiledNavMesh::build(const NavBuildConfig& config, const std::vector<NavBox>& boxes) {
    clear();
    BuildContext ctx(log_);

    const float cs = config.cellSize;
    const float ch = config.cellHeight;
    // Rounding goes against the agent: height and radius up, climb down. With cells 0.25 high, a
    // height of 1.8 needs 8 cells and a climb of 0.4 allows 1.
    const int walkableHeight = static_cast<int>(std::ceil(config.agentHeight / ch));
    const int walkableClimb = static_cast<int>(std::floor(config.agentMaxClimb / ch));
    const int walkableRadius = static_cast<int>(std::ceil(config.agentRadius / cs));
    // Extra cells around each tile, so that erosion and the filters see the neighbouring geometry
    // and tile edges are not taken for walls or ledges.
    const int border = walkableRadius + 3;
    // A tile-cache layer stores its size in a byte.
    const int tileSize = std::clamp(config.tileSizeCells, 8, 255 - 2 * border);
    // A face is walkable when its unit normal points up at least this much; a limit of 45 degrees
    // gives about 0.707.
    const float minWalkableNormalY = std::cos(glm::radians(config.agentMaxSlopeDegrees));

    std::vector<PreparedBox> prepared;
    prepared.reserve(boxes.size());
    // Walkable boxes go first: a lower walkable span merged into a taller blocking one after it
    // would lend the blocking top its walkable area.
    for (bool walkable : {true, false}) {
        for (const NavBox& box : boxes) {
            if (box.walkable == walkable) {
                prepared.push_back(prepare(box, minWalkableNormalY));
            }
        }
    }
    // Walkable boxes come first, so looking at the front one tells whether there are any.
    if (prepared.empty() || !prepared.front().walkable) {
        // A scene without walkable colliders (a menu) simply has no mesh.
        return false;
    }
    Vec3 bmin = prepared.front().min;
    Vec3 bmax = prepared.front().max;
    for (const PreparedBox& box : prepared) {
        bmin = glm::min(bmin, box.min);
        bmax = glm::max(bmax, box.max);
    }
    // Recast rounds surface heights up to whole cells; on a grid a hair below whole multiples of
    // the cell height, surfaces at such heights (most floors) keep their exact height.
    bmin.y = (std::floor(bmin.y / ch) - 1.0f) * ch + ch * 1e-3f;
    bmax.y += config.agentHeight;

    int gridWidth = 0;
    int gridHeight = 0;
    rcCalcGridSize(&bmin.x, &bmax.x, cs, &gridWidth, &gridHeight);
    // Rounds up so that a partly filled last tile counts: 130 cells in tiles of 64 make 3 tiles.
    const int tilesX = (gridWidth + tileSize - 1) / tileSize;
    const int tilesZ = (gridHeight + tileSize - 1) / tileSize;
    // The height queries and obstacle splitting use these values later, so they must describe the
    // same grid as the tiles built below.
    tileWorldSize_ = static_cast<float>(tileSize) * cs;
    origin_ = bmin;
    cellSize_ = cs;
    cellHeight_ = ch;
    tileSize_ = tileSize;
    tilesX_ = tilesX;
    tilesZ_ = tilesZ;
    heights_.assign(static_cast<std::size_t>(tilesX * tilesZ), {});
    // Tiles of one floor mostly hold the same heights: each different grid is kept once.
    const std::size_t gridCells = static_cast<std::size_t>(tileSize * tileSize);
    // Orders grids by content while the set stores indices, so growth of heightGrids_ does not
    // invalidate the entries. A grid must already be in the vector when its index is inserted, as
    // the comparison reads it from there.
    const auto gridLess = [this, gridCells](std::uint32_t a, std::uint32_t b) {
        return std::memcmp(heightGrids_[a].data(), heightGrids_[b].data(), gridCells) < 0;
    };
    std::set<std::uint32_t, decltype(gridLess)> gridIndex(gridLess);

    std::vector<LayerBlob> blobs;
    const auto freeBlobs = [&blobs] {
        for (LayerBlob& blob : blobs) {
            dtFree(blob.data);
        }
        blobs.clear();
    };
    for (int tz = 0; tz < tilesZ; ++tz) {
        for (int tx = 0; tx < tilesX; ++tx) {
            // The heightfield is the tile plus its border on all sides. Neighbouring fields
            // therefore overlap, and a box near an edge is rasterised into each tile it affects.
            const int size = tileSize + 2 * border;
            Vec3 tmin = bmin;
            Vec3 tmax = bmax;
            tmin.x += (static_cast<float>(tx * tileSize - border)) * cs;
            tmin.z += (static_cast<float>(tz * tileSize - border)) * cs;
            tmax.x = tmin.x + static_cast<float>(size) * cs;
            tmax.z = tmin.z + static_cast<float>(size) * cs;

            std::vector<const PreparedBox*> overlapping;
            for (const PreparedBox& box : prepared) {
                if (box.max.x >= tmin.x && box.min.x <= tmax.x && box.max.z >= tmin.z &&
                    box.min.z <= tmax.z) {
                    overlapping.push_back(&box);
                }
            }
            if (overlapping.empty()) {
                continue;
            }

            std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
            if (!solid ||
                !rcCreateHeightfield(&ctx, *solid, size, size, &tmin.x, &tmax.x, cs, ch)) {
                freeBlobs();
                return false;
            }
            // Box by box, walkable ones first: where spans merge, the later span's area wins
            // unless the earlier one reaches as high.
            std::vector<const PreparedBox*> blockers;
            for (const PreparedBox* box : overlapping) {
                if (!rcRasterizeTriangles(&ctx, box->triangles.data(), box->areas.data(),
                                          static_cast<int>(box->areas.size()), *solid,
                                          walkableClimb) ||
                    (box->solid && !fillColumns(ctx, *box, *solid, walkableClimb))) {
                    freeBlobs();
                    return false;
                }
                if (!box->walkable) {
                    blockers.push_back(box);
                }
            }
            // The order matters: the first filter can make low steps walkable, and the next two
            // then take away ledges and places with too little headroom, including among those
            // steps.
            rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
            rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
            rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

            std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact(
                rcAllocCompactHeightfield());
            if (!compact ||
                !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *compact)) {
                freeBlobs();
                return false;
            }
            // The compact form replaces the heightfield from here on, so its memory is released
            // before the layers are built.
            solid.reset();
            // Marked before erosion so agents keep their radius clear of blockers too.
            for (const PreparedBox* box : blockers) {
                rcMarkConvexPolyArea(&ctx, box->footprint.data(),
                                     static_cast<int>(box->footprint.size() / 3), box->min.y,
                                     box->max.y, RC_NULL_AREA, *compact);
            }
            if (!rcErodeWalkableArea(&ctx, walkableRadius, *compact)) {
                freeBlobs();
                return false;
            }
            std::unique_ptr<rcHeightfieldLayerSet, LayerSetDeleter> layers(
                rcAllocHeightfieldLayerSet());
            // Splits overlapping floors into separate layers and strips the border, so the layers
            // are tileSize cells a side.
            if (!layers ||
                !rcBuildHeightfieldLayers(&ctx, *compact, border, walkableHeight, *layers)) {
                freeBlobs();
                return false;
            }
            for (int i = 0; i < layers->nlayers; ++i) {
                const rcHeightfieldLayer& layer = layers->layers[i];
                if (layer.width == tileSize && layer.height == tileSize) {
                    // The grid is appended first so the set can compare it, and taken off again
                    // when an equal one is known. Either way the insert returns the index of the
                    // grid to use.
                    heightGrids_.emplace_back(layer.heights, layer.heights + gridCells);
                    const auto [known, added] =
                        gridIndex.insert(static_cast<std::uint32_t>(heightGrids_.size() - 1));
                    if (!added) {
                        heightGrids_.pop_back();
                    }
                    // Heights in the grid count up from the layer's own lower bound. Storing that
                    // bound beside the index lets equal floors at different levels share one grid.
                    heights_[static_cast<std::size_t>(tz * tilesX + tx)].push_back(
                        {layer.bmin[1], *known});
                }
                dtTileCacheLayerHeader header{};
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = tx;
                // Detour's second tile coordinate runs along world z.
                header.ty = tz;
                header.tlayer = i;
                dtVcopy(header.bmin, layer.bmin);
                dtVcopy(header.bmax, layer.bmax);
                header.width = static_cast<unsigned char>(layer.width);
                header.height = static_cast<unsigned char>(layer.height);
                header.minx = static_cast<unsigned char>(layer.minx);
                header.maxx = static_cast<unsigned char>(layer.maxx);
                header.miny = static_cast<unsigned char>(layer.miny);
                header.maxy = static_cast<unsigned char>(layer.maxy);
                header.hmin = static_cast<unsigned short>(layer.hmin);
                header.hmax = static_cast<unsigned short>(layer.hmax);
                LayerBlob blob;
                if (dtStatusFailed(dtBuildTileCacheLayer(compressor_.get(), &header, layer.heights,
                                                         layer.areas, layer.cons, &blob.data,
                                                         &blob.size))) {
                    log_.error("navigation mesh build: a tile layer could not be stored");
                    freeBlobs();
                    return false;
                }
                // The layer was coded into room for bytes without runs; keep what it took.
                if (auto* fitted = static_cast<unsigned char*>(
                        dtAlloc(static_cast<std::size_t>(blob.size), DT_ALLOC_PERM))) {
                    std::memcpy(fitted, blob.data, static_cast<std::size_t>(blob.size));
                    dtFree(blob.data);
                    blob.data = fitted;
                }
                blobs.push_back(blob);
            }
        }
    }
    if (blobs.empty()) {
        log_.warning("navigation mesh build: nothing walkable remains after erosion");
        return false;
    }

    // Each layer takes a tile slot of its own. With 300 layers there are 512 slots and 9 tile
    // bits, which leaves 13 bits, or 8192 polygons per tile. More than 16384 layers would leave
    // fewer than 8 bits, and the build gives up.
    const int maxTiles = static_cast<int>(dtNextPow2(static_cast<unsigned int>(blobs.size())));
    const int tileBits = static_cast<int>(dtIlog2(static_cast<unsigned int>(maxTiles)));
    const int polyBits = std::min(kTileAndPolyBits - tileBits, 16);
    if (polyBits < 8) {
        log_.error(
            fmt::format("navigation mesh build: {} tile layers are too many for one mesh "
                        "(use a larger tileSize)",
                        blobs.size()));
        freeBlobs();
        return false;
    }

    dtTileCacheParams cacheParams{};
    dtVcopy(cacheParams.orig, &bmin.x);
    cacheParams.cs = cs;
    cacheParams.ch = ch;
    cacheParams.width = tileSize;
    cacheParams.height = tileSize;
    // The tile cache takes the agent's sizes in world units, unlike the Recast calls above, which
    // take cells.
    cacheParams.walkableHeight = config.agentHeight;
    cacheParams.walkableRadius = config.agentRadius;
    cacheParams.walkableClimb = config.agentMaxClimb;
    cacheParams.maxSimplificationError = kMaxSimplificationError;
    cacheParams.maxTiles = maxTiles;
    cacheParams.maxObstacles = kMaxObstacles;
    tileCache_ = dtAllocTileCache();
    if (!tileCache_ || dtStatusFailed(tileCache_->init(&cacheParams, alloc_.get(),
                                                       compressor_.get(), meshProcess_.get()))) {
        log_.error("navigation mesh build: the tile cache could not be made");
        freeBlobs();
        clear();
        return false;
    }

    dtNavMeshParams meshParams{};
    // The mesh must share the tile cache's origin and tile size, or the tiles built from the cache
    // would not line up with it.
    dtVcopy(meshParams.orig, &bmin.x);
    meshParams.tileWidth = tileWorldSize_;
    meshParams.tileHeight = tileWorldSize_;
    meshParams.maxTiles = maxTiles;
    meshParams.maxPolys = 1 << polyBits;
    navMesh_ = dtAllocNavMesh();
    if (!navMesh_ || dtStatusFailed(navMesh_->init(&meshParams))) {
        log_.error("navigation mesh build: Detour refused the mesh parameters");
        freeBlobs();
        clear();
        return false;
    }

    for (LayerBlob& blob : blobs) {
        // On success the tile cache owns the data and frees it with the tile; on failure it is
        // still ours to free. The pointer is cleared in both cases.
        if (dtStatusFailed(
                tileCache_->addTile(blob.data, blob.size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(blob.data);
        }
        blob.data = nullptr;
    }
    blobs.clear();
    for (int tz = 0; tz < tilesZ; ++tz) {
        for (int tx = 0; tx < tilesX; ++tx) {
            // Builds all layers at this tile position; positions without layers add nothing.
            tileCache_->buildNavMeshTilesAt(tx, tz, navMesh_);
        }
    }
    return true;
}

// Finds the stored surface in one cell that lies closest to nearHeight and within tolerance of it.
// Cells are counted from the mesh origin, and height is left alone when nothing qualifies.
bool TiledNavMesh::cellHeight(int x, int z, float nearHeight, float tolerance,
                              float& height) const {
    if (x < 0 || z < 0) {
        return false;
    }
    const int tx = x / tileSize_;
    const int tz = z / tileSize_;
    if (tx >= tilesX_ || tz >= tilesZ_) {
        return false;
    }
    const std::size_t cell =
        static_cast<std::size_t>((x - tx * tileSize_) + (z - tz * tileSize_) * tileSize_);
    bool found = false;
    for (const HeightLayer& layer : heights_[static_cast<std::size_t>(tz * tilesX_ + tx)]) {
        const unsigned char value = heightGrids_[layer.grid][cell];
        // 0xff marks a cell where this layer has no surface.
        if (value == 0xff) {
            continue;
        }
        // With a layer bottom of 1.0, a value of 5 and cells 0.2 high, the surface is at 2.0.
        const float h = layer.minY + static_cast<float>(value) * cellHeight_;
        if (std::fabs(h - nearHeight) <= tolerance &&
            (!found || std::fabs(h - nearHeight) < std::fabs(height - nearHeight))) {
            height = h;
            found = true;
        }
    }
    return found;
}

bool TiledNavMesh::surfaceHeight(Vec3 position, float nearHeight, float tolerance,
                                 float& height) const {
    if (heights_.empty()) {
        return false;
    }
    // Bilinear between the four cell centres round the point.
    const float fx = (position.x - origin_.x) / cellSize_ - 0.5f;
    const float fz = (position.z - origin_.z) / cellSize_ - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx));
    const int z0 = static_cast<int>(std::floor(fz));
    const float tx = fx - static_cast<float>(x0);
    const float tz = fz - static_cast<float>(z0);
    float sum = 0.0f;
    float weight = 0.0f;
    for (int dz = 0; dz < 2; ++dz) {
        for (int dx = 0; dx < 2; ++dx) {
            float h = 0.0f;
            // Cells without a matching surface are left out, and dividing by the weight found
            // makes up for them. Near an edge or a drop the result thus comes from the cells on
            // the same floor.
            if (cellHeight(x0 + dx, z0 + dz, nearHeight, tolerance, h)) {
                const float w = (dx ? tx : 1.0f - tx) * (dz ? tz : 1.0f - tz);
                sum += w * h;
                weight += w;
            }
        }
    }
    // Too little weight means that the point touches the matching cells barely or not at all, and
    // the division would be unreliable.
    if (weight < 1e-3f) {
        return false;
    }
    height = sum / weight;
    return true;
}

// Records the obstacle as a row of smaller boxes and queues them; the mesh changes in later
// updates. Returns 0 when there is no mesh to cut.
TiledNavMesh::ObstacleId TiledNavMesh::addObstacle(Vec3 center, Vec3 halfExtents,
                                                   float yawRadians) {
    if (!tileCache_) {
        return 0;
    }
    const ObstacleId id = nextObstacleId_++;
    std::vector<Piece>& pieces = obstacles_[id];
    // The tile cache records a limited number of touched tiles per obstacle, so large boxes are
    // split. A piece is at most half a tile wide, about 0.71 across its diagonal, and so spans at
    // most two tiles along each axis however it is turned.
    const float maxPiece = tileWorldSize_ * 0.5f;
    // A half extent of 5 with pieces of at most 4 gives ceil(10 / 4) = 3 pieces, centred at -3.33,
    // 0 and 3.33. A zero extent still gives one piece.
    const int countX = std::max(1, static_cast<int>(std::ceil(2.0f * halfExtents.x / maxPiece)));
    const int countZ = std::max(1, static_cast<int>(std::ceil(2.0f * halfExtents.z / maxPiece)));
    const Vec3 right{std::cos(yawRadians), 0.0f, -std::sin(yawRadians)};
    const Vec3 forward{std::sin(yawRadians), 0.0f, std::cos(yawRadians)};
    const Vec3 pieceHalf{halfExtents.x / static_cast<float>(countX), halfExtents.y,
                         halfExtents.z / static_cast<float>(countZ)};
    for (int iz = 0; iz < countZ; ++iz) {
        for (int ix = 0; ix < countX; ++ix) {
            const float offsetX =
                (2.0f * static_cast<float>(ix) + 1.0f) * pieceHalf.x - halfExtents.x;
            const float offsetZ =
                (2.0f * static_cast<float>(iz) + 1.0f) * pieceHalf.z - halfExtents.z;
            pieces.push_back({center + right * offsetX + forward * offsetZ, pieceHalf, yawRadians});
            pendingAdds_.push_back({id, pieces.size() - 1});
        }
    }
    return id;
}

void TiledNavMesh::removeObstacle(ObstacleId id) {
    auto it = obstacles_.find(id);
    if (it == obstacles_.end()) {
        return;
    }
    for (const Piece& piece : it->second) {
        // A piece without a reference has not reached the tile cache, so there is nothing to take
        // out. Its queued add is dropped later, when its id is no longer found.
        if (piece.ref != 0) {
            pendingRemoves_.push_back(piece.ref);
        }
    }
    obstacles_.erase(it);
}

// Moves queued work into the tile cache's own request queue, which has a fixed size. When that is
// full the function stops and leaves the entry at the front, to be tried again after an update has
// made room. Removals go before additions.
void TiledNavMesh::submitRequests() {
    while (!pendingRemoves_.empty()) {
        const dtStatus status = tileCache_->removeObstacle(pendingRemoves_.front());
        if (dtStatusFailed(status) && dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
            return;
        }
        pendingRemoves_.pop_front();
        cacheUpToDate_ = false;
    }
    while (!pendingAdds_.empty()) {
        const PendingAdd add = pendingAdds_.front();
        auto it = obstacles_.find(add.id);
        if (it == obstacles_.end()) {
            pendingAdds_.pop_front();
            continue;
        }
        Piece& piece = it->second[add.piece];
        dtObstacleRef ref = 0;
        const dtStatus status =
            tileCache_->addBoxObstacle(&piece.center.x, &piece.halfExtents.x, piece.yaw, &ref);
        if (dtStatusFailed(status)) {
            if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
                return;
            }
            // The full cache is reported once, not for each piece. The piece is dropped from the
            // queue and keeps reference 0, so removing its obstacle later asks nothing of the
            // cache for it.
            if (!reportedFull_) {
                reportedFull_ = true;
                log_.error(
                    fmt::format("navigation: more than {} obstacle pieces; the rest do not "
                                "cut the mesh",
                                kMaxObstacles));
            }
        } else {
            piece.ref = ref;
            cacheUpToDate_ = false;
        }
        pendingAdds_.pop_front();
    }
}

// Does at most maxTileBuilds steps, which spreads a large change over several calls. Returns
// whether the tile cache was advanced at all.
bool TiledNavMesh::update(int maxTileBuilds) {
    if (!tileCache_) {
        return false;
    }
    bool rebuilt = false;
    for (int i = 0; i < maxTileBuilds && !upToDate(); ++i) {
        // Repeated on each pass, because the previous step may have freed room in the request
        // queue.
        submitRequests();
        // The queued entries may all have been dropped, for obstacles already removed or refused,
        // and then there is no tile to rebuild.
        if (cacheUpToDate_) {
            break;
        }
        bool done = false;
        // Each call rebuilds at most one tile. The time step is unused by the tile cache, so zero
        // will do.
        tileCache_->update(0.0f, navMesh_, &done);
        cacheUpToDate_ = done;
        rebuilt = true;
    }
    return rebuilt;
}

bool TiledNavMesh::upToDate() const {
    // The flag covers work the tile cache has already taken; the two queues hold what it has yet
    // to receive.
    return cacheUpToDate_ && pendingAdds_.empty() && pendingRemoves_.empty();
}

}  // namespace engine
