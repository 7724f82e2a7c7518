#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

class dtNavMesh;
class dtTileCache;
struct dtTileCacheAlloc;
struct dtTileCacheCompressor;
struct dtTileCacheMeshProcess;

namespace engine {

class Log;

/// The agent and voxel sizes a navigation mesh is built for. Lengths in world units.
struct NavBuildConfig {
    float agentRadius = 0.3f;
    float agentHeight = 2.0f;
    /// Highest step an agent walks up.
    float agentMaxClimb = 0.4f;
    /// Steepest walkable surface, in degrees from the horizontal.
    float agentMaxSlopeDegrees = 45.0f;
    /// Voxel size on the ground plane.
    float cellSize = 0.2f;
    /// Voxel size along Y.
    float cellHeight = 0.1f;
    /// Tile edge in cells; clamped so that a tile with its border fits a tile-cache layer.
    int tileSizeCells = 64;
};

/// A convex box of input geometry given by its eight world-space corners. Corner i sits at the
/// local corner (i & 1 ? +x : -x, i & 2 ? +y : -y, i & 4 ? +z : -z), so any affine transform of
/// an axis-aligned box keeps the faces the builder derives from that order.
struct NavBox {
    std::array<Vec3, 8> corners;
    /// Walkable boxes add their upward faces to the mesh; the others are solid and unwalkable.
    bool walkable = true;
};

/// A navigation mesh of square tiles whose source layers are kept in a DetourTileCache, so box
/// obstacles can cut it and free it again at run time by rebuilding only the tiles they touch.
/// The layers are kept run-length coded (RunLengthCodec), and the voxel heights that
/// `surfaceHeight` samples once per different grid, so a wide floor costs little beyond its
/// polygons.
///
/// Obstacles are queued: `addObstacle` and `removeObstacle` take effect during `update`, which
/// feeds the tile cache as fast as its request queue allows and rebuilds a bounded number of
/// tiles per call. Polygon references inside a rebuilt tile become invalid.
class TiledNavMesh {
  public:
    /// Identifies an obstacle given to `addObstacle`; 0 is never handed out.
    using ObstacleId = std::uint32_t;
    /// The polygon flag every walkable polygon carries; query filters include it.
    static constexpr unsigned short kWalkableFlag = 0x01;

    explicit TiledNavMesh(Log& log);
    ~TiledNavMesh();
    TiledNavMesh(const TiledNavMesh&) = delete;
    TiledNavMesh& operator=(const TiledNavMesh&) = delete;

    /// Rasterises `boxes` and builds every tile. Returns false when no box is walkable, or
    /// (having logged why) when nothing walkable remains or Detour refuses the parameters; the
    /// mesh is then empty.
    bool build(const NavBuildConfig& config, const std::vector<NavBox>& boxes);

    /// The Detour mesh, or nullptr before a successful build.
    dtNavMesh* navMesh() const { return navMesh_; }

    /// Height of the surface under `position` sampled from the voxels the mesh was built from:
    /// finer than the polygons, which are flat across steps and bends within the climb height.
    /// Takes the surface nearest to `nearHeight`, no further than `tolerance` from it. Returns
    /// false where there is none.
    bool surfaceHeight(Vec3 position, float nearHeight, float tolerance, float& height) const;

    /// Queues a box that removes the mesh inside it: `center` and `halfExtents` in world units,
    /// turned by `yawRadians` about +Y (from +Z towards +X). Boxes larger than half a tile are
    /// split so each piece stays within the few tiles one tile-cache obstacle may touch.
    ObstacleId addObstacle(Vec3 center, Vec3 halfExtents, float yawRadians);
    /// Queues the removal of an obstacle; unknown ids are ignored.
    void removeObstacle(ObstacleId id);

    /// Applies queued obstacle changes, rebuilding at most `maxTileBuilds` tiles. Returns true
    /// when any tile was rebuilt (polygon references of those tiles are then stale).
    bool update(int maxTileBuilds);
    /// True when every queued obstacle change is reflected in the mesh.
    bool upToDate() const;

  private:
    struct Piece {
        Vec3 center;
        Vec3 halfExtents;
        float yaw = 0.0f;
        unsigned int ref = 0;
    };
    struct PendingAdd {
        ObstacleId id;
        std::size_t piece;
    };

    // Voxel heights of one tile layer, in steps of the cell height above minY: the grid of
    // heightGrids_ at `grid`.
    struct HeightLayer {
        float minY = 0.0f;
        std::uint32_t grid = 0;
    };

    void clear();
    void submitRequests();
    bool cellHeight(int x, int z, float nearHeight, float tolerance, float& height) const;

    Log& log_;
    dtNavMesh* navMesh_ = nullptr;
    dtTileCache* tileCache_ = nullptr;
    std::unique_ptr<dtTileCacheAlloc> alloc_;
    std::unique_ptr<dtTileCacheCompressor> compressor_;
    std::unique_ptr<dtTileCacheMeshProcess> meshProcess_;
    float tileWorldSize_ = 0.0f;
    Vec3 origin_{0.0f};
    float cellSize_ = 0.0f;
    float cellHeight_ = 0.0f;
    int tileSize_ = 0;
    int tilesX_ = 0;
    int tilesZ_ = 0;
    // Per tile, row by row.
    std::vector<std::vector<HeightLayer>> heights_;
    // Different grids of tileSize x tileSize cells, 0xff where a layer has no surface.
    std::vector<std::vector<unsigned char>> heightGrids_;
    bool cacheUpToDate_ = true;
    bool reportedFull_ = false;
    ObstacleId nextObstacleId_ = 1;
    std::unordered_map<ObstacleId, std::vector<Piece>> obstacles_;
    std::deque<PendingAdd> pendingAdds_;
    std::deque<unsigned int> pendingRemoves_;
};

}  // namespace engine
