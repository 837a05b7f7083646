// Overlap of two simple shapes from their geometry, so the trigger pass needs Bullet's
// exact (GJK and EPA) test only for pairs that barely touch or have other shapes.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.hpp"

namespace eng::physics_detail {

namespace {

// The answer must hold with this much to spare: Bullet's own test is only this exact.
constexpr float kSpare = 0.01f;

// Bullet's round shapes are a segment (a point for a sphere) grown by a radius; its boxes
// a core box grown by the margin.
struct Solid {
  bool box = false;
  btVector3 p0, p1;  // round: the core segment, world space
  float radius = 0;
  btTransform frame;  // box: world frame
  btVector3 core;     // box: half extents of the core
  float margin = 0;
};

bool Describe(const btCollisionObject& o, Solid& out) {
  const btCollisionShape* s = o.getCollisionShape();
  btTransform t = o.getWorldTransform();
  if (s->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    const auto* c = static_cast<const btCompoundShape*>(s);
    if (c->getNumChildShapes() != 1) return false;
    t = t * c->getChildTransform(0);
    s = c->getChildShape(0);
  }
  switch (s->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      out.p0 = out.p1 = t.getOrigin();
      out.radius = static_cast<const btSphereShape*>(s)->getRadius();
      return true;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* c = static_cast<const btCapsuleShape*>(s);
      btVector3 axis(0, 0, 0);
      axis[c->getUpAxis()] = c->getHalfHeight();
      out.p0 = t * -axis;
      out.p1 = t * axis;
      out.radius = c->getRadius();
      return true;
    }
    case BOX_SHAPE_PROXYTYPE: {
      const auto* b = static_cast<const btBoxShape*>(s);
      out.box = true;
      out.frame = t;
      out.core = b->getHalfExtentsWithoutMargin();
      out.margin = b->getMargin();
      return true;
    }
    default:
      return false;
  }
}

float SegmentSegmentDistance(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                             const btVector3& q2) {
  const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
  float s = 0, t = 0;
  constexpr float kTiny = 1e-12f;
  if (a <= kTiny && e <= kTiny) return r.length();
  if (a <= kTiny) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = d1.dot(r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = d1.dot(d2), denom = a * e - b * b;
      s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return ((p1 + d1 * s) - (p2 + d2 * t)).length();
}

float PointBoxDistance(const btVector3& p, const btVector3& half) {
  btVector3 out(0, 0, 0);
  for (int i = 0; i < 3; ++i) out[i] = std::max(0.0f, std::fabs(p[i]) - half[i]);
  return out.length();
}

// Whether the segment a-b meets the box of half extents `half` about the origin.
bool SegmentMeetsBox(const btVector3& a, const btVector3& b, const btVector3& half) {
  float t0 = 0, t1 = 1;
  const btVector3 d = b - a;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (std::fabs(a[i]) > half[i]) return false;
      continue;
    }
    float u = (-half[i] - a[i]) / d[i], v = (half[i] - a[i]) / d[i];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
    if (t0 > t1) return false;
  }
  return true;
}

QuickOverlap RoundRound(const Solid& a, const Solid& b) {
  const float d = SegmentSegmentDistance(a.p0, a.p1, b.p0, b.p1);
  const float reach = a.radius + b.radius;
  if (d < reach - kSpare) return QuickOverlap::Yes;
  if (d > reach + kSpare) return QuickOverlap::No;
  return QuickOverlap::Unsure;
}

QuickOverlap BoxRound(const Solid& box, const Solid& round) {
  const btTransform inv = box.frame.inverse();
  const btVector3 a = inv * round.p0, b = inv * round.p1;
  // They overlap when the segment comes nearer the core than both growths together.
  const float reach = round.radius + box.margin;
  // Points along the segment bound its distance from above...
  float nearest = 1e30f;
  for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    nearest = std::min(nearest, PointBoxDistance(a.lerp(b, t), box.core));
  if (nearest < reach - kSpare) return QuickOverlap::Yes;
  // ...and missing the core grown square by the reach bounds it from below.
  const float grow = reach + kSpare;
  if (!SegmentMeetsBox(a, b, box.core + btVector3(grow, grow, grow))) return QuickOverlap::No;
  return QuickOverlap::Unsure;
}

}  // namespace

QuickOverlap QuickOverlapTest(const btCollisionObject& a, const btCollisionObject& b) {
  Solid sa, sb;
  if (!Describe(a, sa) || !Describe(b, sb)) return QuickOverlap::Unsure;
  if (!sa.box && !sb.box) return RoundRound(sa, sb);
  if (sa.box && !sb.box) return BoxRound(sa, sb);
  if (!sa.box && sb.box) return BoxRound(sb, sa);
  return QuickOverlap::Unsure;
}

}  // namespace eng::physics_detail
