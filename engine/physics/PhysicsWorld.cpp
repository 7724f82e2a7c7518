/*
 * Puts the public physics interface in front of one detail::PhysicsScene, which is created with
 * the world, owned here and holds the simulation state. Nearly every method just forwards to it.
 * The two all-hits ray queries do more: they gather what castRay finds in a fresh vector and sort
 * it by distance. Rigid bodies enter and leave through addBody and removeBody as they are enabled
 * and disabled.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/PhysicsScene.h"

namespace engine {

PhysicsWorld::PhysicsWorld(World& world) : scene_(std::make_unique<detail::PhysicsScene>(world)) {}

// Defaulted here because the header only declares PhysicsScene, and unique_ptr needs the complete
// type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const {
    return scene_->gravity();
}

void PhysicsWorld::setGravity(Vec3 metresPerSecondSquared) {
    scene_->setGravity(metresPerSecondSquared);
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                LayerMask layerMask, QueryTriggers triggers) const {
    return scene_->raycast(origin, direction, maxDistance, layerMask, triggers);
}

namespace {

// castRay appends hits in the order it walks its two trees, not by distance. The sort is stable:
// distances 4, 2, 4 become 2, 4, 4, with the two at 4 still in walk order.
std::vector<RaycastHit> nearestFirst(std::vector<RaycastHit> hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
    return hits;
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 LayerMask layerMask,
                                                 QueryTriggers triggers) const {
    // castRay does not flush by itself, so without this the ray would miss colliders that joined
    // since the last step.
    scene_->flush();
    std::vector<RaycastHit> hits;
    scene_->castRay(origin, direction, maxDistance, layerMask, triggers, false, hits);
    return nearestFirst(std::move(hits));
}

std::vector<RaycastHit> PhysicsWorld::peekRaycastAll(Vec3 origin, Vec3 direction,
                                                     float maxDistance) const {
    std::vector<RaycastHit> hits;
    // Must stay without a flush: placing new colliders here would alter how later steps come out.
    // `false` asks for all hits, not just the closest.
    scene_->castRay(origin, direction, maxDistance, kAllLayers, QueryTriggers::Ignore, false, hits);
    return nearestFirst(std::move(hits));
}

int PhysicsWorld::overlapSphere(Vec3 center, float radius, std::span<Collider*> results,
                                LayerMask layerMask, QueryTriggers triggers) const {
    return scene_->overlapSphere(center, radius, results, layerMask, triggers);
}

void PhysicsWorld::syncTransforms() {
    scene_->sync();
}

std::size_t PhysicsWorld::colliderCount() const {
    return scene_->colliderCount();
}

std::size_t PhysicsWorld::bodyCount() const {
    return scene_->bodyCount();
}

bool PhysicsWorld::kinematicCarriers() const {
    return scene_->carrying();
}

void PhysicsWorld::setKinematicCarriers(bool on) {
    scene_->setCarrying(on);
}

std::size_t PhysicsWorld::carrierCount() const {
    return scene_->carrierCount();
}

bool PhysicsWorld::syncShortcuts() const {
    return scene_->syncShortcuts();
}

void PhysicsWorld::setSyncShortcuts(bool on) {
    scene_->setSyncShortcuts(on);
}

std::size_t PhysicsWorld::lastSyncLooks() const {
    return scene_->lastSyncLooks();
}

std::size_t PhysicsWorld::syncEntries() const {
    return scene_->syncEntries();
}

std::size_t PhysicsWorld::carriedBodyCount() const {
    return scene_->carriedBodyCount();
}

void PhysicsWorld::physicsStep(float stepSeconds) {
    scene_->step(stepSeconds);
}

// The id goes unused: optimize() covers the whole physics scene whichever scene was loaded.
void PhysicsWorld::sceneLoaded(SceneId /*scene*/) {
    scene_->optimize();
}

void PhysicsWorld::addCollider(Collider& collider) {
    scene_->addCollider(collider);
}

void PhysicsWorld::removeCollider(Collider& collider) {
    scene_->removeCollider(collider);
}

void PhysicsWorld::addBody(RigidBody& body) {
    scene_->addBody(body);
}

void PhysicsWorld::removeBody(RigidBody& body) {
    scene_->removeBody(body);
}

}  // namespace engine
