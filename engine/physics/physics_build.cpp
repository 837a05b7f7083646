// Building Bullet shapes and bodies from colliders, and choosing which collider carries
// a body's simulation.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/physics_internal.hpp"

namespace eng {

namespace {

// The world scale may still make a valid shape degenerate or too large.
bool ScaledShapeOk(const ColliderShape& s) {
  using K = ColliderShape::Kind;
  // A zero scale on one axis would flatten the shape. BuildBody passes absolute values, so a
  // mirrored object is not refused here for its sign.
  if (!physics_detail::Sane(s.scale) || s.scale.x <= 0 || s.scale.y <= 0 || s.scale.z <= 0)
    return false;
  // Checked after scaling: a centre of 2000 at scale 1000 lands at 2e6, although each number alone
  // is within the limit.
  if (!physics_detail::Sane(s.center * s.scale)) return false;
  // Radius and height are both tested against the largest axis scale, whichever axis the capsule
  // lies along, so the test can be stricter than the built size needs.
  float largest = std::max(s.scale.x, std::max(s.scale.y, s.scale.z));
  switch (s.kind) {
    case K::Box:
      return physics_detail::Sane(s.size * s.scale);
    case K::Sphere:
    case K::Capsule:
      return s.radius * largest < physics_detail::kHuge &&
             s.height * largest < physics_detail::kHuge;
    case K::Mesh:
    case K::ConvexMesh:
      // Dereferences the vertex list, so BuildShape calls this only when ShapeProblems has
      // reported nothing.
      for (const vec3& v : *s.vertices)
        if (!physics_detail::Sane(v * s.scale)) return false;
      return true;
  }
  return false;
}

int UpAxisFor(const ColliderShape& s) {
  return s.direction;
}

// A capsule is round, so the larger scale of the two cross axes sets its radius: radius 0.5 along
// Y at scale (2, 1, 3) gives 1.5.
float CapsuleRadius(const ColliderShape& s) {
  vec3 sc = s.scale;
  int a = UpAxisFor(s);
  float r = 0;
  for (int i = 0; i < 3; ++i)
    if (i != a) r = std::max(r, sc[i]);
  return s.radius * r;
}

float CapsuleCylinder(const ColliderShape& s) {
  float h = s.height * s.scale[UpAxisFor(s)];
  return std::max(0.0f, h - 2.0f * CapsuleRadius(s));
}

// A capsule whose radius and length can change without replacing the shape, so
// contact manifolds survive stance changes.
class AdjustableCapsule : public btCapsuleShape {
 public:
  // The axis must be stored before Set runs, because Set uses it to place the half length.
  AdjustableCapsule(int axis, float radius, float cylinder) {
    m_shapeType = CAPSULE_SHAPE_PROXYTYPE;
    m_upAxis = axis;
    Set(radius, cylinder);
  }
  // Matches Bullet's own capsule layout: the margin is the radius and the up axis holds half the
  // cylinder. Radius 0.5 and cylinder 3 along Y give (0.5, 1.5, 0.5).
  void Set(float radius, float cylinder) {
    m_collisionMargin = radius;
    btVector3 dims(radius, radius, radius);
    dims[m_upAxis] = 0.5f * cylinder;
    m_implicitShapeDimensions = dims;
  }
};

}  // namespace

// Compound-free shapes keep queries as cheap as raw Bullet; an offset centre wraps the
// shape in a one-child compound so the body's frame stays the object's frame.
bool PhysicsSystem::Impl::BuildShape(Entry& e, const ColliderShape& s) {
  using K = ColliderShape::Kind;
  Collider& c = *e.collider;
  uint32_t& logged = physics_detail::BodyAccess::logged(c);
  std::vector<physics_detail::FieldProblem> problems;
  physics_detail::ShapeProblems(s, c.Type().name, problems);
  for (const auto& p : problems)
    physics_detail::WarnOnce(c, logged, p.bit, p.field,
                             p.message + "; the collider stays out of the world");
  // The scale is judged only when the fields themselves are fine, so a bad size is not reported
  // again as a scale problem.
  if (problems.empty() && !ScaledShapeOk(s))
    physics_detail::WarnOnce(
        c, logged, physics_detail::kScale, "world scale",
        fmt::format("({}, {}, {}) makes the shape zero or too large; the collider stays out of "
                    "the world",
                    s.scale.x, s.scale.y, s.scale.z));
  // The refused shape is still recorded in `built`; the cleared `shapeOk` makes AddToWorld skip
  // the entry.
  if (!problems.empty() || !ScaledShapeOk(s)) {
    e.built = s;
    e.shapeOk = false;
    return false;
  }
  // Bullet's triangle mesh shape is meant for bodies that are not simulated, so a mesh that
  // carries a dynamic body takes the hull branch below.
  const bool dynamicMesh = (e.rb && !e.rb->isKinematic && e.primary);
  // In-place capsule update: same kind and axis, only the size or centre changed.
  if (e.shapeOk && e.body && s.kind == K::Capsule && e.built.kind == K::Capsule &&
      e.built.direction == s.direction) {
    // With an offset centre the capsule is the compound's child in `inner`; otherwise it is
    // `shape` itself. Either way it was made below as an AdjustableCapsule, which the cast relies
    // on.
    btCollisionShape* cs = e.inner ? e.inner.get() : e.shape.get();
    bool hadOffset = e.inner != nullptr;
    bool needOffset = s.center != vec3(0);
    // Gaining or losing the compound needs a different shape object, so that case goes on to the
    // full rebuild. A centre moving from (0, 0.5, 0) to (0, 0.3, 0) stays here; one moving to zero
    // does not.
    if (hadOffset == needOffset) {
      static_cast<AdjustableCapsule*>(cs)->Set(CapsuleRadius(s), CapsuleCylinder(s));
      // Cached contact points keep the old size's surface: a shrunk body resting on them
      // would hover where its old bottom was. The pairs stay; their points are found anew.
      btDispatcher* d = dyn->getDispatcher();
      for (int i = 0; i < d->getNumManifolds(); ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        if (m->getBody0() == e.body.get() || m->getBody1() == e.body.get()) m->clearManifold();
      }
      if (hadOffset) {
        auto* comp = static_cast<btCompoundShape*>(e.shape.get());
        btTransform t = btTransform::getIdentity();
        t.setOrigin(B(s.center * s.scale));
        // Needed even when the centre is unchanged: the compound caches its child's bounds, and
        // the last argument refreshes its overall box.
        comp->updateChildTransform(0, t, true);
      }
      e.built = s;
      return true;
    }
  }
  // The new shape is built in locals, and the entry changes only at the swap below.
  std::unique_ptr<btCollisionShape> inner;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> verts;
  std::vector<int> idx;
  switch (s.kind) {
    case K::Box: {
      vec3 half = 0.5f * s.size * s.scale;
      auto box = std::make_unique<btBoxShape>(B(half));
      float minHalf = std::min(half.x, std::min(half.y, half.z));
      // Bullet's usual margin is 0.04; thin boxes get less, so that the margin stays well inside
      // them. A box 0.1 thick has a half size of 0.05 and gets 0.0125.
      box->setMargin(std::min(0.04f, 0.25f * minHalf));
      inner = std::move(box);
      break;
    }
    case K::Sphere: {
      float sc = std::max(s.scale.x, std::max(s.scale.y, s.scale.z));
      inner = std::make_unique<btSphereShape>(s.radius * sc);
      break;
    }
    case K::Capsule:
      inner =
          std::make_unique<AdjustableCapsule>(s.direction, CapsuleRadius(s), CapsuleCylinder(s));
      break;
    case K::Mesh:
    case K::ConvexMesh: {
      if (s.kind == K::ConvexMesh || dynamicMesh) {
        if (s.kind == K::Mesh && physics_detail::FirstTime(logged, physics_detail::kHull))
          spdlog::warn("physics: mesh collider on dynamic body \"{}\" is simulated as its hull",
                       PathOf(e.go));
        auto hull = std::make_unique<btConvexHullShape>();
        // `false` puts off the bounds update, which is then done once after the loop instead of
        // for each point.
        for (const vec3& v : *s.vertices) hull->addPoint(B(v * s.scale), false);
        hull->recalcLocalAabb();
        inner = std::move(hull);
      } else {
        verts.reserve(s.vertices->size() * 3);
        for (const vec3& v : *s.vertices) {
          vec3 w = v * s.scale;
          verts.push_back(w.x);
          verts.push_back(w.y);
          verts.push_back(w.z);
        }
        idx = *s.triangles;
        // The array keeps raw pointers into `verts` and `idx` and copies nothing, so both vectors
        // must live, without reallocating, as long as the mesh shape.
        meshArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(idx.size() / 3), idx.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(s.vertices->size()), verts.data(),
            3 * static_cast<int>(sizeof(btScalar)));
        inner = std::make_unique<btBvhTriangleMeshShape>(meshArray.get(), true, true);
      }
      break;
    }
  }
  std::unique_ptr<btCollisionShape> outer;
  if (s.center != vec3(0)) {
    auto comp = std::make_unique<btCompoundShape>(false, 1);
    btTransform t = btTransform::getIdentity();
    t.setOrigin(B(s.center * s.scale));
    // The compound does not own its child, so the entry has to keep `inner` alive beside it.
    comp->addChildShape(t, inner.get());
    outer = std::move(comp);
  }
  // Swap in. Pairs and contact algorithms depend on the shape: re-add the body.
  bool was = e.inWorld;
  if (e.body) RemoveFromWorld(e);
  // The old shapes stay alive in locals until the function returns, so the body does not point at
  // a freed shape before it receives the new one.
  std::unique_ptr<btCollisionShape> oldShape = std::move(e.shape), oldInner = std::move(e.inner);
  auto oldArray = std::move(e.meshArray);
  if (outer) {
    e.shape = std::move(outer);
    e.inner = std::move(inner);
  } else {
    e.shape = std::move(inner);
  }
  if (e.body) e.body->setCollisionShape(e.shape.get());
  e.meshArray = std::move(meshArray);
  // Moving a vector hands over its buffer, so the pointers held by the mesh array stay valid; a
  // copy here would leave them dangling.
  e.meshVerts = std::move(verts);
  e.meshIdx = std::move(idx);
  e.built = s;
  e.shapeOk = true;
  // When BuildBody calls this there is no body yet and `was` is false; BuildBody adds the entry
  // itself once the body exists.
  if (was) AddToWorld(e);
  return true;
}

