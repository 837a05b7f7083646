/*
 * Mirrors colliders and rigid bodies into a Bullet world, steps it, and sends the results back as
 * transforms and as enter, stay and exit callbacks. Each enabled collider owns an Entry with its
 * Bullet body and shape; at most one collider per rigid body is primary and carries the
 * simulation, while the others follow as kinematic parts. A fixed step integrates shapeless
 * bodies, syncs components in, applies forces, steps Bullet, writes poses back, finds touching
 * pairs and then delivers events, and that order matters. Queries read the same world, and
 * component methods reach their Bullet body through the shared Entry.
 */
#include "engine/physics/physics_system.hpp"

#include <btBulletDynamicsCommon.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/core/time.hpp"
#include "engine/physics/physics.hpp"

namespace eng {

namespace physics_detail {

namespace {

btVector3 B(const vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
vec3 G(const btVector3& v) {
  return vec3(v.x(), v.y(), v.z());
}
btQuaternion B(const quat& q) {
  // Bullet takes w last, while the glm constructor used in the reverse conversion takes it first.
  return btQuaternion(q.x, q.y, q.z, q.w);
}
quat G(const btQuaternion& q) {
  return quat(q.w(), q.x(), q.y(), q.z());
}

// Largest dimension or coordinate we accept; beyond it float precision is gone.
constexpr float kHuge = 1.0e6f;

bool Finite(const vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// The bound is strict: a coordinate of exactly 1e6 is refused.
bool Sane(const vec3& v) {
  return Finite(v) && std::fabs(v.x) < kHuge && std::fabs(v.y) < kHuge && std::fabs(v.z) < kHuge;
}
// The squared length must exceed 1e-6, that is a length above 0.001, so glm::normalize has
// something to work with.
bool SaneQuat(const quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
         glm::dot(q, q) > 1e-6f;
}

}  // namespace

// One collider in the physics world.
struct Entry {
  Collider* collider = nullptr;
  GameObject* go = nullptr;
  uint64_t key = 0;  // the collider's creation number: stable pair order
  // Null until a shape has been accepted; the body points at shape, so shape must live as long as
  // it does.
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionShape> shape;  // what the body uses
  std::unique_ptr<btCollisionShape> inner;  // the collider's shape inside an offset compound
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  // Together with meshIdx, the memory that meshArray points into. They must not be resized while a
  // mesh shape uses them.
  std::vector<btScalar> meshVerts;
  std::vector<int> meshIdx;
  // The values last tried, accepted or refused. SyncEntry compares the collider's current shape
  // with them.
  ColliderShape built;
  PhysicMaterial material;
  Rigidbody* rb = nullptr;  // attached body
  bool primary = false;     // carries rb's simulation
  bool dynamic = false;     // primary of a non-kinematic body, as built
  bool moved = false;       // a body-less collider that has been moved: kinematic from then on
  bool inWorld = false;
  bool shapeOk = false;
  bool warned = false;      // the current shape refusal was logged
  bool poseWarned = false;  // the current pose refusal was logged
  // False keeps the body out of the world until the transform is usable again.
  bool poseOk = true;
  bool trigger = false;
  bool dirty = false;  // attachment changed: rebuild the body on the next sync
  int layer = 0;
  // The body settings last applied, compared with the component's on each sync to notice edits.
  float massBuilt = 1;
  bool freezeBuilt = false;
  // Last pose exchanged with the transform; a difference at the next sync means the object was
  // moved from outside.
  vec3 pos{0};
  quat rot{1, 0, 0, 0};
  // Linear velocity just before the solver ran, used for the relative velocity in collision
  // events.
  vec3 preVel{0};

  // Triggers skip a pair in which neither side is this, so static scenery does not set off static
  // triggers.
  bool NonStatic() const { return rb != nullptr || moved; }
  // Moves by its transform instead of by forces. BuildBody sets Bullet's kinematic flag from this.
  bool KinematicLike() const { return !dynamic && (rb != nullptr || moved); }
};

// Depends on BuildBody storing the Entry as the body's user pointer; objects without one give
// null.
Entry* EntryOf(const btCollisionObject* o) {
  return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
}

// Lets free functions such as SimBody reach the component's entry_.
struct BodyAccess {
  static Entry* entry(const Rigidbody& rb) { return rb.entry_; }
};

}  // namespace physics_detail

using physics_detail::B;
using physics_detail::Entry;
using physics_detail::EntryOf;
using physics_detail::G;

namespace {

// The last world looked up by Current() and its system. The system's destructor clears both, so
// the cache does not outlive it.
PhysicsSystem* g_cachedSystem = nullptr;
World* g_cachedWorld = nullptr;

// Friction and bounciness of every new contact come from the two colliders' materials.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
  const btCollisionObject* o0 = w0->getCollisionObject();
  const btCollisionObject* o1 = w1->getCollisionObject();
  Entry* e0 = EntryOf(o0);
  Entry* e1 = EntryOf(o1);
  if (!e0 || !e1) return false;
  btVector3 v0(0, 0, 0), v1(0, 0, 0);
  // Velocity at the contact point, spin included, so a body spinning in place counts as sliding.
  if (auto* b0 = btRigidBody::upcast(o0))
    v0 = b0->getVelocityInLocalPoint(cp.m_positionWorldOnA - b0->getCenterOfMassPosition());
  if (auto* b1 = btRigidBody::upcast(o1))
    v1 = b1->getVelocityInLocalPoint(cp.m_positionWorldOnB - b1->getCenterOfMassPosition());
  btVector3 dv = v0 - v1;
  // Removing the part along the normal leaves the motion across the surface.
  btVector3 tangential = dv - cp.m_normalWorldOnB * dv.dot(cp.m_normalWorldOnB);
  // Compares squares, so the threshold is a sliding speed of 0.05 without a square root. Below it
  // static friction applies, above it dynamic.
  bool sliding = tangential.length2() > 0.05f * 0.05f;
  const PhysicMaterial& m0 = e0->material;
  const PhysicMaterial& m1 = e1->material;
  float f0 = sliding ? m0.dynamicFriction : m0.staticFriction;
  float f1 = sliding ? m1.dynamicFriction : m1.staticFriction;
  // Overwrites the value Bullet computed from the two bodies' own friction settings.
  cp.m_combinedFriction = CombineMaterialValue(f0, m0.frictionCombine, f1, m1.frictionCombine);
  cp.m_combinedRestitution =
      CombineMaterialValue(m0.bounciness, m0.bounceCombine, m1.bounciness, m1.bounceCombine);
  return false;
}

}  // namespace

float CombineMaterialValue(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb) {
  // When the two materials disagree the mode with the higher enum value wins, so swapping the
  // sides gives the same result.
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
      // Unknown modes are averaged as well: 0.4 and 0.6 give 0.5, where Multiply would give 0.24.
      return 0.5f * (a + b);
  }
}

// ---------------------------------------------------------------------------------

namespace {

using PairKey = std::pair<uint64_t, uint64_t>;

// Puts the lower number first, so (7, 3) and (3, 7) are the same pair.
PairKey MakeKey(uint64_t a, uint64_t b) {
  return a < b ? PairKey{a, b} : PairKey{b, a};
}

// Stored once from a's point of view; Send flips the normal for b's callbacks.
struct RawContact {
  vec3 point, normal;  // normal points from b towards a
  float separation;
};

// What is known about one touching pair. It holds what the callbacks need, so an exit can be
// reported after the contact itself is gone.
struct PairState {
  Collider* a = nullptr;  // the lower key
  Collider* b = nullptr;
  Rigidbody* rbA = nullptr;
  Rigidbody* rbB = nullptr;
  bool trigger = false;
  // Carried from step to step by Deliver; a pair whose enter was not sent gets no exit either.
  bool entered = false;  // its enter callback went out
  std::vector<RawContact> contacts;
  // Velocities before the solver for dynamic sides; left at zero for triggers.
  vec3 velA{0}, velB{0};
};

enum class Phase { Enter, Stay, Exit };

}  // namespace

class SimWorld;

struct PhysicsSystem::Impl {
  PhysicsSystem* self;
  // The members below are built in this order because the dispatcher takes the address of config
  // and the world takes the addresses of the rest.
  World& world;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dyn;
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::vector<std::unique_ptr<Entry>> entries;  // creation order; null slots are compacted
  std::unordered_map<uint64_t, Entry*> byKey;
  std::vector<Rigidbody*> bodies;  // registered bodies, in registration order
  // Bit b of row a says whether the two layers collide. IgnoreLayerCollision writes both halves,
  // so the matrix stays symmetric.
  uint32_t layerMatrix[32];
  // Keyed by creation number rather than pointer, so a pair can be ignored before either collider
  // is registered.
  std::set<PairKey> ignored;
  // Pairs touching as of the last step, ordered by key. Deliver merges it with the new step's map.
  std::map<PairKey, PairState> pairs;
  vec3 gravity{0, -9.81f, 0};
  // While set, pairs are still tracked but no callbacks or event counts go out.
  bool suppressEvents = false;
  // Set by SyncEntry; tells FixedStep to recompute friction and bounce on contacts that already
  // exist.
  bool materialsChanged = false;
  int triggerCount = 0;

  Impl(PhysicsSystem* s, World& w);
  ~Impl();

  bool LayersCollide(int a, int b) const {
    // A layer outside 0 to 31 has no row and would index past the matrix, so it collides with
    // everything.
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return (layerMatrix[a] >> b) & 1u;
  }
  bool Ignored(const Entry& a, const Entry& b) const {
    // Skips building a key and searching in the common case of no ignored pairs.
    return !ignored.empty() && ignored.count(MakeKey(a.key, b.key)) != 0;
  }
  // Two colliders without a body both hold null and do not count as sharing one.
  bool SameBody(const Entry& a, const Entry& b) const { return a.rb && a.rb == b.rb; }

  Rigidbody* FindBodyFor(Collider* c) const;
  void Compact();

  // building
  bool BuildShape(Entry& e, const ColliderShape& s);
  void BuildBody(Entry& e);
  void AddToWorld(Entry& e);
  void RemoveFromWorld(Entry& e);
  void Refilter(Entry& e);
  void ResolvePrimary(Rigidbody* rb);

  // stepping
  void SyncEntry(Entry& e, float dt);
  void SyncAll(float dt);
  void IntegrateShapeless(Rigidbody& rb, float dt);
  void ApplyBodyInputs(float dt);
  void WriteBack(float dt);
  void ClampSpins();
  void FindPairs(std::map<PairKey, PairState>& now);
  void Deliver(std::map<PairKey, PairState>& now);
  void DeliverPair(const PairState& p, Phase phase);
  void DeliverPair(const PairState& p, Phase phase, const PairKey* live);
  void Send(Collider* self, Collider* other, Rigidbody* selfBody, const PairState& p, bool selfIsA,
            Phase phase);
  void DropPairsOf(Collider* c);

