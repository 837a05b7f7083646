// Rays, capsule casts and overlap tests against the world as of the last sync.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.hpp"
#include "engine/physics/physics_internal.hpp"

namespace eng {

namespace {

// Points, radii and lengths out of range are logged once per physics world (game code
// repeats its queries every frame); a zero direction or length is just an empty query.
bool InputOk(PhysicsSystem::Impl& m, bool ok, const char* what,
             uint32_t bit = physics_detail::kQueryInput) {
  // FirstTime is asked about the bit only when the value is bad, so good input leaves the logged
  // flags alone.
  if (!ok && physics_detail::FirstTime(m.logged, bit))
    spdlog::warn("physics: query refused: {} out of range (logged once)", what);
  return ok;
}

// NaN fails both comparisons, so no separate finite test is needed. The radius has a log bit of
// its own, so an earlier bad point does not hide its warning.
bool RadiusOk(PhysicsSystem::Impl& m, float radius) {
  return InputOk(m, radius > 0 && radius < physics_detail::kHuge, "radius",
                 physics_detail::kQueryRadius);
}

// A distance past kMaxDistance is clamped to it; one of 1e6 or more is refused.
bool ValidQuery(PhysicsSystem::Impl& m, const vec3& origin, const vec3& dir, float& maxDistance) {
  // The chain stops at the first bad value, so one call logs at most one of them. The direction
  // need only be finite, however long, because callers normalize it.
  if (!InputOk(m, physics_detail::Sane(origin), "origin") ||
      !InputOk(m, physics_detail::Finite(dir), "direction") ||
      !InputOk(m, std::isfinite(maxDistance), "distance"))
    return false;
  // Returns without logging. The limit is on the squared length, so a direction of 1e-6 or shorter
  // counts as zero and does not reach glm::normalize.
  if (maxDistance <= 0 || glm::dot(dir, dir) <= 1e-12f) return false;
  // Must come before the clamp, which would otherwise shorten such a distance and accept it.
  if (maxDistance >= physics_detail::kHuge) {
    if (physics_detail::FirstTime(m.logged, physics_detail::kHugeQuery))
      spdlog::warn("physics: query of {} m refused: 1e6 m or more (logged once)", maxDistance);
    return false;
  }
  if (maxDistance > Physics::kMaxDistance) {
    if (physics_detail::FirstTime(m.logged, physics_detail::kLongQuery))
      spdlog::warn("physics: query of {} m clamped to {} m (logged once)", maxDistance,
                   Physics::kMaxDistance);
    // maxDistance refers to the caller's own parameter, so the ray's end and the reported
    // distances both use the clamped length.
    maxDistance = Physics::kMaxDistance;
  }
  return true;
}

// One raw result. fraction is the share of the whole cast covered at the hit; point is filled by
// sweeps and left at zero by rays.
struct Hit {
  Entry* e;
  float fraction;
  vec3 normal;
  vec3 point;
  int triangle;
};

// All-hits queries keep one hit per collider: its nearest.
void KeepNearestPerCollider(std::vector<Hit>& hits, const Hit& h) {
  // A mesh can report several triangles in any order: fractions 0.6 and then 0.4 for one entry
  // leave a single hit at 0.4.
  for (Hit& o : hits) {
    if (o.e == h.e) {
      if (h.fraction < o.fraction) o = h;
      return;
    }
  }
  hits.push_back(h);
}

// Closest mode (all false) keeps its result in best and may get a null hits; all mode appends to
// *hits and leaves best empty.
struct RayCollector : btCollisionWorld::RayResultCallback {
  const PhysicsSystem::Impl& impl;
  uint32_t mask;
  bool triggers;
  bool all;
  btVector3 from, to;
  std::vector<Hit>* hits;
  Hit best{};
  RayCollector(const PhysicsSystem::Impl& i, uint32_t m, bool t, bool a, const btVector3& f,
               const btVector3& tt, std::vector<Hit>* h)
      : impl(i), mask(m), triggers(t), all(a), from(f), to(tt), hits(h) {}
  // Replaces Bullet's own group and mask test, so a collider is rejected by layer or trigger state
  // before its shape is tested.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl.Accept(static_cast<btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // Returning the current closest fraction drops this hit without shortening the ray for the
    // others.
    if (r.m_hitFraction <= 0) return m_closestHitFraction;  // started inside
    Entry* e = EntryOf(r.m_collisionObject);
    // A normal is a direction, so a local one needs the object's rotation but not its position.
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Face the ray: meshes are two-sided.
    if (n.dot(to - from) > 0) n = -n;
    int tri = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Hit h{e, static_cast<float>(r.m_hitFraction), G(n.normalized()), vec3(0), tri};
    // Returning the new fraction shortens the ray, so Bullet reports only nearer hits from here
    // on. hasHit() reads m_collisionObject.
    if (!all) {
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      best = h;
      return r.m_hitFraction;
    }
    KeepNearestPerCollider(*hits, h);
    m_collisionObject = r.m_collisionObject;
    // The fraction stays where it started, so colliders behind this one are still reported.
    return m_closestHitFraction;
  }
};

// Same two modes as RayCollector, but it keeps its own any flag to tell whether something was hit.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  const PhysicsSystem::Impl& impl;
  uint32_t mask;
  bool triggers;
  bool all;
  std::vector<Hit>* hits;
  // Only the sign of its dot product with the normal matters, so a unit direction is enough.
  btVector3 sweep;
  Hit best{};
  bool any = false;
  SweepCollector(const PhysicsSystem::Impl& i, uint32_t m, bool t, bool a, std::vector<Hit>* h,
                 const btVector3& d)
      : impl(i), mask(m), triggers(t), all(a), hits(h), sweep(d) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl.Accept(static_cast<btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    if (r.m_hitFraction <= 0) return m_closestHitFraction;  // started overlapping
    Entry* e = EntryOf(r.m_hitCollisionObject);
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(sweep) > 0) n = -n;
    int tri = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // Bullet gives a sweep's m_hitPointLocal in world space despite its name, so it is stored
    // without a transform.
    Hit h{e, static_cast<float>(r.m_hitFraction), G(n.normalized()), G(r.m_hitPointLocal), tri};
    if (!all) {
      m_closestHitFraction = r.m_hitFraction;
      best = h;
      any = true;
      return r.m_hitFraction;
    }
    KeepNearestPerCollider(*hits, h);
    any = true;
    return m_closestHitFraction;
  }
};