void PhysicsSystem::Impl::RemoveFromWorld(Entry& e) {
  if (e.inWorld && e.body) {
    dyn->removeRigidBody(e.body.get());
    e.inWorld = false;
  }
}

// The single gate into the world: an entry needs a body, an accepted shape and a usable pose.
// Calling it for an entry already inside does nothing.
void PhysicsSystem::Impl::AddToWorld(Entry& e) {
  if (e.inWorld || !e.body || !e.shapeOk || !e.poseOk) return;
  dyn->addRigidBody(e.body.get());
  e.inWorld = true;
  if (e.dynamic) e.body->activate(true);
}

void PhysicsSystem::Impl::Refilter(Entry& e) {
  // Pairs are filtered when they are made: re-adding makes them again under the new rules.
  if (!e.inWorld) return;
  RemoveFromWorld(e);
  AddToWorld(e);
}

// (Re)creates the Bullet body of an entry from its collider, its body and its transform.
void PhysicsSystem::Impl::BuildBody(Entry& e) {
  Collider* c = e.collider;
  vec3 velocity(0), spin(0);
  // Motion survives a rebuild: it comes from the old body if that was dynamic, otherwise from the
  // values stored on the Rigidbody, where ResolvePrimary saves them when the carrier changes.
  if (e.body && e.dynamic) {
    velocity = G(e.body->getLinearVelocity());
    spin = G(e.body->getAngularVelocity());
  } else if (e.rb) {
    velocity = e.rb->linVel_;
    spin = e.rb->angVel_;
  }
  // The world holds a raw pointer to the body, so it must be taken out before it is destroyed.
  RemoveFromWorld(e);
  e.body.reset();
  e.dirty = false;
  e.trigger = c->isTrigger;
  e.layer = e.go->layer;
  e.materialSeen = c->material;
  e.material = physics_detail::SafeMaterial(*c);
  // Only the primary entry is simulated; the Rigidbody's other colliders are built with mass 0.
  e.dynamic = e.primary && e.rb && !e.rb->isKinematic;
  ColliderShape s = c->Shape();
  // Mirroring does not matter for size: scale (-2, 1, 1) builds as (2, 1, 1).
  s.scale = glm::abs(c->transform().lossyScale());
  // Dropped only after the body that pointed at them is gone. With `shapeOk` cleared, BuildShape
  // makes a new shape instead of adjusting one in place.
  e.shape.reset();
  e.inner.reset();
  e.shapeOk = false;
  if (!BuildShape(e, s)) return;

  Transform& tr = c->transform();
  e.pos = tr.position();
  e.rot = tr.rotation();
  e.poseOk = physics_detail::Sane(e.pos) && physics_detail::SaneQuat(e.rot);

  float mass = 0;
  btVector3 inertia(0, 0, 0);
  if (e.dynamic) {
    mass = physics_detail::SafeMass(*e.rb);
    e.shape->calculateLocalInertia(mass, inertia);
  }
  e.massBuilt = e.dynamic ? e.rb->mass : 0;
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), inertia);
  // An unusable pose is replaced by the origin and no rotation, so that Bullet gets finite
  // numbers; the entry stays out of the world through `poseOk`.
  info.m_startWorldTransform.setOrigin(B(e.poseOk ? e.pos : vec3(0)));
  info.m_startWorldTransform.setRotation(B(e.poseOk ? glm::normalize(e.rot) : quat(1, 0, 0, 0)));
  info.m_friction = e.material.dynamicFriction;
  info.m_restitution = e.material.bounciness;
  e.body = std::make_unique<btRigidBody>(info);
  btRigidBody* b = e.body.get();
  // The body points back at its entry, so the entry must keep its address while the body lives.
  b->setUserPointer(&e);
  int flags = b->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  // Bullet still detects overlaps with a trigger but does not push anything apart.
  if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (e.KinematicLike()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b->setCollisionFlags(flags);
  // A kinematic body is moved from outside, so it must not fall asleep and stop being updated.
  if (e.KinematicLike()) b->setActivationState(DISABLE_DEACTIVATION);
  if (e.dynamic) {
    // Without this flag, adding the body to the world would overwrite its gravity with the
    // world's, and `useGravity` would have no effect.
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(e.rb->useGravity ? B(gravity) : btVector3(0, 0, 0));
    b->setDamping(0, 0);
    e.freezeBuilt = e.rb->freezeRotation;
    if (e.freezeBuilt) b->setAngularFactor(0);
    b->setLinearVelocity(B(velocity));
    b->setAngularVelocity(B(spin));
    // Swept tests once a step moves the body more than half its size: small fast bodies
    // (projectiles) would otherwise pass through thin walls.
    btVector3 mn, mx;
    e.shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 ext = (mx - mn) * 0.5f;
    float minHalf = std::min(ext.x(), std::min(ext.y(), ext.z()));
    // For a sphere of radius 0.1 the sweep starts above 0.1 m of movement per step, with a swept
    // radius of 0.08 that stays inside the shape.
    b->setCcdMotionThreshold(minHalf);
    b->setCcdSweptSphereRadius(0.8f * minHalf);
    if (e.rb->sleeping_) b->setActivationState(ISLAND_SLEEPING);
  }
  if (e.primary && e.rb) e.rb->entry_ = &e;
  if (!e.poseOk) {
    physics_detail::WarnOnce(*c, physics_detail::BodyAccess::logged(*c), physics_detail::kPose,
                             "position",
                             "not finite or beyond 1e6; the collider stays out of the world");
    return;
  }
  AddToWorld(e);
}