  // queries
  bool QueryHitsTriggers(QueryTriggerInteraction q) const {
    // An explicit choice on the query wins; UseGlobal falls back to the system's setting.
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && self->queriesHitTriggers);
  }
  // Used by the ray, sweep and overlap collectors. A mask of 5 (bits 0 and 2) accepts layers 0 and
  // 2.
  bool Accept(const btCollisionObject* o, uint32_t mask, bool triggers) const {
    Entry* e = EntryOf(o);
    if (!e || !e->collider) return false;
    // Reads the live layer, not the entry's copy, so a change counts here before the next sync.
    int layer = e->go->layer;
    if (layer < 0 || layer > 31 || !((mask >> layer) & 1u)) return false;
    return triggers || !e->collider->isTrigger;
  }
  vec3 VelocityOf(const Entry* e) const {
    if (!e || !e->body) return vec3(0);
    return G(e->body->getLinearVelocity());
  }
};

// Angular speed limits apply between the solver and the integration of poses.
class SimWorld : public btDiscreteDynamicsWorld {
 public:
  SimWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
           btCollisionConfiguration* c, PhysicsSystem::Impl* impl)
      : btDiscreteDynamicsWorld(d, b, s, c), impl_(impl) {}

 protected:
  void integrateTransforms(btScalar timeStep) override {
    // Clamping here means the pose is advanced with the limited spin, including spin the solver
    // has just added.
    impl_->ClampSpins();
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  }

 private:
  PhysicsSystem::Impl* impl_;
};

namespace {

// Replaces Bullet's group and mask test for new overlaps. The result lasts as long as the pair
// does, so a change to one of these conditions must go through Refilter or remove the pair.
struct PairFilter : btOverlapFilterCallback {
  PhysicsSystem::Impl* impl;
  explicit PairFilter(PhysicsSystem::Impl* i) : impl(i) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    Entry* a = EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    Entry* b = EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    // Triggers are found by the exact overlap pass, not by contact generation.
    if (a->trigger || b->trigger) return false;
    // Without a dynamic side no contact could move anything.
    if (!a->dynamic && !b->dynamic) return false;
    if (impl->SameBody(*a, *b)) return false;
    if (!impl->LayersCollide(a->layer, b->layer)) return false;
    return !impl->Ignored(*a, *b);
  }
};

}  // namespace

PhysicsSystem::Impl::Impl(PhysicsSystem* s, World& w) : self(s), world(w) {
  dyn = std::make_unique<SimWorld>(&dispatcher, &broadphase, &solver, &config, this);
  dyn->setGravity(B(gravity));
  // Bullet then refreshes boxes only for active objects, which is why code that moves a body calls
  // updateSingleAabb itself.
  dyn->setForceUpdateAllAabbs(false);
  filter = std::make_unique<PairFilter>(this);
  dyn->getPairCache()->setOverlapFilterCallback(filter.get());
  // All bits set: every layer collides with every other until told otherwise.
  for (auto& row : layerMatrix) row = 0xFFFFFFFFu;
  // This hook is one global for all Bullet worlds. It works for several because CombineMaterials
  // reads what it needs from the two objects.
  gContactAddedCallback = &CombineMaterials;
}

// Detaches components before their entries go, so a later OnDisable finds system_ null and does
// nothing.
PhysicsSystem::Impl::~Impl() {
  for (auto& e : entries) {
    if (!e) continue;
    RemoveFromWorld(*e);
    if (e->collider) {
      e->collider->entry_ = nullptr;
      e->collider->system_ = nullptr;
    }
  }
  for (Rigidbody* rb : bodies) {
    if (!rb) continue;
    rb->entry_ = nullptr;
    rb->system_ = nullptr;
  }
  entries.clear();
  // Destroyed explicitly, after the bodies have been taken out and while the filter, solver and
  // dispatcher it refers to still exist.
  dyn.reset();
}

// Walks up from the collider's own object, so the nearest body wins. One not registered with this
// system is passed over, which lets a collider attach to a body further up.
Rigidbody* PhysicsSystem::Impl::FindBodyFor(Collider* c) const {
  for (Transform* t = &c->transform(); t; t = t->parent()) {
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->system_ == self) return rb;
  }
  return nullptr;
}

// Removal only nulls a slot, so loops over these lists can go on; the gaps are closed at the start
// of a step or sync.
void PhysicsSystem::Impl::Compact() {
  std::erase_if(entries, [](const std::unique_ptr<Entry>& e) { return e == nullptr; });
  std::erase_if(bodies, [](Rigidbody* r) { return r == nullptr; });
}

// ---- building ---------------------------------------------------------------

namespace {

// Compound-free shapes keep queries as cheap as raw Bullet; an offset centre wraps the
// shape in a one-child compound so the body's frame stays the object's frame.
bool ValidShape(const ColliderShape& s, std::string& why) {
  using K = ColliderShape::Kind;
  if (!physics_detail::Sane(s.center) || !physics_detail::Sane(s.scale)) {
    why = "centre or scale is not finite or too large";
    return false;
  }
  // Callers pass absolute scales, so this catches an axis flattened to zero.
  if (s.scale.x <= 0 || s.scale.y <= 0 || s.scale.z <= 0) {
    why = "world scale is zero";
    return false;
  }
  switch (s.kind) {
    case K::Box: {
      // Checked after scaling, since the scaled size is what Bullet gets.
      vec3 size = s.size * s.scale;
      if (!physics_detail::Sane(size) || size.x <= 0 || size.y <= 0 || size.z <= 0) {
        why = "box size must be positive and finite";
        return false;
      }
      return true;
    }
    case K::Sphere:
    case K::Capsule: {
      if (!std::isfinite(s.radius) || s.radius <= 0 || s.radius >= physics_detail::kHuge) {
        why = "radius must be positive and finite";
        return false;
      }
      if (s.kind == K::Capsule) {
        // A height of 0 is allowed: CapsuleCylinder then yields a cylinder of length 0, in effect
        // a sphere.
        if (!std::isfinite(s.height) || s.height < 0 || s.height >= physics_detail::kHuge) {
          why = "height must be finite and not negative";
          return false;
        }
        // direction is used below as an index into the scale vector.
        if (s.direction < 0 || s.direction > 2) {
          why = "direction must be 0, 1 or 2";
          return false;
        }
      }
      return true;
    }
    case K::Mesh:
    case K::ConvexMesh: {
      if (!s.vertices || !s.triangles || s.vertices->empty()) {
        why = "mesh has no vertices";
        return false;
      }
      // A hull is made from the points alone, so only a true triangle mesh needs a complete index
      // list.
      if (s.kind == K::Mesh && (s.triangles->empty() || s.triangles->size() % 3 != 0)) {
        why = "mesh triangle list must hold three indices per triangle";
        return false;
      }
      // Bullet reads vertices through these indices without checking them, so a bad one must be
      // stopped here.
      for (int i : *s.triangles) {
        if (i < 0 || static_cast<size_t>(i) >= s.vertices->size()) {
          why = "mesh triangle index out of range";
          return false;
        }
      }
      for (const vec3& v : *s.vertices) {
        if (!physics_detail::Sane(v * s.scale)) {
          why = "mesh vertex is not finite or too large";
          return false;
        }
      }
      return true;
    }
  }
  return false;
}

int UpAxisFor(const ColliderShape& s) {
  return s.direction;
}

// Takes the larger scale of the two axes across the capsule. Along y with radius 0.5 and scale (2,
// 3, 1) it gives 1.
float CapsuleRadius(const ColliderShape& s) {
  vec3 sc = s.scale;
  int a = UpAxisFor(s);
  float r = 0;
  for (int i = 0; i < 3; ++i)
    if (i != a) r = std::max(r, sc[i]);
  return s.radius * r;
}

// Height includes both round ends. Height 2 with that same scale is 6 long; less twice the radius
// of 1 leaves a cylinder of 4. A capsule too short for its ends is clamped to 0.
float CapsuleCylinder(const ColliderShape& s) {
  float h = s.height * s.scale[UpAxisFor(s)];
  return std::max(0.0f, h - 2.0f * CapsuleRadius(s));
}

// A capsule whose radius and length can change without replacing the shape, so
// contact manifolds survive stance changes.
class AdjustableCapsule : public btCapsuleShape {
 public:
  AdjustableCapsule(int axis, float radius, float cylinder) {
    // The base's default constructor leaves the set-up to the subclass, so type and axis are
    // filled in here before Set uses the axis.
    m_shapeType = CAPSULE_SHAPE_PROXYTYPE;
    m_upAxis = axis;
    Set(radius, cylinder);
  }
  void Set(float radius, float cylinder) {
    // Bullet treats a capsule's margin as its radius, so both must change together.
    m_collisionMargin = radius;
    btVector3 dims(radius, radius, radius);
    // Bullet stores half the cylinder's length on the up axis and the radius on the other two.
    dims[m_upAxis] = 0.5f * cylinder;
    m_implicitShapeDimensions = dims;
  }
};

}  // namespace

