#pragma once

#include "engine/core/Component.h"
#include "engine/navigation/TiledNavMesh.h"

namespace engine {

/// How the scene's navigation mesh is built: the agent it is made for and the voxel sizes.
/// A scene holds at most one; without one the defaults below apply. Changes take effect at the
/// next build (scene load or NavigationWorld::rebuild). Lengths in world units.
///
/// Scene fields: "agentRadius", "agentHeight", "agentMaxClimb", "agentMaxSlope", "cellSize",
/// "cellHeight", "tileSize".
class NavMeshSettings : public Component {
    // The build's own defaults, which also apply to a scene without settings.
    static constexpr NavBuildConfig kDefaults{};

  public:
    /// Clearance kept from walls and blocking colliders.
    float agentRadius = kDefaults.agentRadius;
    /// Headroom an agent needs.
    float agentHeight = kDefaults.agentHeight;
    /// Highest step an agent walks up.
    float agentMaxClimb = kDefaults.agentMaxClimb;
    /// Steepest walkable slope, in degrees.
    float agentMaxSlope = kDefaults.agentMaxSlopeDegrees;
    /// Voxel size on the ground plane; smaller follows walls more closely but builds slower.
    float cellSize = kDefaults.cellSize;
    /// Voxel size along Y.
    float cellHeight = kDefaults.cellHeight;
    /// Edge of a mesh tile in cells; obstacles rebuild only the tiles they touch.
    int tileSize = kDefaults.tileSizeCells;
};

}  // namespace engine