// Equal fractions fall back to the creation key, so ties come out in the same order on each call.
void SortHits(std::vector<Hit>& hits) {
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.e->key < b.e->key;
  });
}

// fraction 0.25 of a 40 long cast gives distance 10. A ray's point is computed from that distance;
// a sweep uses the contact point, which need not lie on the line from origin.
RaycastHit ToHit(const Hit& h, const vec3& origin, const vec3& dir, float maxDistance,
                 bool rayPoint) {
  RaycastHit out;
  out.distance = h.fraction * maxDistance;
  out.point = rayPoint ? origin + dir * out.distance : h.point;
  out.normal = h.normal;
  out.collider = h.e->collider;
  out.triangleIndex = h.triangle;
  return out;
}

}  // namespace

bool PhysicsSystem::Raycast(const vec3& origin, const vec3& dirIn, float maxDistance,
                            LayerMask mask, QueryTriggerInteraction q, RaycastHit* hit) {
  // Counted before validation, so refused queries are in the statistics too.
  ++stats_.queries;
  if (!ValidQuery(*impl_, origin, dirIn, maxDistance)) return false;
  // Brings transforms changed since the last step into Bullet before tracing; with the setting off
  // the query sees the older poses.
  if (autoSyncTransforms) SyncTransforms();
  vec3 dir = glm::normalize(dirIn);
  btVector3 from = B(origin), to = B(origin + dir * maxDistance);
  RayCollector cb(*impl_, mask.value, impl_->QueryHitsTriggers(q), false, from, to, nullptr);
  impl_->dyn->rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.best.e) return false;
  if (hit) *hit = ToHit(cb.best, origin, dir, maxDistance, true);
  return true;
}

int PhysicsSystem::RaycastAll(const vec3& origin, const vec3& dirIn, float maxDistance,
                              LayerMask mask, QueryTriggerInteraction q,
                              std::vector<RaycastHit>& out) {
  ++stats_.queries;
  out.clear();
  if (!ValidQuery(*impl_, origin, dirIn, maxDistance)) return 0;
  if (autoSyncTransforms) SyncTransforms();
  vec3 dir = glm::normalize(dirIn);
  btVector3 from = B(origin), to = B(origin + dir * maxDistance);
  // Kept between calls on a thread to reuse its memory, so it must be cleared before use.
  thread_local std::vector<Hit> hits;
  hits.clear();
  RayCollector cb(*impl_, mask.value, impl_->QueryHitsTriggers(q), true, from, to, &hits);
  impl_->dyn->rayTest(from, to, cb);
  SortHits(hits);
  out.reserve(hits.size());
  for (const Hit& h : hits) out.push_back(ToHit(h, origin, dir, maxDistance, true));
  return static_cast<int>(out.size());
}