bool PhysicsSystem::Impl::BuildShape(Entry& e, const ColliderShape& s) {
  using K = ColliderShape::Kind;
  std::string why;
  if (!ValidShape(s, why)) {
    // Logged once per run of refusals; the flag is cleared when a shape is accepted.
    if (!e.warned) {
      spdlog::warn("physics: collider {} on \"{}\" refused: {}", e.collider->Type().name,
                   PathOf(e.go), why);
      e.warned = true;
    }
    // Remembering refused values gives SyncEntry something to compare with when it decides whether
    // to try again.
    e.built = s;
    e.shapeOk = false;
    return false;
  }
  // Bullet's triangle mesh shape cannot be used for a moving dynamic body, so such a mesh is
  // replaced by its convex hull.
  const bool dynamicMesh = (e.rb && !e.rb->isKinematic && e.primary);
  // In-place capsule update: same kind and axis, only the size or centre changed.
  if (e.shapeOk && e.body && s.kind == K::Capsule && e.built.kind == K::Capsule &&
      e.built.direction == s.direction) {
    // With an offset the capsule is the compound's child; without one it is the body's shape
    // itself.
    btCollisionShape* cs = e.inner ? e.inner.get() : e.shape.get();
    bool hadOffset = e.inner != nullptr;
    bool needOffset = s.center != vec3(0);
    // Gaining or losing the offset means adding or removing the compound, which needs the full
    // rebuild below.
    if (hadOffset == needOffset) {
      static_cast<AdjustableCapsule*>(cs)->Set(CapsuleRadius(s), CapsuleCylinder(s));
      if (hadOffset) {
        auto* comp = static_cast<btCompoundShape*>(e.shape.get());
        btTransform t = btTransform::getIdentity();
        t.setOrigin(B(s.center * s.scale));
        // The last argument makes the compound recompute its bounds, needed after a resize even if
        // the offset is unchanged.
        comp->updateChildTransform(0, t, true);
      }
      e.built = s;
      return true;
    }
  }
  std::unique_ptr<btCollisionShape> inner;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> verts;
  std::vector<int> idx;
  switch (s.kind) {
    case K::Box: {
      vec3 half = 0.5f * s.size * s.scale;
      auto box = std::make_unique<btBoxShape>(B(half));
      float minHalf = std::min(half.x, std::min(half.y, half.z));
      // The margin shrinks on thin boxes so it does not swallow them: half 0.05 gives 0.0125,
      // while half 1 keeps 0.04.
      box->setMargin(std::min(0.04f, 0.25f * minHalf));
      inner = std::move(box);
      break;
    }
    case K::Sphere: {
      // A sphere cannot be stretched, so the largest axis scale is used and the collider covers
      // the object.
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
        if (s.kind == K::Mesh)
          spdlog::warn("physics: mesh collider on dynamic body \"{}\" is simulated as its hull",
                       PathOf(e.go));
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds until all points are in; recalcLocalAabb then computes
        // them once.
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
        // Stores pointers into idx and verts instead of copying them. Moving the vectors into the
        // entry below keeps their buffers, so the pointers stay good.
        meshArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(idx.size() / 3), idx.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(s.vertices->size()), verts.data(),
            3 * static_cast<int>(sizeof(btScalar)));
        // Builds the bounding tree at once, with compressed nodes, so this is the costly part of a
        // mesh rebuild.
        inner = std::make_unique<btBvhTriangleMeshShape>(meshArray.get(), true, true);
      }
      break;
    }
  }
  std::unique_ptr<btCollisionShape> outer;
  if (s.center != vec3(0)) {
    // Sized for one child and without its own search tree, which a single child does not need.
    auto comp = std::make_unique<btCompoundShape>(false, 1);
    btTransform t = btTransform::getIdentity();
    t.setOrigin(B(s.center * s.scale));
    // The compound does not own its child, so the inner shape has to be kept in e.inner.
    comp->addChildShape(t, inner.get());
    outer = std::move(comp);
  }
  // Swap in. Pairs and contact algorithms depend on the shape: re-add the body.
  bool was = e.inWorld;
  if (e.body) RemoveFromWorld(e);
  // The old shapes are held until the function returns, because the body points at them until
  // setCollisionShape.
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
  e.meshVerts = std::move(verts);
  e.meshIdx = std::move(idx);
  e.built = s;
  e.shapeOk = true;
  e.warned = false;
  // A body that was out of the world stays out; the caller decides whether to add it.
  if (was) AddToWorld(e);
  return true;
}

void PhysicsSystem::Impl::RemoveFromWorld(Entry& e) {
  // Does nothing if already out, so callers need not check. Bullet drops the body's pairs and
  // contacts with it.
  if (e.inWorld && e.body) {
    dyn->removeRigidBody(e.body.get());
    e.inWorld = false;
  }
}

void PhysicsSystem::Impl::AddToWorld(Entry& e) {
  // The one gate into the world: it takes a body, an accepted shape and a usable pose, and calling
  // it twice is harmless.
  if (e.inWorld || !e.body || !e.shapeOk || !e.poseOk) return;
  dyn->addRigidBody(e.body.get());
  e.inWorld = true;
  if (e.dynamic) e.body->activate(true);
}

void PhysicsSystem::Impl::Refilter(Entry& e) {
  // Pairs are filtered when they are made: re-adding makes them again under the new rules.
  if (!e.inWorld) return;
  // Velocity lives in the body and survives this, but its contacts are dropped and found again.
  RemoveFromWorld(e);
  AddToWorld(e);
}

// (Re)creates the Bullet body of an entry from its collider, its body and its transform.
void PhysicsSystem::Impl::BuildBody(Entry& e) {
  // Saves the motion, drops the old body, builds the shape, creates the new body and adds it. The
  // entry's synced copies are refreshed on the way, so the next sync finds nothing to do.
  Collider* c = e.collider;
  vec3 velocity(0), spin(0);
  // The Bullet body has the current motion while it is dynamic; otherwise the component's stored
  // velocity is used.
  if (e.body && e.dynamic) {
    velocity = G(e.body->getLinearVelocity());
    spin = G(e.body->getAngularVelocity());
  } else if (e.rb) {
    velocity = e.rb->linVel_;
    spin = e.rb->angVel_;
  }
  // The body must leave the world before it is destroyed, as the world holds a plain pointer to
  // it.
  RemoveFromWorld(e);
  e.body.reset();
  e.dirty = false;
  e.trigger = c->isTrigger;
  e.layer = e.go->layer;
  e.material = c->material;
  // Must be set before BuildShape and KinematicLike; the motion saved above depended on the old
  // value.
  e.dynamic = e.primary && e.rb && !e.rb->isKinematic;
  ColliderShape s = c->Shape();
  s.scale = glm::abs(c->transform().lossyScale());
  e.shape.reset();
  e.inner.reset();
  e.shapeOk = false;
  // Leaves the entry without a body; SyncEntry tries again when the shape values differ.
  if (!BuildShape(e, s)) return;

  Transform& tr = c->transform();
  e.pos = tr.position();
  e.rot = tr.rotation();
  e.poseOk = physics_detail::Sane(e.pos) && physics_detail::SaneQuat(e.rot);

  // Bullet treats mass 0 as immovable, which is right for static and kinematic entries.
  float mass = 0;
  btVector3 inertia(0, 0, 0);
  if (e.dynamic) {
    mass = e.rb->mass;
    // The negated isfinite catches NaN, which would slip through the comparisons after it.
    if (!std::isfinite(mass) || mass <= 0 || mass >= physics_detail::kHuge) {
      spdlog::warn("physics: body \"{}\" has mass {}; using 1", PathOf(e.rb->gameObject()), mass);
      mass = 1;
    }
    e.shape->calculateLocalInertia(mass, inertia);
  }
  e.massBuilt = e.dynamic ? e.rb->mass : 0;
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), inertia);
  // An unusable pose is replaced by the origin so the body can be created; poseOk then keeps it
  // out of the world.
  info.m_startWorldTransform.setOrigin(B(e.poseOk ? e.pos : vec3(0)));
  info.m_startWorldTransform.setRotation(B(e.poseOk ? glm::normalize(e.rot) : quat(1, 0, 0, 0)));
  info.m_friction = e.material.dynamicFriction;
  info.m_restitution = e.material.bounciness;
  e.body = std::make_unique<btRigidBody>(info);
  btRigidBody* b = e.body.get();
  // Entries are held by unique_ptr, so this address stays valid when the entries vector grows or
  // is compacted.
  b->setUserPointer(&e);
  // Without this flag Bullet would not call CombineMaterials for the body's contacts.
  int flags = b->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (e.KinematicLike()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b->setCollisionFlags(flags);
  // A sleeping kinematic body would stop passing its motion on to what rests on it.
  if (e.KinematicLike()) b->setActivationState(DISABLE_DEACTIVATION);
  if (e.dynamic) {
    // Otherwise adding the body to the world would overwrite its own gravity, and useGravity would
    // have no effect.
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(e.rb->useGravity ? B(gravity) : btVector3(0, 0, 0));
    // Drag is applied by ApplyBodyInputs; Bullet's damping on top would slow the body twice.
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
    // Half extents of 0.1, 0.2 and 0.3 give a threshold of 0.1 and a swept sphere of radius 0.08,
    // which fits inside the shape.
    b->setCcdMotionThreshold(minHalf);
    b->setCcdSweptSphereRadius(0.8f * minHalf);
    if (e.rb->sleeping_) b->setActivationState(ISLAND_SLEEPING);
  }
  if (e.primary && e.rb) e.rb->entry_ = &e;
  if (!e.poseOk) {
    if (!e.poseWarned)
      spdlog::warn("physics: collider on \"{}\" refused: position or rotation is not finite",
                   PathOf(e.go));
    e.poseWarned = true;
    return;
  }
  e.poseWarned = false;
  AddToWorld(e);
}