// Chooses the collider entry that carries this body's simulation, then rebuilds the entries whose
// role changed. Only colliders on the Rigidbody's own object are candidates; those on children can
// belong to the body but are not chosen.
void PhysicsSystem::Impl::ResolvePrimary(Rigidbody* rb) {
  if (!rb || rb->system_ != self) return;
  // A body whose object is going inactive will be removed right after; do not churn.
  if (!rb->gameObject()->activeInHierarchy() || rb->gameObject()->destroyPending()) return;
  Entry* chosen = nullptr;
  // Two passes in component order: the first accepts solid colliders, the second triggers. A
  // trigger listed before a box therefore loses to the box.
  for (bool wantSolid : {true, false}) {
    for (auto& comp : rb->gameObject()->components()) {
      auto* c = dynamic_cast<Collider*>(comp.get());
      if (!c || !c->entry_ || c->entry_->rb != rb) continue;
      if (c->isTrigger == wantSolid) continue;
      chosen = c->entry_;
      break;
    }
    if (chosen) break;
  }
  Entry* old = rb->entry_;
  // Saved before the rebuilds below, since the old carrier's body is destroyed there and the new
  // one reads its starting velocity from the Rigidbody.
  if (old && old != chosen && old->body && old->dynamic) {
    rb->linVel_ = G(old->body->getLinearVelocity());
    rb->angVel_ = G(old->body->getAngularVelocity());
  }
  rb->entry_ = chosen;
  for (auto& up : entries) {
    Entry* e = up.get();
    if (!e || e->rb != rb) continue;
    bool want = e == chosen;
    bool wantDynamic = want && !rb->isKinematic;
    // Entries whose role is unchanged and that are not dirty keep their body, and with it their
    // contacts. `primary` is set first because BuildBody reads it to decide whether the body is
    // dynamic.
    if (e->primary != want || e->dynamic != wantDynamic || e->dirty) {
      e->primary = want;
      BuildBody(*e);
    }
  }
}

}  // namespace eng
