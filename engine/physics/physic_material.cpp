// How two touching colliders' materials combine into one contact's friction and bounce.
#include "engine/physics/physic_material.hpp"

#include <algorithm>

#include "engine/physics/physics_internal.hpp"

namespace eng {

namespace physics_detail {

// Has the signature of Bullet's contact-added callback, which Bullet runs for objects carrying the
// CF_CUSTOM_MATERIAL_CALLBACK flag that BuildBody sets. It replaces the friction and restitution
// of the new contact point with values from the two entries' materials.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
  const btCollisionObject* o0 = w0->getCollisionObject();
  const btCollisionObject* o1 = w1->getCollisionObject();
  Entry* e0 = EntryOf(o0);
  Entry* e1 = EntryOf(o1);
  if (!e0 || !e1) return false;
  // Velocities are taken at the contact point, so spin counts too; an object that is not a rigid
  // body keeps zero.
  btVector3 v0(0, 0, 0), v1(0, 0, 0);
  if (auto* b0 = btRigidBody::upcast(o0))
    v0 = b0->getVelocityInLocalPoint(cp.m_positionWorldOnA - b0->getCenterOfMassPosition());
  if (auto* b1 = btRigidBody::upcast(o1))
    v1 = b1->getVelocityInLocalPoint(cp.m_positionWorldOnB - b1->getCenterOfMassPosition());
  btVector3 dv = v0 - v1;
  // Removing the part along the normal leaves the sliding speed. Squares are compared to avoid a
  // root: at 0.04 m/s the static friction applies, at 0.06 the dynamic.
  btVector3 tangential = dv - cp.m_normalWorldOnB * dv.dot(cp.m_normalWorldOnB);
  bool sliding = tangential.length2() > 0.05f * 0.05f;
  const PhysicMaterial& m0 = e0->material;
  const PhysicMaterial& m1 = e1->material;
  float f0 = sliding ? m0.dynamicFriction : m0.staticFriction;
  float f1 = sliding ? m1.dynamicFriction : m1.staticFriction;
  cp.m_combinedFriction = CombineMaterialValue(f0, m0.frictionCombine, f1, m1.frictionCombine);
  cp.m_combinedRestitution =
      CombineMaterialValue(m0.bounciness, m0.bounceCombine, m1.bounciness, m1.bounceCombine);
  return false;
}

}  // namespace physics_detail

// Friction 0.6 with Average against 0.2 with Minimum uses Minimum and gives 0.2; with Average on
// both it gives 0.4.
float CombineMaterialValue(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb) {
  PhysicMaterialCombine m = static_cast<int>(ma) > static_cast<int>(mb) ? ma : mb;
  switch (m) {
    case PhysicMaterialCombine::Minimum:
      return std::min(a, b);
    case PhysicMaterialCombine::Multiply:
      return a * b;
    case PhysicMaterialCombine::Maximum:
      return std::max(a, b);
    case PhysicMaterialCombine::Average:
    default:
      return 0.5f * (a + b);
  }
}

}  // namespace eng