// Chooses which collider carries a rigid body, then rebuilds each attached entry whose role has
// changed. Called whenever an attachment, a trigger flag or the set of colliders changes.
void PhysicsSystem::Impl::ResolvePrimary(Rigidbody* rb) {
  if (!rb || rb->system_ != self) return;
  // A body whose object is going inactive will be removed right after; do not churn.
  if (!rb->gameObject()->activeInHierarchy() || rb->gameObject()->destroyPending()) return;
  Entry* chosen = nullptr;
  // First pass takes solid colliders, second triggers, so a trigger carries the body only when no
  // solid one can.
  for (bool wantSolid : {true, false}) {
    // Looks only at the body's own object: colliders on children follow as parts and cannot be
    // primary.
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
  // Saves the motion before the old carrier is rebuilt; BuildBody hands it to the new one through
  // linVel_ and angVel_.
  if (old && old != chosen && old->body && old->dynamic) {
    rb->linVel_ = G(old->body->getLinearVelocity());
    rb->angVel_ = G(old->body->getAngularVelocity());
  }
  // May become null, and FixedStep then integrates the body without a shape.
  rb->entry_ = chosen;
  for (auto& up : entries) {
    Entry* e = up.get();
    if (!e || e->rb != rb) continue;
    bool want = e == chosen;
    bool wantDynamic = want && !rb->isKinematic;
    if (e->primary != want || e->dynamic != wantDynamic || e->dirty) {
      e->primary = want;
      BuildBody(*e);
    }
  }
}

// ---- stepping -----------------------------------------------------------------

void PhysicsSystem::Impl::SyncEntry(Entry& e, float dt) {
  // Compares the component with the entry's copies and pushes only differences to Bullet, so an
  // unchanged collider costs little. Runs on each step, on queries with automatic sync, and again
  // for parts in WriteBack.
  Collider* c = e.collider;
  if (e.dirty) {
    BuildBody(e);
    if (e.rb) ResolvePrimary(e.rb);
  }
  // Body settings that need a new body.
  if (e.primary && e.rb) {
    Rigidbody& rb = *e.rb;
    bool wantDynamic = !rb.isKinematic;
    // Switching between kinematic and dynamic changes mass, flags and activation together, so the
    // body is made anew.
    if (wantDynamic != e.dynamic) {
      BuildBody(e);
    } else if (e.dynamic && e.body) {
      if (rb.mass != e.massBuilt) {
        // An unusable mass leaves the one the body already has.
        if (std::isfinite(rb.mass) && rb.mass > 0 && rb.mass < physics_detail::kHuge) {
          btVector3 inertia(0, 0, 0);
          e.shape->calculateLocalInertia(rb.mass, inertia);
          e.body->setMassProps(rb.mass, inertia);
          // setMassProps changes only the local inertia; the world tensor used for torques must be
          // refreshed after it.
          e.body->updateInertiaTensor();
        } else {
          spdlog::warn("physics: body \"{}\" refused mass {}", PathOf(rb.gameObject()), rb.mass);
        }
        e.massBuilt = rb.mass;
      }
      if (rb.freezeRotation != e.freezeBuilt) {
        e.freezeBuilt = rb.freezeRotation;
        e.body->setAngularFactor(e.freezeBuilt ? 0.0f : 1.0f);
        if (e.freezeBuilt) e.body->setAngularVelocity(btVector3(0, 0, 0));
      }
    }
  }
  // Shape: rebuilt (or resized in place) when its values or the world scale change; a
  // refused shape is retried only once its values change.
  ColliderShape s = c->Shape();
  s.scale = glm::abs(c->transform().lossyScale());
  if (!(s == e.built)) {
    // No body means the last shape was refused, so everything has to be built, not just the shape.
    if (!e.body) {
      BuildBody(e);
      if (!e.body) return;
    } else if (!BuildShape(e, s)) {
      RemoveFromWorld(e);
      return;
    } else {
      if (e.dynamic) {
        btVector3 inertia(0, 0, 0);
        // Keeps the mass in use while recomputing the inertia for the new shape. The floor
        // prevents division by zero.
        float m = 1.0f / std::max(1e-6f, e.body->getInvMass());
        e.shape->calculateLocalInertia(m, inertia);
        e.body->setMassProps(m, inertia);
        e.body->updateInertiaTensor();
        // A sleeping body may no longer be supported after its shape has changed.
        e.body->activate(true);
      }
      if (e.inWorld)
        dyn->updateSingleAabb(e.body.get());
      else
        AddToWorld(e);
    }
  }
  // A refused shape or missing body has nothing to place, so its flags and pose wait.
  if (!e.body || !e.shapeOk) return;
  // Flags that change pairing.
  if (c->isTrigger != e.trigger) {
    e.trigger = c->isTrigger;
    int flags = e.body->getCollisionFlags();
    if (e.trigger)
      flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
      flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    e.body->setCollisionFlags(flags);
    // Entering or leaving the trigger state changes what the pair filter answers, so the old pairs
    // must go.
    Refilter(e);
    if (e.rb) ResolvePrimary(e.rb);
  }
  if (e.go->layer != e.layer) {
    e.layer = e.go->layer;
    Refilter(e);
  }
  if (!(c->material == e.material)) {
    e.material = c->material;
    e.body->setFriction(e.material.dynamicFriction);
    e.body->setRestitution(e.material.bounciness);
    materialsChanged = true;
  }
  // Pose.
  Transform& tr = c->transform();
  // Only the primary takes the target, since the others would move their own object instead of the
  // body's.
  if (e.primary && e.rb && e.rb->hasMove_) {
    tr.setPosition(e.rb->movePos_);
    e.rb->hasMove_ = false;
  }
  if (e.primary && e.rb && e.rb->hasTurn_) {
    tr.setRotation(e.rb->moveRot_);
    e.rb->hasTurn_ = false;
  }
  vec3 p = tr.position();
  quat q = tr.rotation();
  bool sane = physics_detail::Sane(p) && physics_detail::SaneQuat(q);
  if (!sane) {
    if (!e.poseWarned)
      spdlog::warn("physics: collider on \"{}\" left the world: position or rotation is not finite",
                   PathOf(e.go));
    e.poseWarned = true;
    e.poseOk = false;
    // Bullet's broadphase cannot hold a body at a non-finite position. The transform is still read
    // on each sync, so the collider returns once it is usable.
    RemoveFromWorld(e);
    return;
  }
  e.poseWarned = false;
  bool changed = p != e.pos || q != e.rot;
  if (!e.poseOk) {
    e.poseOk = true;
    // Forces the pose to be copied even if it equals the last good one, as the body may have been
    // built at the origin.
    changed = true;
    AddToWorld(e);
  }
  btRigidBody* b = e.body.get();
  if (e.dynamic) {
    if (changed) {
      // Moved from outside (a teleport, or a parent such as a platform): carry the body.
      btTransform t(B(glm::normalize(q)), B(p));
      b->setWorldTransform(t);
      // Both poses are set, so a teleport adds no velocity.
      b->setInterpolationWorldTransform(t);
      b->activate(true);
      if (e.inWorld) dyn->updateSingleAabb(b);
      e.pos = p;
      e.rot = q;
    }
    // A dynamic body that was not moved from outside belongs to the solver, so its pose is left
    // alone.
    return;
  }
  if (changed) {
    if (!e.rb && !e.moved) {
      // Static geometry that moves is kinematic from now on.
      e.moved = true;
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Kept awake from here on, so that its motion reaches the bodies it touches.
      b->setActivationState(DISABLE_DEACTIVATION);
      Refilter(e);
    }
    // Only the current pose: Bullet derives the velocity for the step from the pose it
    // had at the last step (the interpolation pose), so contacts see the motion.
    b->setWorldTransform(btTransform(B(glm::normalize(q)), B(p)));
    if (e.inWorld) dyn->updateSingleAabb(b);
    e.pos = p;
    e.rot = q;
  }
}

void PhysicsSystem::Impl::SyncAll(float dt) {
  int triggers = 0;
  // Goes by index and tests for null because slots can be emptied.
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry* e = entries[i].get();
    if (!e || !e->collider) continue;
    SyncEntry(*e, dt);
    if (e->trigger && e->inWorld) ++triggers;
  }
  triggerCount = triggers;
}

// A body with no collider of its own: plain integration, no contacts.
void PhysicsSystem::Impl::IntegrateShapeless(Rigidbody& rb, float dt) {
  Transform& tr = rb.transform();
  // Targets are taken before the kinematic test, so a kinematic body without a collider still
  // moves.
  if (rb.hasMove_) {
    tr.setPosition(rb.movePos_);
    rb.hasMove_ = false;
  }
  if (rb.hasTurn_) {
    tr.setRotation(rb.moveRot_);
    rb.hasTurn_ = false;
  }
  if (rb.isKinematic || rb.sleeping_) {
    // Clears what was gathered so it is not applied all at once when the body moves freely again.
    rb.pendingForce_ = rb.pendingTorque_ = rb.pendingSpinAccel_ = vec3(0);
    return;
  }
  float m = (std::isfinite(rb.mass) && rb.mass > 0) ? rb.mass : 1.0f;
  // Drag 1 with dt 0.02 multiplies by about 0.98. Negative drag is treated as none.
  rb.linVel_ *= 1.0f / (1.0f + std::max(0.0f, rb.drag) * dt);
  rb.angVel_ *= 1.0f / (1.0f + std::max(0.0f, rb.angularDrag) * dt);
  rb.linVel_ += rb.pendingForce_ / m * dt;
  if (rb.useGravity) rb.linVel_ += gravity * dt;
  if (!rb.freezeRotation) rb.angVel_ += rb.pendingTorque_ / m * dt;
  if (!rb.freezeRotation) rb.angVel_ += rb.pendingSpinAccel_ * dt;
  rb.pendingForce_ = rb.pendingTorque_ = rb.pendingSpinAccel_ = vec3(0);
  if (rb.freezeRotation) rb.angVel_ = vec3(0);
  float w = glm::length(rb.angVel_);
  if (w > rb.maxAngularVelocity && w > 0) rb.angVel_ *= rb.maxAngularVelocity / w;
  // Position uses the new velocity: from rest, gravity -9.81 and dt 0.02 it moves by about
  // -0.0039.
  tr.setPosition(tr.position() + rb.linVel_ * dt);
  w = glm::length(rb.angVel_);
  // angleAxis needs a unit axis, and dividing by a spin near zero would not give one.
  if (w > 1e-7f) tr.setRotation(glm::angleAxis(w * dt, rb.angVel_ / w) * tr.rotation());
}

// Runs after the sync, so bodies exist in their current form, and before the step that uses the
// forces.
void PhysicsSystem::Impl::ApplyBodyInputs(float dt) {
  for (Rigidbody* rb : bodies) {
    if (!rb) continue;
    Entry* e = rb->entry_;
    if (!e || !e->body || !e->dynamic || !e->inWorld) continue;
    btRigidBody* b = e->body.get();
    b->setGravity(rb->useGravity ? B(gravity) : btVector3(0, 0, 0));
    if (rb->drag > 0)
      b->setLinearVelocity(b->getLinearVelocity() * (1.0f / (1.0f + rb->drag * dt)));
    if (rb->angularDrag > 0)
      b->setAngularVelocity(b->getAngularVelocity() * (1.0f / (1.0f + rb->angularDrag * dt)));
    if (rb->pendingForce_ != vec3(0) || rb->pendingTorque_ != vec3(0)) {
      // Bullet gathers these until the step and turns them into velocity using mass and inertia.
      b->applyCentralForce(B(rb->pendingForce_));
      b->applyTorque(B(rb->pendingTorque_));
      b->activate(true);
      rb->pendingForce_ = rb->pendingTorque_ = vec3(0);
    }
    // Bullet has no call for a plain angular acceleration, so acceleration times dt is added
    // directly.
    if (rb->pendingSpinAccel_ != vec3(0)) {
      if (!rb->freezeRotation)
        b->setAngularVelocity(b->getAngularVelocity() + B(rb->pendingSpinAccel_ * dt));
      b->activate(true);
      rb->pendingSpinAccel_ = vec3(0);
    }
    // Must be last, so it includes the drag and spin changes but not what the solver does next.
    e->preVel = G(b->getLinearVelocity());
  }
}