// p1 and p2 are the centres of the capsule's end spheres. With all set, every accepted collider's
// nearest hit goes there in order and hit is not written; otherwise only the closest is reported.
bool PhysicsSystem::CapsuleCast(const vec3& p1, const vec3& p2, float radius, const vec3& dirIn,
                                float maxDistance, LayerMask mask, QueryTriggerInteraction q,
                                RaycastHit* hit, std::vector<RaycastHit>* all) {
  ++stats_.queries;
  if (all) all->clear();
  if (!ValidQuery(*impl_, p1, dirIn, maxDistance) ||
      !InputOk(*impl_, physics_detail::Sane(p2), "point") || !RadiusOk(*impl_, radius))
    return false;
  if (autoSyncTransforms) SyncTransforms();
  vec3 dir = glm::normalize(dirIn);
  vec3 axis = p2 - p1;
  float len = glm::length(axis);
  vec3 mid = 0.5f * (p1 + p2);
  btSphereShape sphere(radius);
  btCapsuleShape capsule(radius, len);
  // Points closer than 1e-5 give no usable axis to divide by len, so the capsule becomes a sphere.
  const btConvexShape* shape = len > 1e-5f ? static_cast<btConvexShape*>(&capsule) : &sphere;
  quat rot = len > 1e-5f ? math::FromToRotation(math::kUp, axis / len) : quat(1, 0, 0, 0);
  btTransform from(B(rot), B(mid));
  // Both ends share one rotation, so the sweep is pure translation.
  btTransform to(B(rot), B(mid + dir * maxDistance));
  thread_local std::vector<Hit> hits;
  hits.clear();
  SweepCollector cb(*impl_, mask.value, impl_->QueryHitsTriggers(q), all != nullptr, &hits, B(dir));
  impl_->dyn->convexSweepTest(shape, from, to, cb, 0);
  if (!all) {
    if (!cb.any || !cb.best.e) return false;
    // distance is how far the capsule travelled before touching, not the distance from p1 to the
    // contact.
    if (hit) *hit = ToHit(cb.best, p1, dir, maxDistance, false);
    return true;
  }
  SortHits(hits);
  for (const Hit& h : hits) all->push_back(ToHit(h, p1, dir, maxDistance, false));
  return !all->empty();
}

namespace {

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const PhysicsSystem::Impl& impl;
  const btCollisionObject* probe;
  uint32_t mask;
  bool triggers;
  std::vector<Entry*> found;
  OverlapCollector(const PhysicsSystem::Impl& i, const btCollisionObject* p, uint32_t m, bool t)
      : impl(i), probe(p), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl.Accept(static_cast<btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Merely touching or being within the contact margin does not count; the shapes must
    // penetrate.
    if (cp.getDistance() >= 0) return 0;
    // Bullet may pass the probe as either side of the pair.
    const btCollisionObject* other =
        w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
    Entry* e = EntryOf(other);
    // One collider can yield several contact points but is listed once.
    if (e && std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
    return 0;
  }
};

}  // namespace

bool PhysicsSystem::Overlap(const vec3& p1, const vec3& p2, float radius, LayerMask mask,
                            QueryTriggerInteraction q, std::vector<Collider*>* out) {
  ++stats_.queries;
  if (out) out->clear();
  if (!InputOk(*impl_, physics_detail::Sane(p1) && physics_detail::Sane(p2), "point") ||
      !RadiusOk(*impl_, radius))
    return false;
  if (autoSyncTransforms) SyncTransforms();
  vec3 axis = p2 - p1;
  float len = glm::length(axis);
  btSphereShape sphere(radius);
  btCapsuleShape capsule(radius, len);
  // A temporary object that is not added to the world; contactTest only needs its shape and
  // transform.
  btCollisionObject probe;
  probe.setCollisionShape(len > 1e-5f ? static_cast<btCollisionShape*>(&capsule) : &sphere);
  quat rot = len > 1e-5f ? math::FromToRotation(math::kUp, axis / len) : quat(1, 0, 0, 0);
  probe.setWorldTransform(btTransform(B(rot), B(0.5f * (p1 + p2))));
  OverlapCollector cb(*impl_, &probe, mask.value, impl_->QueryHitsTriggers(q));
  impl_->dyn->contactTest(&probe, cb);
  // Sorting by creation key makes the list independent of the broadphase's order; without out it
  // is skipped.
  if (out) {
    std::sort(cb.found.begin(), cb.found.end(),
              [](const Entry* a, const Entry* b) { return a->key < b->key; });
    for (Entry* e : cb.found) out->push_back(e->collider);
  }
  return !cb.found.empty();
}

}  // namespace eng
