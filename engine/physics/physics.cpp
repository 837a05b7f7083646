/*
 * Forwards the static Physics calls to the current PhysicsSystem and resolves the object pointers
 * of hits and collisions. The system is looked up on each call and holds all the settings, so
 * nothing is kept here. Without a system, queries find nothing, getters return a fixed fallback
 * and setters have no effect. Spheres are passed on as capsules whose two end points coincide, so
 * both shapes share one path in the system.
 */
#include "engine/physics/physics.hpp"

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_system.hpp"

namespace eng {

// An empty hit has no collider, so this and the accessors below return null for it instead of
// dereferencing.
Rigidbody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}
GameObject* RaycastHit::gameObject() const {
  return collider ? collider->gameObject() : nullptr;
}
Transform* RaycastHit::transform() const {
  return collider ? &collider->transform() : nullptr;
}
GameObject* Collision::gameObject() const {
  return collider ? collider->gameObject() : nullptr;
}
Transform* Collision::transform() const {
  return collider ? &collider->transform() : nullptr;
}

namespace {
// Not cached by callers: the current system may be absent, so each caller tests the result before
// using it.
PhysicsSystem* Sys() {
  return PhysicsSystem::Current();
}
}  // namespace

// Without a system `hit` is left untouched, so read it only when this returns true.
bool Physics::Raycast(const vec3& origin, const vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QTI triggers) {
  PhysicsSystem* s = Sys();
  return s && s->Raycast(origin, direction, maxDistance, mask, triggers, &hit);
}

// The null hit pointer asks only whether something was hit.
bool Physics::Raycast(const vec3& origin, const vec3& direction, float maxDistance, LayerMask mask,
                      QTI triggers) {
  PhysicsSystem* s = Sys();
  return s && s->Raycast(origin, direction, maxDistance, mask, triggers, nullptr);
}

std::vector<RaycastHit> Physics::RaycastAll(const vec3& origin, const vec3& direction,
                                            float maxDistance, LayerMask mask, QTI triggers) {
  std::vector<RaycastHit> out;
  if (PhysicsSystem* s = Sys()) s->RaycastAll(origin, direction, maxDistance, mask, triggers, out);
  return out;
}

// Clearing comes before the system lookup, so old hits do not survive a call made without a
// system. The vector keeps its capacity, which lets repeated calls reuse the memory.
int Physics::RaycastNonAlloc(const vec3& origin, const vec3& direction,
                             std::vector<RaycastHit>& results, float maxDistance, LayerMask mask,
                             QTI triggers) {
  results.clear();
  PhysicsSystem* s = Sys();
  return s ? s->RaycastAll(origin, direction, maxDistance, mask, triggers, results) : 0;
}

// The direction is passed unnormalised and the length separately: from (0, 0, 0) to (0, 0, 5) it
// is direction (0, 0, 5) and distance 5. Equal points give a zero direction and distance, which
// finds nothing.
bool Physics::Linecast(const vec3& start, const vec3& end, RaycastHit& hit, LayerMask mask,
                       QTI triggers) {
  PhysicsSystem* s = Sys();
  return s && s->Raycast(start, end - start, glm::length(end - start), mask, triggers, &hit);
}

bool Physics::Linecast(const vec3& start, const vec3& end, LayerMask mask, QTI triggers) {
  PhysicsSystem* s = Sys();
  return s && s->Raycast(start, end - start, glm::length(end - start), mask, triggers, nullptr);
}

// Both end points are `origin`, which makes the swept capsule a sphere. The last argument is the
// list for the All form, null here because one hit is wanted.
bool Physics::SphereCast(const vec3& origin, float radius, const vec3& direction, RaycastHit& hit,
                         float maxDistance, LayerMask mask, QTI triggers) {
  PhysicsSystem* s = Sys();
  return s && s->CapsuleCast(origin, origin, radius, direction, maxDistance, mask, triggers, &hit,
                             nullptr);
}

// The reverse of SphereCast: no single hit, but a list to fill. The call's return value is not
// needed, as an empty list already means no hit.
std::vector<RaycastHit> Physics::SphereCastAll(const vec3& origin, float radius,
                                               const vec3& direction, float maxDistance,
                                               LayerMask mask, QTI triggers) {
  std::vector<RaycastHit> out;
  if (PhysicsSystem* s = Sys())
    s->CapsuleCast(origin, origin, radius, direction, maxDistance, mask, triggers, nullptr, &out);
  return out;
}