void PhysicsSystem::Impl::ClampSpins() {
  for (Rigidbody* rb : bodies) {
    if (!rb || !rb->entry_ || !rb->entry_->dynamic || !rb->entry_->body) continue;
    btRigidBody* b = rb->entry_->body.get();
    btVector3 w = b->getAngularVelocity();
    // A negative limit counts as 0 and stops the spin.
    float limit = std::max(0.0f, rb->maxAngularVelocity);
    float len = w.length();
    if (len > limit && len > 0) b->setAngularVelocity(w * (limit / len));
  }
}

// Runs right after the Bullet step and before FindPairs, which needs parts and boxes in their new
// places.
void PhysicsSystem::Impl::WriteBack(float dt) {
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry* e = entries[i].get();
    if (!e || !e->dynamic || !e->inWorld || !e->body->isActive()) continue;
    const btTransform& t = e->body->getWorldTransform();
    Transform& tr = e->collider->transform();
    tr.SetPositionAndRotation(G(t.getOrigin()), G(t.getRotation()));
    // The stored pose is what the transform reports, so the exact comparison in SyncEntry does not
    // take it for a teleport.
    e->pos = tr.position();
    e->rot = tr.rotation();
  }
  // Parts riding on dynamic bodies follow them now, so this step's overlaps see them there.
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry* e = entries[i].get();
    if (!e || e->primary || !e->rb || !e->rb->entry_ || !e->rb->entry_->dynamic) continue;
    // A full sync is reused here because it already copies a transform into a kinematic body.
    if (e->inWorld) SyncEntry(*e, dt);
  }
  // Bullet's boxes for moving bodies date from before the step; the overlap pass needs
  // them current.
  if (triggerCount > 0) {
    for (auto& up : entries) {
      Entry* e = up.get();
      if (e && e->dynamic && e->inWorld && e->body->isActive())
        dyn->updateSingleAabb(e->body.get());
    }
  }
}

namespace {

// Gathers entries whose broadphase boxes touch; returning true keeps the search going.
struct AabbCollect : btBroadphaseAabbCallback {
  std::vector<Entry*>& out;
  explicit AabbCollect(std::vector<Entry*>& o) : out(o) {}
  bool process(const btBroadphaseProxy* p) override {
    if (Entry* e = EntryOf(static_cast<const btCollisionObject*>(p->m_clientObject)))
      out.push_back(e);
    return true;
  }
};

// Reports penetration only. Boxes that overlap while the shapes are apart leave hit false.
struct OverlapProbe : btCollisionWorld::ContactResultCallback {
  bool hit = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() < 0) hit = true;
    return 0;
  }
};

}  // namespace

// Fills now with the pairs touching after this step, without sending anything. Deliver compares it
// with the step before.
void PhysicsSystem::Impl::FindPairs(std::map<PairKey, PairState>& now) {
  float offset = self->contactOffset;
  // Solid contacts, from this step's manifolds.
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    Entry* e0 = EntryOf(m->getBody0());
    Entry* e1 = EntryOf(m->getBody1());
    if (!e0 || !e1 || !e0->inWorld || !e1->inWorld) continue;
    // The same rules as in PairFilter, tested again because a manifold can outlast a change of
    // settings.
    if (e0->trigger || e1->trigger || (!e0->dynamic && !e1->dynamic)) continue;
    if (SameBody(*e0, *e1) || Ignored(*e0, *e1) || !LayersCollide(e0->layer, e1->layer)) continue;
    bool swap = e1->key < e0->key;  // a = lower key
    PairState* ps = nullptr;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& cp = m->getContactPoint(k);
      // Bullet keeps points for shapes that are only near; those further apart than contactOffset
      // are not a touch.
      if (cp.getDistance() > offset) continue;
      // Created at the first point that counts, so a manifold with none leaves no pair. Several
      // manifolds for the same two colliders share one entry.
      if (!ps) {
        ps = &now[MakeKey(e0->key, e1->key)];
        ps->a = (swap ? e1 : e0)->collider;
        ps->b = (swap ? e0 : e1)->collider;
        ps->rbA = (swap ? e1 : e0)->rb;
        ps->rbB = (swap ? e0 : e1)->rb;
        // The solver has already changed a dynamic side's velocity, so the one saved before the
        // step is used; a kinematic side's own velocity still holds.
        ps->velA =
            (swap ? e1 : e0)->dynamic ? (swap ? e1 : e0)->preVel : VelocityOf(swap ? e1 : e0);
        ps->velB =
            (swap ? e0 : e1)->dynamic ? (swap ? e0 : e1)->preVel : VelocityOf(swap ? e0 : e1);
      }
      vec3 nB = G(cp.m_normalWorldOnB);  // from body1 towards body0
      // Midway between the two surfaces, so the point does not depend on which side is a.
      vec3 pt = 0.5f * (G(cp.m_positionWorldOnA) + G(cp.m_positionWorldOnB));
      // The normal must point towards a. When the lower key is body1, Bullet's normal has to be
      // flipped.
      ps->contacts.push_back({pt, swap ? -nB : nB, cp.getDistance()});
    }
  }
  // Trigger overlaps: candidates from the broadphase, then an exact shape test.
  if (triggerCount <= 0) return;
  std::vector<Entry*> candidates;
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry* t = entries[i].get();
    if (!t || !t->trigger || !t->inWorld) continue;
    btVector3 mn, mx;
    t->body->getCollisionShape()->getAabb(t->body->getWorldTransform(), mn, mx);
    candidates.clear();
    AabbCollect collect(candidates);
    broadphase.aabbTest(mn, mx, collect);
    for (Entry* o : candidates) {
      if (o == t || !o->inWorld) continue;
      if (!t->NonStatic() && !o->NonStatic()) continue;
      if (SameBody(*t, *o) || !LayersCollide(t->layer, o->layer) || Ignored(*t, *o)) continue;
      PairKey key = MakeKey(t->key, o->key);
      // Two overlapping triggers find each other in turn; the second find is skipped.
      if (now.count(key)) continue;
      OverlapProbe probe;
      // The exact test runs last because it costs the most.
      dyn->contactPairTest(t->body.get(), o->body.get(), probe);
      if (!probe.hit) continue;
      PairState& ps = now[key];
      bool tFirst = t->key < o->key;
      ps.a = (tFirst ? t : o)->collider;
      ps.b = (tFirst ? o : t)->collider;
      ps.rbA = (tFirst ? t : o)->rb;
      ps.rbB = (tFirst ? o : t)->rb;
      ps.trigger = true;
    }
  }
}

void PhysicsSystem::Impl::Send(Collider* selfC, Collider* other, Rigidbody* selfBody,
                               const PairState& p, bool selfIsA, Phase phase) {
  // Callbacks go to the collider's own object and, if different, to the object of its rigid body,
  // so a body hears about its child colliders.
  GameObject* objs[2] = {selfC->gameObject(), nullptr};
  if (selfBody && selfBody->gameObject() != objs[0]) objs[1] = selfBody->gameObject();
  Collision col;
  if (!p.trigger) {
    col.collider = other;
    col.rigidbody = selfIsA ? p.rbB : p.rbA;
    // The other side's velocity minus this side's, so the two callbacks get opposite values.
    col.relativeVelocity = selfIsA ? p.velB - p.velA : p.velA - p.velB;
    // An exit has no current contact points to report.
    if (phase != Phase::Exit) {
      col.contacts.reserve(p.contacts.size());
      for (const RawContact& rc : p.contacts)
        col.contacts.push_back(
            {rc.point, selfIsA ? rc.normal : -rc.normal, rc.separation, selfC, other});
    }
  }
  for (GameObject* go : objs) {
    if (!go || go->destroyPending() || !go->activeInHierarchy()) continue;
    // Callbacks may add or remove components, so the list is copied first and each reference is
    // tested before use.
    std::vector<Ref<Component>> comps;
    comps.reserve(go->components().size());
    for (auto& c : go->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
      Component* c = r.get();
      // An earlier callback may have switched the object off; the remaining components are then
      // left out.
      if (!c || !go->activeInHierarchy()) continue;
      if (p.trigger) {
        if (phase == Phase::Enter) c->OnTriggerEnter(*other);
        if (phase == Phase::Stay) c->OnTriggerStay(*other);
        if (phase == Phase::Exit) c->OnTriggerExit(*other);
      } else {
        if (phase == Phase::Enter) c->OnCollisionEnter(col);
        if (phase == Phase::Stay) c->OnCollisionStay(col);
        if (phase == Phase::Exit) c->OnCollisionExit(col);
      }
    }
  }
}

void PhysicsSystem::Impl::DeliverPair(const PairState& p, Phase phase) {
  DeliverPair(p, phase, nullptr);
}

void PhysicsSystem::Impl::DeliverPair(const PairState& p, Phase phase, const PairKey* live) {
  // Before the counters, so suppressed events are not counted either.
  if (suppressEvents) return;
  PhysicsStats& st = self->stats_;
  if (p.trigger && phase == Phase::Enter) st.triggerEnters++;
  if (p.trigger && phase == Phase::Exit) st.triggerExits++;
  if (!p.trigger && phase == Phase::Enter) st.collisionEnters++;
  if (!p.trigger && phase == Phase::Exit) st.collisionExits++;
  // Copy: callbacks may change the pair table.
  PairState copy = p;
  Send(copy.a, copy.b, copy.rbA, copy, true, phase);
  // The first side's callback may have ended the pair (and sent its exit).
  if (live && pairs.count(*live) == 0) return;
  Send(copy.b, copy.a, copy.rbB, copy, false, phase);
}

// Walks the old and new maps side by side. Both are sorted by key: a key only in the old one is an
// exit, only in the new one an enter, and in both a stay.
void PhysicsSystem::Impl::Deliver(std::map<PairKey, PairState>& now) {
  struct Ev {
    PairKey key;
    Phase phase;
    // Filled for exits only; the other events look their pair up again, because callbacks can
    // change the table.
    PairState state;
  };
  std::vector<Ev> events;
  auto oi = pairs.begin();
  auto ni = now.begin();
  while (oi != pairs.end() || ni != now.end()) {
    if (ni == now.end() || (oi != pairs.end() && oi->first < ni->first)) {
      if (oi->second.entered) events.push_back({oi->first, Phase::Exit, oi->second});
      ++oi;
    } else if (oi == pairs.end() || ni->first < oi->first) {
      events.push_back({ni->first, Phase::Enter, {}});
      ++ni;
    } else {
      // A pair that switched between solid and trigger ends as one kind and starts as the other,
      // exit first.
      if (oi->second.trigger != ni->second.trigger) {
        if (oi->second.entered) events.push_back({oi->first, Phase::Exit, oi->second});
        ni->second.entered = false;
        events.push_back({ni->first, Phase::Enter, {}});
      } else {
        // A pair still waiting for its enter gets it now instead of a stay.
        ni->second.entered = oi->second.entered;
        events.push_back({ni->first, ni->second.entered ? Phase::Stay : Phase::Enter, {}});
      }
      ++oi;
      ++ni;
    }
  }
  // Swapped before callbacks run, so code called from them sees and changes the new table.
  pairs.swap(now);
  for (Ev& ev : events) {
    if (ev.phase == Phase::Exit) {
      DeliverPair(ev.state, Phase::Exit);
      continue;
    }
    auto it = pairs.find(ev.key);
    if (it == pairs.end()) continue;  // a callback removed one of the two
    // Marked before sending, so if the callback removes a collider, DropPairsOf sends the matching
    // exit.
    if (ev.phase == Phase::Enter) it->second.entered = true;
    PairState copy = it->second;
    DeliverPair(copy, ev.phase, &ev.key);
  }
}

