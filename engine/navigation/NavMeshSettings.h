#pragma once

#include "engine/core/Component.h"

namespace engine {

/// How the scene's navigation mesh is built: the agent it is made for and the voxel sizes.
/// A scene holds at most one; without one the defaults below apply. Changes take effect at the
/// next build (scene load or NavigationWorld::rebuild). Lengths in world units.
///
/// Scene fields: "agentRadius", "agentHeight", "agentMaxClimb", "agentMaxSlope", "cellSize",
/// "cellHeight", "tileSize".
class NavMeshSettings : public Component {
  public:
    /// Clearance kept from walls and blocking colliders.
    float agentRadius = 0.3f;
    /// Headroom an agent needs.
    float agentHeight = 2.0f;
    /// Highest step an agent walks up.
    float agentMaxClimb = 0.4f;
    /// Steepest walkable slope, in degrees.
    float agentMaxSlope = 45.0f;
    /// Voxel size on the ground plane; smaller follows walls more closely but builds slower.
    float cellSize = 0.2f;
    /// Voxel size along Y.
    float cellHeight = 0.1f;
    /// Edge of a mesh tile in cells; obstacles rebuild only the tiles they touch.
    int tileSize = 64;
};

}  // namespace engine
