// Shared by the physics sources only: the collider entries, Bullet conversions and the
// system's private state. Nothing outside engine/physics includes this (it pulls in Bullet).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/physics/collider.hpp"
#include "engine/physics/physics_system.hpp"
#include "engine/physics/rigidbody.hpp"

namespace eng {

namespace physics_detail {

inline btVector3 B(const vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline vec3 G(const btVector3& v) {
  return vec3(v.x(), v.y(), v.z());
}
inline btQuaternion B(const quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline quat G(const btQuaternion& q) {
  return quat(q.w(), q.x(), q.y(), q.z());
}

// Largest dimension or coordinate we accept; beyond it float precision is gone.
inline constexpr float kHuge = 1.0e6f;

inline bool Finite(const vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Sane(const vec3& v) {
  return Finite(v) && std::fabs(v.x) < kHuge && std::fabs(v.y) < kHuge && std::fabs(v.z) < kHuge;
}
inline bool SaneQuat(const quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
         glm::dot(q, q) > 1e-6f;
}

// Bit-exact comparison: a NaN setting must not look changed on every step.
inline bool SameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
inline bool SameBits(const PhysicMaterial& a, const PhysicMaterial& b) {
  return SameBits(a.dynamicFriction, b.dynamicFriction) &&
         SameBits(a.staticFriction, b.staticFriction) && SameBits(a.bounciness, b.bounciness) &&
         a.frictionCombine == b.frictionCombine && a.bounceCombine == b.bounceCombine;
}

// The values a collider can have refused; each is logged once per collider.
enum ColliderField : uint32_t {
  kCenter = 1u << 0,
  kSize = 1u << 1,
  kRadius = 1u << 2,
  kHeight = 1u << 3,
  kDirection = 1u << 4,
  kVertices = 1u << 5,
  kTriangles = 1u << 6,
  kDynamicFriction = 1u << 7,
  kStaticFriction = 1u << 8,
  kBounciness = 1u << 9,
  kScale = 1u << 10,
  kPose = 1u << 11,
  kHull = 1u << 12,
};
// The same for a body: its settings and the values passed to it.
enum BodyField : uint32_t {
  kMass = 1u << 0,
  kDrag = 1u << 1,
  kAngularDrag = 1u << 2,
  kMaxAngularVelocity = 1u << 3,
  kVelocity = 1u << 4,
  kAngularVelocity = 1u << 5,
  kForce = 1u << 6,
  kTorque = 1u << 7,
  kPosition = 1u << 8,
  kRotation = 1u << 9,
  kExplosion = 1u << 10,
};
// And for a physics world: its settings and queries.
enum WorldLimit : uint32_t {
  kGravity = 1u << 0,
  kLayers = 1u << 1,
  kLongQuery = 1u << 2,
  kHugeQuery = 1u << 3,
  kQueryInput = 1u << 4,
  kQueryRadius = 1u << 5,
};

struct FieldProblem {
  uint32_t bit;
  std::string field;  // as named in data: "BoxCollider.size"
  std::string message;
};

// A collider's own values: its shape (unscaled) and its material.
void ShapeProblems(const ColliderShape& s, const std::string& type, std::vector<FieldProblem>& out);
void MaterialProblems(const PhysicMaterial& m, const std::string& type,
                      std::vector<FieldProblem>& out);
void BodyProblems(const Rigidbody& rb, std::vector<FieldProblem>& out);

// True the first time `bit` is set in `mask`.
inline bool FirstTime(uint32_t& mask, uint32_t bit) {
  if (mask & bit) return false;
  mask |= bit;
  return true;
}

// One collider in the physics world.
struct Entry {
  Collider* collider = nullptr;
  GameObject* go = nullptr;
  uint64_t key = 0;  // the collider's creation number: stable pair order
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionShape> shape;  // what the body uses
  std::unique_ptr<btCollisionShape> inner;  // the collider's shape inside an offset compound
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> meshVerts;
  std::vector<int> meshIdx;
  ColliderShape built;
  PhysicMaterial material;      // as used: refused values replaced by the defaults
  PhysicMaterial materialSeen;  // as the collider had it
  Rigidbody* rb = nullptr;      // attached body
  bool primary = false;         // carries rb's simulation
  bool dynamic = false;         // primary of a non-kinematic body, as built
  bool moved = false;           // a body-less collider that has been moved: kinematic from then on
  bool inWorld = false;
  bool shapeOk = false;
  bool poseOk = true;
  bool trigger = false;
  bool dirty = false;  // attachment changed: rebuild the body on the next sync
  int layer = 0;
  float massBuilt = 1;
  bool freezeBuilt = false;
  vec3 pos{0};
  quat rot{1, 0, 0, 0};
  vec3 preVel{0};

  bool NonStatic() const { return rb != nullptr || moved; }
  bool KinematicLike() const { return !dynamic && (rb != nullptr || moved); }
};

inline Entry* EntryOf(const btCollisionObject* o) {
  return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
}

struct BodyAccess {
  static Entry* entry(const Rigidbody& rb) { return rb.entry_; }
  static uint32_t& logged(Rigidbody& rb) { return rb.logged_; }
  static uint32_t& logged(Collider& c) { return c.logged_; }
};

// The settings as simulated: a refused one counts as its default, logged once per body.
float SafeMass(Rigidbody& rb);
float SafeDrag(Rigidbody& rb);
float SafeAngularDrag(Rigidbody& rb);
float SafeMaxAngularVelocity(Rigidbody& rb);
// The material as simulated, the same way.
PhysicMaterial SafeMaterial(Collider& c);
// Logs a refused value of a component once; false when it had been logged already.
bool WarnOnce(Component& c, uint32_t& mask, uint32_t bit, const std::string& field,
              const std::string& message);

using PairKey = std::pair<uint64_t, uint64_t>;

inline PairKey MakeKey(uint64_t a, uint64_t b) {
  return a < b ? PairKey{a, b} : PairKey{b, a};
}

struct RawContact {
  vec3 point, normal;  // normal points from b towards a
  float separation;
};

struct PairState {
  Collider* a = nullptr;  // the lower key
  Collider* b = nullptr;
  Rigidbody* rbA = nullptr;
  Rigidbody* rbB = nullptr;
  bool trigger = false;
  bool entered = false;  // its enter callback went out
  std::vector<RawContact> contacts;
  vec3 velA{0}, velB{0};
};

enum class Phase { Enter, Stay, Exit };

// Overlap of two collision objects decided from their geometry alone, for the shapes where
// that is cheap (spheres, capsules, boxes, each maybe offset in a one-child compound):
// Yes or No when the answer holds with a centimetre to spare, Unsure otherwise (and for the
// other shapes), where only Bullet's exact test decides.
enum class QuickOverlap { No, Yes, Unsure };
QuickOverlap QuickOverlapTest(const btCollisionObject& a, const btCollisionObject& b);

// Friction and bounciness of every new contact come from the two colliders' materials
// (Bullet's contact-added callback; also re-run on old contacts when a material changes).
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int);

// The system a component registers with: the current World's (cached) or its own World's.
inline PhysicsSystem* SystemFor(Component& c) {
  World& w = c.world();
  if (World::current() == &w) return PhysicsSystem::Current();
  return w.GetSystem<PhysicsSystem>();
}

}  // namespace physics_detail

using physics_detail::B;
using physics_detail::Entry;
using physics_detail::EntryOf;
using physics_detail::G;
using physics_detail::MakeKey;
using physics_detail::PairKey;
using physics_detail::PairState;
using physics_detail::Phase;
using physics_detail::RawContact;

struct PhysicsSystem::Impl {
  PhysicsSystem* self;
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
  uint32_t layerMatrix[32];
  std::set<PairKey> ignored;
  std::map<PairKey, PairState> pairs;
  vec3 gravity{0, -9.81f, 0};
  uint32_t logged = 0;  // WorldLimit bits already logged
  bool suppressEvents = false;
  bool materialsChanged = false;
  int triggerCount = 0;
  std::vector<Entry*> triggerCandidates;  // reused each step: no allocation per step
  struct StaticTrigger {
    Entry* e;
    btVector3 min, max;
  };
  std::vector<StaticTrigger> staticTriggers;  // this step's, with their boxes

  Impl(PhysicsSystem* s, World& w);
  ~Impl();

  bool LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return (layerMatrix[a] >> b) & 1u;
  }
  bool Ignored(const Entry& a, const Entry& b) const {
    return !ignored.empty() && ignored.count(MakeKey(a.key, b.key)) != 0;
  }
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
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && self->queriesHitTriggers);
  }
  bool Accept(const btCollisionObject* o, uint32_t mask, bool triggers) const {
    Entry* e = EntryOf(o);
    if (!e || !e->collider) return false;
    int layer = e->go->layer;
    if (layer < 0 || layer > 31 || !((mask >> layer) & 1u)) return false;
    return triggers || !e->collider->isTrigger;
  }
  vec3 VelocityOf(const Entry* e) const {
    if (!e || !e->body) return vec3(0);
    return G(e->body->getLinearVelocity());
  }
};

}  // namespace eng