// Ends all pairs of a collider that is leaving.
void PhysicsSystem::Impl::DropPairsOf(Collider* c) {
  uint64_t k = c->creationSeq();
  // Exits are gathered first and sent afterwards, since a callback that changes the table would
  // upset the loop.
  std::vector<PairState> exits;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->first.first == k || it->first.second == k) {
      if (it->second.entered) exits.push_back(it->second);
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
  for (const PairState& p : exits) DeliverPair(p, Phase::Exit);
}

// ---------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(World& world)
    : world_(world), impl_(std::make_unique<Impl>(this, world)) {}

PhysicsSystem::~PhysicsSystem() {
  // Clears the cache so Current() cannot return a destroyed system.
  if (g_cachedSystem == this) {
    g_cachedSystem = nullptr;
    g_cachedWorld = nullptr;
  }
  impl_.reset();
}

PhysicsSystem* PhysicsSystem::Current() {
  World* w = World::current();
  if (!w) return nullptr;
  // Saves the system lookup while the current world stays the same.
  if (w == g_cachedWorld && g_cachedSystem) return g_cachedSystem;
  PhysicsSystem* s = w->GetSystem<PhysicsSystem>();
  // A miss is not cached, so a system added to the world later is found.
  if (s) {
    g_cachedWorld = w;
    g_cachedSystem = s;
  }
  return s;
}

// Leaves out colliders kept out of the world by a refused shape or pose.
size_t PhysicsSystem::colliderCount() const {
  size_t n = 0;
  for (auto& e : impl_->entries)
    if (e && e->inWorld) ++n;
  return n;
}

void PhysicsSystem::FixedStep(float dt) {
  Impl& m = *impl_;
  // Counted even if the step length is refused on the next line.
  stats_.steps++;
  // Written as !(dt > 0) so NaN is refused along with zero and negative values.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  m.Compact();
  // Bodies without a shape move first so the parts riding on them sync to the new pose.
  for (Rigidbody* rb : m.bodies)
    if (rb && !rb->entry_) m.IntegrateShapeless(*rb, dt);
  // Settings and poses have to be in Bullet before forces are applied, as a sync may replace
  // bodies.
  m.SyncAll(dt);
  m.ApplyBodyInputs(dt);
  if (m.materialsChanged) {
    // Existing contact points keep their old friction otherwise.
    m.materialsChanged = false;
    for (int i = 0; i < m.dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* man = m.dispatcher.getManifoldByIndexInternal(i);
      for (int k = 0; k < man->getNumContacts(); ++k) {
        // Temporary wrappers stand in for those Bullet would pass, so the new-contact code can be
        // reused for old points.
        btCollisionObjectWrapper w0(nullptr, man->getBody0()->getCollisionShape(), man->getBody0(),
                                    man->getBody0()->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, man->getBody1()->getCollisionShape(), man->getBody1(),
                                    man->getBody1()->getWorldTransform(), -1, -1);
        CombineMaterials(man->getContactPoint(k), &w0, 0, 0, &w1, 0, 0);
      }
    }
  }
  // With 0 substeps Bullet advances by exactly dt in a single step, without its own time
  // accumulator.
  m.dyn->stepSimulation(dt, 0, dt);
  m.WriteBack(dt);
  std::map<PairKey, PairState> now;
  m.FindPairs(now);
  // Last of all, so callbacks see the final poses and are free to change the world.
  m.Deliver(now);
}

void PhysicsSystem::SceneUnloading() {
  // Keeps the exits caused by tearing down a scene from reaching its objects.
  impl_->suppressEvents = true;
}

void PhysicsSystem::SceneLoaded(const std::string&) {
  impl_->suppressEvents = false;
}

void PhysicsSystem::SyncTransforms() {
  impl_->Compact();
  // A dt of 0: only components are copied into Bullet, and no forces or time are applied.
  impl_->SyncAll(0);
}

// ---- registration -------------------------------------------------------------------

void PhysicsSystem::AddCollider(Collider* c) {
  Impl& m = *impl_;
  // Already registered, so a second call changes nothing.
  if (c->entry_) return;
  auto up = std::make_unique<Entry>();
  Entry* e = up.get();
  e->collider = c;
  e->go = c->gameObject();
  e->key = c->creationSeq();
  // Set before the body is built, because ResolvePrimary finds candidates through the collider's
  // entry_.
  c->entry_ = e;
  c->system_ = this;
  m.entries.push_back(std::move(up));
  m.byKey[e->key] = e;
  e->rb = m.FindBodyFor(c);
  // Built first as a non-primary; ResolvePrimary rebuilds it if it turns out to carry the body.
  m.BuildBody(*e);
  // Keeps the count useful until SyncAll recounts it.
  if (e->trigger && e->inWorld) m.triggerCount++;
  if (e->rb) m.ResolvePrimary(e->rb);
}

void PhysicsSystem::RemoveCollider(Collider* c) {
  Impl& m = *impl_;
  Entry* e = c->entry_;
  if (!e) return;
  // Done while the collider is still registered, so its exit callbacks can use it.
  m.DropPairsOf(c);
  e = c->entry_;  // callbacks may have removed it already
  if (!e) return;
  Rigidbody* rb = e->rb;
  // The body keeps its motion when it loses its carrier and passes it to the next one, or to
  // shapeless integration.
  if (rb && rb->entry_ == e) {
    if (e->body && e->dynamic) {
      rb->linVel_ = G(e->body->getLinearVelocity());
      rb->angVel_ = G(e->body->getAngularVelocity());
    }
    rb->entry_ = nullptr;
  }
  m.RemoveFromWorld(*e);
  c->entry_ = nullptr;
  c->system_ = nullptr;
  m.byKey.erase(e->key);
  // Forgets the collider's ignored pairs; registering it again does not bring them back.
  for (auto it = m.ignored.begin(); it != m.ignored.end();) {
    if (it->first == e->key || it->second == e->key)
      it = m.ignored.erase(it);
    else
      ++it;
  }
  for (auto& up : m.entries) {
    if (up.get() == e) {
      // Only empties the slot, as a loop over entries may be running; this also destroys the
      // Bullet body.
      up.reset();
      break;
    }
  }
  // Lets another collider on the object take over; with none left the body goes on without a
  // shape.
  if (rb && rb->system_ == this) m.ResolvePrimary(rb);
}

void PhysicsSystem::AddBody(Rigidbody* rb) {
  Impl& m = *impl_;
  if (rb->system_ == this) return;
  rb->system_ = this;
  rb->entry_ = nullptr;
  m.bodies.push_back(rb);
  std::vector<Rigidbody*> losers;
  // Colliders below this object may have been static or attached to a body further up. Those with
  // a nearer body fail the FindBodyFor test and keep it.
  for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>()) {
    Entry* e = c->entry_;
    if (!e || e->rb == rb || m.FindBodyFor(c) != rb) continue;
    // The collider was carrying another body, which has to choose again once the loop is done.
    if (e->rb && e->rb->entry_ == e) {
      if (std::find(losers.begin(), losers.end(), e->rb) == losers.end()) losers.push_back(e->rb);
      e->rb->entry_ = nullptr;
    }
    e->rb = rb;
    e->primary = false;
    // Cleared so that BuildBody starts from the new body's velocity, not from the old
    // simulation's.
    e->dynamic = false;
    e->moved = false;
    // Colliders that ResolvePrimary does not rebuild get their new body at the next sync.
    e->dirty = true;
  }
  m.ResolvePrimary(rb);
  for (Rigidbody* l : losers) m.ResolvePrimary(l);
}

void PhysicsSystem::RemoveBody(Rigidbody* rb) {
  Impl& m = *impl_;
  if (rb->system_ != this) return;
  // Saves the motion in the component before its carrier changes role, so it is kept if the body
  // is enabled again.
  if (rb->entry_ && rb->entry_->body && rb->entry_->dynamic) {
    rb->linVel_ = G(rb->entry_->body->getLinearVelocity());
    rb->angVel_ = G(rb->entry_->body->getAngularVelocity());
  }
  // Must come before FindBodyFor below, which would otherwise find this body again.
  rb->system_ = nullptr;
  rb->entry_ = nullptr;
  for (auto& r : m.bodies)
    if (r == rb) r = nullptr;
  // Tells an object being switched off from one that loses just this component.
  bool goingAway = !rb->gameObject()->activeInHierarchy() || rb->gameObject()->destroyPending();
  std::vector<Rigidbody*> gainers;
  for (auto& up : m.entries) {
    Entry* e = up.get();
    if (!e || e->rb != rb) continue;
    // With the object staying, its colliders move to the next body up the hierarchy, or become
    // static if there is none.
    e->rb = goingAway ? nullptr : m.FindBodyFor(e->collider);
    e->primary = false;
    e->dynamic = false;
    if (goingAway) {
      // Its collider's own disable follows; keep it out of the way until then.
      e->dirty = true;
      m.RemoveFromWorld(*e);
      continue;
    }
    // Rebuilt as a non-dynamic body; if its new body should be carried by it, ResolvePrimary below
    // sees to that.
    m.BuildBody(*e);
    if (e->rb && std::find(gainers.begin(), gainers.end(), e->rb) == gainers.end())
      gainers.push_back(e->rb);
  }
  for (Rigidbody* g : gainers) m.ResolvePrimary(g);
}

// ---- settings -----------------------------------------------------------------------