// `point1` and `point2` are sphere centres, so the capsule reaches `radius` beyond each of them.
bool Physics::CapsuleCast(const vec3& point1, const vec3& point2, float radius,
                          const vec3& direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                          QTI triggers) {
  PhysicsSystem* s = Sys();
  return s && s->CapsuleCast(point1, point2, radius, direction, maxDistance, mask, triggers, &hit,
                             nullptr);
}

std::vector<RaycastHit> Physics::CapsuleCastAll(const vec3& point1, const vec3& point2,
                                                float radius, const vec3& direction,
                                                float maxDistance, LayerMask mask, QTI triggers) {
  std::vector<RaycastHit> out;
  if (PhysicsSystem* s = Sys())
    s->CapsuleCast(point1, point2, radius, direction, maxDistance, mask, triggers, nullptr, &out);
  return out;
}

// The null list asks only whether there is an overlap. The default mask leaves out the
// ignore-raycast layer while OverlapSphere's default takes every layer, so with defaults the two
// can disagree about the same sphere.
bool Physics::CheckSphere(const vec3& position, float radius, LayerMask mask, QTI triggers) {
  PhysicsSystem* s = Sys();
  return s && s->Overlap(position, position, radius, mask, triggers, nullptr);
}

bool Physics::CheckCapsule(const vec3& point1, const vec3& point2, float radius, LayerMask mask,
                           QTI triggers) {
  PhysicsSystem* s = Sys();
  return s && s->Overlap(point1, point2, radius, mask, triggers, nullptr);
}

// Same query as CheckSphere, but with a list to collect the colliders in.
std::vector<Collider*> Physics::OverlapSphere(const vec3& position, float radius, LayerMask mask,
                                              QTI triggers) {
  std::vector<Collider*> out;
  if (PhysicsSystem* s = Sys()) s->Overlap(position, position, radius, mask, triggers, &out);
  return out;
}

std::vector<Collider*> Physics::OverlapCapsule(const vec3& point1, const vec3& point2, float radius,
                                               LayerMask mask, QTI triggers) {
  std::vector<Collider*> out;
  if (PhysicsSystem* s = Sys()) s->Overlap(point1, point2, radius, mask, triggers, &out);
  return out;
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (PhysicsSystem* s = Sys()) s->IgnoreCollision(a, b, ignore);
}
// False without a system, meaning the pair is not ignored.
bool Physics::GetIgnoreCollision(Collider* a, Collider* b) {
  PhysicsSystem* s = Sys();
  return s && s->GetIgnoreCollision(a, b);
}
void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (PhysicsSystem* s = Sys()) s->IgnoreLayerCollision(layerA, layerB, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  PhysicsSystem* s = Sys();
  return s && s->GetIgnoreLayerCollision(layerA, layerB);
}
// Without a system this reports 9.81 downwards along Y, so code that computes with gravity still
// gets a usable vector.
vec3 Physics::gravity() {
  PhysicsSystem* s = Sys();
  return s ? s->gravity() : vec3(0, -9.81f, 0);
}
// The value goes straight to the system; set without one, it is lost and not applied to a system
// created later.
void Physics::setGravity(const vec3& g) {
  if (PhysicsSystem* s = Sys()) s->setGravity(g);
}
// The `!s ||` makes the fallback true, unlike autoSyncTransforms below, which falls back to false.
bool Physics::queriesHitTriggers() {
  PhysicsSystem* s = Sys();
  return !s || s->queriesHitTriggers;
}
void Physics::setQueriesHitTriggers(bool v) {
  if (PhysicsSystem* s = Sys()) s->queriesHitTriggers = v;
}
bool Physics::autoSyncTransforms() {
  PhysicsSystem* s = Sys();
  return s && s->autoSyncTransforms;
}
void Physics::setAutoSyncTransforms(bool v) {
  if (PhysicsSystem* s = Sys()) s->autoSyncTransforms = v;
}
void Physics::SyncTransforms() {
  if (PhysicsSystem* s = Sys()) s->SyncTransforms();
}
uint64_t Physics::stepCount() {
  PhysicsSystem* s = Sys();
  return s ? s->stats().steps : 0;
}

}  // namespace eng
