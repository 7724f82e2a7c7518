/*
 * Registers the component's scene fields; the values are only stored here until `configFrom` in
 * NavigationWorld.cpp turns them into a build configuration, limiting the agent and voxel lengths
 * and the slope.
 */
#include "engine/navigation/NavMeshSettings.h"

namespace engine {

namespace {
const Registration<NavMeshSettings> registration("NavMeshSettings", [](auto& t) {
    t.field("agentRadius", &NavMeshSettings::agentRadius);
    t.field("agentHeight", &NavMeshSettings::agentHeight);
    t.field("agentMaxClimb", &NavMeshSettings::agentMaxClimb);
    t.field("agentMaxSlope", &NavMeshSettings::agentMaxSlope);
    t.field("cellSize", &NavMeshSettings::cellSize);
    t.field("cellHeight", &NavMeshSettings::cellHeight);
    t.field("tileSize", &NavMeshSettings::tileSize);
});
}  // namespace

}  // namespace engine