void PhysicsSystem::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  Impl& m = *impl_;
  if (!a || !b || a == b) return;
  PairKey key = MakeKey(a->creationSeq(), b->creationSeq());
  if (ignore) {
    // Ignoring the same pair twice changes nothing.
    if (!m.ignored.insert(key).second) return;
    Entry* ea = a->entry_;
    Entry* eb = b->entry_;
    if (ea && eb && ea->inWorld && eb->inWorld && ea->body->getBroadphaseHandle() &&
        eb->body->getBroadphaseHandle()) {
      // The filter is asked only about new pairs, so an existing one and its contacts must be
      // removed by hand.
      m.dyn->getPairCache()->removeOverlappingPair(ea->body->getBroadphaseHandle(),
                                                   eb->body->getBroadphaseHandle(), &m.dispatcher);
    }
    // A pair that was touching ends now, like a disabled collider.
    auto it = m.pairs.find(key);
    if (it != m.pairs.end()) {
      // Copied before erasing, because the exit callback needs the data and may change the table.
      PairState p = it->second;
      m.pairs.erase(it);
      if (p.entered) m.DeliverPair(p, Phase::Exit);
    }
  } else {
    if (m.ignored.erase(key) == 0) return;
    // Re-adding one side is enough for Bullet to find the pair again under the new rules.
    if (a->entry_) m.Refilter(*a->entry_);
  }
}

bool PhysicsSystem::GetIgnoreCollision(Collider* a, Collider* b) const {
  if (!a || !b) return false;
  return impl_->ignored.count(MakeKey(a->creationSeq(), b->creationSeq())) != 0;
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
  Impl& m = *impl_;
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    spdlog::warn("physics: IgnoreLayerCollision({}, {}) refused: layers are 0-31", a, b);
    return;
  }
  // Stops early if nothing changes, which saves re-adding every collider on the two layers.
  bool was = !m.LayersCollide(a, b);
  if (was == ignore) return;
  if (ignore) {
    // Both halves are cleared, since lookups may come with the layers in either order.
    m.layerMatrix[a] &= ~(1u << b);
    m.layerMatrix[b] &= ~(1u << a);
  } else {
    m.layerMatrix[a] |= 1u << b;
    m.layerMatrix[b] |= 1u << a;
  }
  // Goes by the synced layer; a collider whose layer has since changed is refiltered by its own
  // sync.
  for (auto& up : m.entries)
    if (up && (up->layer == a || up->layer == b)) m.Refilter(*up);
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
  // A layer outside 0 to 31 gives false, because LayersCollide lets it collide with everything.
  return !impl_->LayersCollide(a, b);
}

vec3 PhysicsSystem::gravity() const {
  return impl_->gravity;
}

void PhysicsSystem::setGravity(const vec3& g) {
  if (!physics_detail::Sane(g)) {
    spdlog::warn("physics: gravity ({}, {}, {}) refused", g.x, g.y, g.z);
    return;
  }
  impl_->gravity = g;
  impl_->dyn->setGravity(B(g));
  // Sleeping bodies would not notice new gravity. ApplyBodyInputs hands the value to each body on
  // the next step.
  for (auto& up : impl_->entries)
    if (up && up->dynamic && up->body) up->body->activate(true);
}

// ---- queries --------------------------------------------------------------------

namespace {

// Refuses without logging. A distance above kMaxDistance is turned down, and the direction need
// not be unit length, only longer than 1e-6.
bool ValidQuery(const vec3& origin, const vec3& dir, float maxDistance) {
  if (!physics_detail::Sane(origin) || !physics_detail::Finite(dir)) return false;
  if (!std::isfinite(maxDistance) || maxDistance <= 0 || maxDistance > Physics::kMaxDistance)
    return false;
  return glm::dot(dir, dir) > 1e-12f;
}

// Distances are kept as a fraction of the cast's length until ToHit turns them into world units.
struct Hit {
  Entry* e;
  float fraction;
  vec3 normal;
  vec3 point;
  int triangle;
};

// All-hits queries keep one hit per collider: its nearest.
void KeepNearestPerCollider(std::vector<Hit>& hits, const Hit& h) {
  for (Hit& o : hits) {
    if (o.e == h.e) {
      // Replaces the whole hit, so normal, point and triangle stay together with their fraction.
      if (h.fraction < o.fraction) o = h;
      return;
    }
  }
  hits.push_back(h);
}

// One collector for both ray queries. The return value of addSingleResult steers Bullet: a smaller
// fraction shortens the ray, an unchanged one keeps looking.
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
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl.Accept(static_cast<btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    if (r.m_hitFraction <= 0) return m_closestHitFraction;  // started inside
    Entry* e = EntryOf(r.m_collisionObject);
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Face the ray: meshes are two-sided.
    if (n.dot(to - from) > 0) n = -n;
    int tri = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Hit h{e, static_cast<float>(r.m_hitFraction), G(n.normalized()), vec3(0), tri};
    if (!all) {
      // best and the closest fraction change together, so the last hit stored is the nearest.
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      best = h;
      return r.m_hitFraction;
    }
    KeepNearestPerCollider(*hits, h);
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;
  }
};

// The sweep's counterpart to RayCollector. It also takes the contact point, which cannot be worked
// out from the path of the shape's centre.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  const PhysicsSystem::Impl& impl;
  uint32_t mask;
  bool triggers;
  bool all;
  std::vector<Hit>* hits;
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
    // Turns the normal against the motion, whichever side of a triangle was struck.
    if (n.dot(sweep) > 0) n = -n;
    int tri = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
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

void SortHits(std::vector<Hit>& hits) {
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    // Exact comparison is intended: only identical fractions fall through to the key.
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.e->key < b.e->key;
  });
}

RaycastHit ToHit(const Hit& h, const vec3& origin, const vec3& dir, float maxDistance,
                 bool rayPoint) {
  RaycastHit out;
  out.distance = h.fraction * maxDistance;
  // For a ray with origin (0, 1, 0), direction (1, 0, 0) and distance 10 the point is (10, 1, 0).
  out.point = rayPoint ? origin + dir * out.distance : h.point;
  out.normal = h.normal;
  out.collider = h.e->collider;
  out.triangleIndex = h.triangle;
  return out;
}

}  // namespace

bool PhysicsSystem::Raycast(const vec3& origin, const vec3& dirIn, float maxDistance,
                            LayerMask mask, QueryTriggerInteraction q, RaycastHit* hit) {
  if (!ValidQuery(origin, dirIn, maxDistance)) return false;
  if (autoSyncTransforms) SyncTransforms();
  // ToHit needs a unit direction, or distance would not be in world units.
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
  // Cleared before validation, so a refused query does not leave old results behind.
  out.clear();
  if (!ValidQuery(origin, dirIn, maxDistance)) return 0;
  if (autoSyncTransforms) SyncTransforms();
  vec3 dir = glm::normalize(dirIn);
  btVector3 from = B(origin), to = B(origin + dir * maxDistance);
  thread_local std::vector<Hit> hits;
  hits.clear();
  RayCollector cb(*impl_, mask.value, impl_->QueryHitsTriggers(q), true, from, to, &hits);
  impl_->dyn->rayTest(from, to, cb);
  SortHits(hits);
  out.reserve(hits.size());
  for (const Hit& h : hits) out.push_back(ToHit(h, origin, dir, maxDistance, true));
  return static_cast<int>(out.size());
}

bool PhysicsSystem::CapsuleCast(const vec3& p1, const vec3& p2, float radius, const vec3& dirIn,
                                float maxDistance, LayerMask mask, QueryTriggerInteraction q,
                                RaycastHit* hit, std::vector<RaycastHit>* all) {
  if (all) all->clear();
  if (!ValidQuery(p1, dirIn, maxDistance) || !physics_detail::Sane(p2)) return false;
  if (!std::isfinite(radius) || radius <= 0 || radius >= physics_detail::kHuge) return false;
  if (autoSyncTransforms) SyncTransforms();
  vec3 dir = glm::normalize(dirIn);
  vec3 axis = p2 - p1;
  float len = glm::length(axis);
  vec3 mid = 0.5f * (p1 + p2);
  btSphereShape sphere(radius);
  // Bullet's height is the distance between the end centres, which is len; the caps add radius at
  // both ends.
  btCapsuleShape capsule(radius, len);
  const btConvexShape* shape = len > 1e-5f ? static_cast<btConvexShape*>(&capsule) : &sphere;
  // Bullet's capsule stands upright in its own frame, so it is turned from up onto the p1 to p2
  // axis.
  quat rot = len > 1e-5f ? math::FromToRotation(math::kUp, axis / len) : quat(1, 0, 0, 0);
  btTransform from(B(rot), B(mid));
  btTransform to(B(rot), B(mid + dir * maxDistance));
  thread_local std::vector<Hit> hits;
  hits.clear();
  SweepCollector cb(*impl_, mask.value, impl_->QueryHitsTriggers(q), all != nullptr, &hits, B(dir));
  impl_->dyn->convexSweepTest(shape, from, to, cb, 0);
  if (!all) {
    // any rather than hasHit(), as this collector sets its own flag.
    if (!cb.any || !cb.best.e) return false;
    if (hit) *hit = ToHit(cb.best, p1, dir, maxDistance, false);
    return true;
  }
  SortHits(hits);
  for (const Hit& h : hits) all->push_back(ToHit(h, p1, dir, maxDistance, false));
  return !all->empty();
}

namespace {

// Collects each penetrated collider once, skipping those refused by layer or trigger state.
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
    if (cp.getDistance() >= 0) return 0;
    const btCollisionObject* other =
        w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
    // The probe has no user pointer, but its side is already ruled out, so this is the world's
    // collider.
    Entry* e = EntryOf(other);
    if (e && std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
    return 0;
  }
};

}  // namespace

// Tests a capsule, or a sphere when the points coincide, at rest. out may be null if only the yes
// or no matters.
bool PhysicsSystem::Overlap(const vec3& p1, const vec3& p2, float radius, LayerMask mask,
                            QueryTriggerInteraction q, std::vector<Collider*>* out) {
  if (out) out->clear();
  if (!physics_detail::Sane(p1) || !physics_detail::Sane(p2)) return false;
  if (!std::isfinite(radius) || radius <= 0 || radius >= physics_detail::kHuge) return false;
  if (autoSyncTransforms) SyncTransforms();
  vec3 axis = p2 - p1;
  float len = glm::length(axis);
  btSphereShape sphere(radius);
  btCapsuleShape capsule(radius, len);
  btCollisionObject probe;
  probe.setCollisionShape(len > 1e-5f ? static_cast<btCollisionShape*>(&capsule) : &sphere);
  quat rot = len > 1e-5f ? math::FromToRotation(math::kUp, axis / len) : quat(1, 0, 0, 0);
  probe.setWorldTransform(btTransform(B(rot), B(0.5f * (p1 + p2))));
  OverlapCollector cb(*impl_, &probe, mask.value, impl_->QueryHitsTriggers(q));
  impl_->dyn->contactTest(&probe, cb);
  if (out) {
    std::sort(cb.found.begin(), cb.found.end(),
              [](const Entry* a, const Entry* b) { return a->key < b->key; });
    for (Entry* e : cb.found) out->push_back(e->collider);
  }
  return !cb.found.empty();
}

