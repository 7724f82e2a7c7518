/*
 * Registers the component's scene fields and signs the component on and off with the world's
 * NavigationWorld as it is enabled and disabled; the service does the cutting.
 */
#include "engine/navigation/NavMeshObstacle.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationWorld.h"

namespace engine {

namespace {
const Registration<NavMeshObstacle> registration("NavMeshObstacle", [](auto& t) {
    t.field("size", &NavMeshObstacle::size);
    t.field("center", &NavMeshObstacle::center);
    t.field("carving", &NavMeshObstacle::carving);
    t.field("moveThreshold", &NavMeshObstacle::moveThreshold);
});
}  // namespace

void NavMeshObstacle::onEnable() {
    world().service<NavigationWorld>().addObstacle(*this);
}

void NavMeshObstacle::onDisable() {
    // The lookup may give null, and then there is no service to sign off from.
    if (NavigationWorld* nav = world().findService<NavigationWorld>()) {
        nav->removeObstacle(*this);
    }
}

}  // namespace engine
