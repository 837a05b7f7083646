// Game code's view of the physics world of the current World (see PhysicsSystem).
//
// Queries see the world as of the last fixed step, plus colliders enabled since then
// (call SyncTransforms, or turn autoSyncTransforms on, to see transforms moved since).
// A query with a non-finite origin, direction, radius or distance, a zero direction or
// a distance <= 0 finds nothing. A distance above kMaxDistance is clamped to it (a
// Linecast too: it looks along the first 100 km); one of 1e6 or more finds nothing. The
// default is kMaxDistance. Rays and casts do not report colliders they start inside.
// Single-hit queries return the nearest hit; the All forms return one hit per collider,
// sorted by distance (nearest first).
// Each limit below is logged once per physics world:
// [limit: kMaxDistance (100 km) a ray or cast; longer is clamped to it, from 1e6 m refused]
// [limit: query points and radii within 1e6 m; beyond, the query finds nothing]
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/collision.hpp"
#include "engine/physics/layer_mask.hpp"

namespace eng {

class Physics {
 public:
  static constexpr float kMaxDistance = 100000.0f;
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
  using QTI = QueryTriggerInteraction;

  static bool Raycast(const vec3& origin, const vec3& direction, RaycastHit& hit,
                      float maxDistance = kMaxDistance, LayerMask mask = kDefaultRaycastLayers,
                      QTI triggers = QTI::UseGlobal);
  static bool Raycast(const vec3& origin, const vec3& direction, float maxDistance = kMaxDistance,
                      LayerMask mask = kDefaultRaycastLayers, QTI triggers = QTI::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(const vec3& origin, const vec3& direction,
                                            float maxDistance = kMaxDistance,
                                            LayerMask mask = kDefaultRaycastLayers,
                                            QTI triggers = QTI::UseGlobal);
  // RaycastAll into a reused vector; returns the number of hits.
  static int RaycastNonAlloc(const vec3& origin, const vec3& direction,
                             std::vector<RaycastHit>& results, float maxDistance = kMaxDistance,
                             LayerMask mask = kDefaultRaycastLayers, QTI triggers = QTI::UseGlobal);

  static bool Linecast(const vec3& start, const vec3& end, RaycastHit& hit,
                       LayerMask mask = kDefaultRaycastLayers, QTI triggers = QTI::UseGlobal);
  static bool Linecast(const vec3& start, const vec3& end, LayerMask mask = kDefaultRaycastLayers,
                       QTI triggers = QTI::UseGlobal);

  static bool SphereCast(const vec3& origin, float radius, const vec3& direction, RaycastHit& hit,
                         float maxDistance = kMaxDistance, LayerMask mask = kDefaultRaycastLayers,
                         QTI triggers = QTI::UseGlobal);
  static std::vector<RaycastHit> SphereCastAll(const vec3& origin, float radius,
                                               const vec3& direction,
                                               float maxDistance = kMaxDistance,
                                               LayerMask mask = kDefaultRaycastLayers,
                                               QTI triggers = QTI::UseGlobal);
  // A capsule between the centres of its two end spheres, swept along `direction`.
  static bool CapsuleCast(const vec3& point1, const vec3& point2, float radius,
                          const vec3& direction, RaycastHit& hit, float maxDistance = kMaxDistance,
                          LayerMask mask = kDefaultRaycastLayers, QTI triggers = QTI::UseGlobal);
  static std::vector<RaycastHit> CapsuleCastAll(const vec3& point1, const vec3& point2,
                                                float radius, const vec3& direction,
                                                float maxDistance = kMaxDistance,
                                                LayerMask mask = kDefaultRaycastLayers,
                                                QTI triggers = QTI::UseGlobal);

  static bool CheckSphere(const vec3& position, float radius,
                          LayerMask mask = kDefaultRaycastLayers, QTI triggers = QTI::UseGlobal);
  static bool CheckCapsule(const vec3& point1, const vec3& point2, float radius,
                           LayerMask mask = kDefaultRaycastLayers, QTI triggers = QTI::UseGlobal);
  // Colliders overlapping the shape, in creation order.
  static std::vector<Collider*> OverlapSphere(const vec3& position, float radius,
                                              LayerMask mask = LayerMask::Everything(),
                                              QTI triggers = QTI::UseGlobal);
  static std::vector<Collider*> OverlapCapsule(const vec3& point1, const vec3& point2, float radius,
                                               LayerMask mask = LayerMask::Everything(),
                                               QTI triggers = QTI::UseGlobal);

  // No contacts, trigger events or pair callbacks between the two, until either is
  // destroyed or the call is undone.
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  static bool GetIgnoreCollision(Collider* a, Collider* b);
  // The collision matrix between layers; queries are not affected.
  // [limit: layers 0-31; others are refused, logged once per physics world]
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);

  static vec3 gravity();
  // [limit: below 1e6 m/s^2 a component; larger is refused, logged once per physics world]
  static void setGravity(const vec3& g);
  static bool queriesHitTriggers();
  static void setQueriesHitTriggers(bool v);
  static bool autoSyncTransforms();
  static void setAutoSyncTransforms(bool v);
  // Moves every collider to its transform now (no step).
  static void SyncTransforms();
  static uint64_t stepCount();
};

}  // namespace eng