// ---- components --------------------------------------------------------------------

namespace {
// Takes the cached route for the current world and a direct lookup for others, so a component
// registers with its own world's system.
PhysicsSystem* SystemFor(Component& c) {
  World& w = c.world();
  if (World::current() == &w) return PhysicsSystem::Current();
  return w.GetSystem<PhysicsSystem>();
}
}  // namespace

void Collider::OnEnable() {
  if (PhysicsSystem* s = SystemFor(*this)) s->AddCollider(this);
}

void Collider::OnDisable() {
  // Uses the system it was registered with; system_ is null if that has already gone.
  if (system_) system_->RemoveCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // A registered collider knows its body. Otherwise the hierarchy is searched, and there a body
  // that is not registered counts as well.
  if (entry_) return entry_->rb;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb;
  }
  return nullptr;
}

bool Collider::inPhysicsWorld() const {
  return entry_ && entry_->inWorld;
}

bool Collider::GetBounds(vec3& mn, vec3& mx) const {
  if (!entry_ || !entry_->inWorld) return false;
  btVector3 a, b;
  // The box around the collider where Bullet has it, so a transform moved since the last sync does
  // not show yet.
  entry_->body->getCollisionShape()->getAabb(entry_->body->getWorldTransform(), a, b);
  mn = G(a);
  mx = G(b);
  return true;
}

void Rigidbody::OnEnable() {
  if (PhysicsSystem* s = SystemFor(*this)) s->AddBody(this);
}

void Rigidbody::OnDisable() {
  if (system_) system_->RemoveBody(this);
}

namespace {
// Null for kinematic and shapeless bodies too; callers then work with the component's own fields.
btRigidBody* SimBody(const Rigidbody& rb) {
  Entry* e = physics_detail::BodyAccess::entry(rb);
  return (e && e->body && e->dynamic) ? e->body.get() : nullptr;
}
// Refused values keep the old ones; one line for the first of each kind, as a broken value
// usually comes every frame.
bool ValidInput(const vec3& v, const char* what, const Rigidbody& rb) {
  if (physics_detail::Sane(v)) return true;
  // One set for all bodies, keyed by kind, so a bad force on one body silences the same warning
  // for others.
  static std::set<std::string> logged;
  if (logged.insert(what).second)
    spdlog::warn("physics: {} ({}, {}, {}) on \"{}\" refused (further ones are not logged)", what,
                 v.x, v.y, v.z, PathOf(rb.gameObject()));
  return false;
}
}  // namespace

vec3 Rigidbody::velocity() const {
  if (btRigidBody* b = SimBody(*this)) return G(b->getLinearVelocity());
  // A kinematic body reports the velocity Bullet holds for it, not one that was set here.
  if (entry_ && entry_->body && !entry_->dynamic) return G(entry_->body->getLinearVelocity());
  return linVel_;
}

void Rigidbody::setVelocity(const vec3& v) {
  if (!ValidInput(v, "velocity", *this)) return;
  if (btRigidBody* b = SimBody(*this)) {
    b->setLinearVelocity(B(v));
    // Setting zero does not wake a sleeping body.
    if (v != vec3(0)) b->activate(true);
  }
  // Stored as well, so the value survives if the body loses its collider or is rebuilt.
  linVel_ = v;
}

vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* b = SimBody(*this)) return G(b->getAngularVelocity());
  if (entry_ && entry_->body && !entry_->dynamic) return G(entry_->body->getAngularVelocity());
  return angVel_;
}

void Rigidbody::setAngularVelocity(const vec3& w) {
  if (!ValidInput(w, "angular velocity", *this)) return;
  vec3 v = w;
  float len = glm::length(v);
  // Limited at once, so a reader does not see a spin that the next step would cut: 20 with a limit
  // of 5 becomes 5 about the same axis.
  if (len > maxAngularVelocity && len > 0) v *= std::max(0.0f, maxAngularVelocity) / len;
  if (freezeRotation) v = vec3(0);
  if (btRigidBody* b = SimBody(*this)) {
    b->setAngularVelocity(B(v));
    if (v != vec3(0)) b->activate(true);
  }
  angVel_ = v;
}

// Force and Acceleration gather until the next step; Impulse and VelocityChange act on the
// velocity at once. Kinematic bodies ignore all four.
void Rigidbody::AddForce(const vec3& f, ForceMode mode) {
  if (!ValidInput(f, "force", *this) || isKinematic) return;
  float m = (std::isfinite(mass) && mass > 0) ? mass : 1.0f;
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += f;
      break;
    case ForceMode::Acceleration:
      // Multiplied by mass because the step divides by it, which leaves f as the acceleration.
      pendingForce_ += f * m;
      break;
    case ForceMode::Impulse:
      // With mass 2 an impulse of 10 adds 5 to the velocity.
      setVelocity(velocity() + f / m);
      break;
    case ForceMode::VelocityChange:
      setVelocity(velocity() + f);
      break;
  }
  sleeping_ = false;
  if (btRigidBody* b = SimBody(*this)) b->activate(true);
}

void Rigidbody::AddRelativeForce(const vec3& f, ForceMode mode) {
  // Turns a force given in the object's own axes into world space.
  AddForce(transform().rotation() * f, mode);
}

void Rigidbody::AddTorque(const vec3& t, ForceMode mode) {
  if (!ValidInput(t, "torque", *this) || isKinematic || freezeRotation) return;
  btRigidBody* b = SimBody(*this);
  // Impulses need the inverse inertia in world space. Without a simulated body there is no tensor,
  // so dividing by mass takes its place.
  auto inverseInertia = [&](const vec3& v) {
    if (!b) return v / ((std::isfinite(mass) && mass > 0) ? mass : 1.0f);
    return G(b->getInvInertiaTensorWorld() * B(v));
  };
  switch (mode) {
    case ForceMode::Force:
      pendingTorque_ += t;
      break;
    case ForceMode::Acceleration:
      // Kept apart from torque so that it reaches the velocity without passing through the
      // inertia.
      pendingSpinAccel_ += t;
      break;
    case ForceMode::Impulse:
      setAngularVelocity(angularVelocity() + inverseInertia(t));
      break;
    case ForceMode::VelocityChange:
      setAngularVelocity(angularVelocity() + t);
      break;
  }
  sleeping_ = false;
  if (b) b->activate(true);
}

void Rigidbody::AddRelativeTorque(const vec3& t, ForceMode mode) {
  AddTorque(transform().rotation() * t, mode);
}

void Rigidbody::AddForceAtPosition(const vec3& f, const vec3& position, ForceMode mode) {
  if (!ValidInput(f, "force", *this) || !ValidInput(position, "position", *this) || isKinematic)
    return;
  btRigidBody* b = SimBody(*this);
  vec3 com = b ? G(b->getCenterOfMassPosition()) : transform().position();
  // The lever arm crossed with the force; a force through the centre of mass gives no torque.
  vec3 torque = glm::cross(position - com, f);
  AddForce(f, mode);
  if (!freezeRotation) AddTorque(torque, mode);
}

void Rigidbody::AddExplosionForce(float force, const vec3& position, float radius,
                                  float upwardsModifier, ForceMode mode) {
  if (!std::isfinite(force) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
      !ValidInput(position, "explosion position", *this) || isKinematic)
    return;
  btRigidBody* b = SimBody(*this);
  vec3 centre = b ? G(b->getCenterOfMassPosition()) : transform().position();
  // Lowering the source tilts the push upwards without changing the falloff, which is measured
  // from the true position.
  vec3 from = position - vec3(0, upwardsModifier, 0);
  vec3 d = centre - from;
  float dist = glm::length(centre - position);
  // A radius of zero or less means no range limit and full strength.
  if (radius > 0 && dist >= radius) return;
  // Falls off in a straight line: force 100 with radius 10 at distance 4 pushes with 60.
  float scale = radius > 0 ? 1.0f - dist / radius : 1.0f;
  // A body exactly at the source has no direction away from it, so it is pushed up.
  vec3 dir = glm::length(d) > 1e-6f ? glm::normalize(d) : vec3(0, 1, 0);
  AddForce(dir * (force * scale), mode);
}

vec3 Rigidbody::position() const {
  return transform().position();
}

quat Rigidbody::rotation() const {
  return transform().rotation();
}

void Rigidbody::MovePosition(const vec3& p) {
  if (!ValidInput(p, "position", *this)) return;
  // A kinematic target waits for the next sync, so Bullet can derive a velocity from the move;
  // other bodies are moved at once, like a teleport.
  if (isKinematic) {
    movePos_ = p;
    hasMove_ = true;
  } else {
    transform().setPosition(p);
  }
}

void Rigidbody::MoveRotation(const quat& q) {
  if (!physics_detail::SaneQuat(q)) return;
  if (isKinematic) {
    // Normalized on storing, so small errors in the caller's quaternion do not reach the
    // transform.
    moveRot_ = glm::normalize(q);
    hasTurn_ = true;
  } else {
    transform().setRotation(glm::normalize(q));
  }
}

vec3 Rigidbody::GetPointVelocity(const vec3& worldPoint) const {
  if (btRigidBody* b = SimBody(*this))
    return G(b->getVelocityInLocalPoint(B(worldPoint) - b->getCenterOfMassPosition()));
  // Spin adds velocity across the arm from the centre; here the object's origin serves as the
  // centre of mass.
  return velocity() + glm::cross(angularVelocity(), worldPoint - transform().position());
}

bool Rigidbody::IsSleeping() const {
  if (btRigidBody* b = SimBody(*this)) return !b->isActive();
  return sleeping_;
}

void Rigidbody::WakeUp() {
  // Clears the component's own flag as well, which shapeless integration checks.
  sleeping_ = false;
  if (btRigidBody* b = SimBody(*this)) b->activate(true);
}

void Rigidbody::Sleep() {
  sleeping_ = true;
  if (btRigidBody* b = SimBody(*this)) {
    // Stopped before the state is set, so the body does not carry its old motion into sleep.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
  } else {
    linVel_ = angVel_ = vec3(0);
  }
}

}  // namespace eng
