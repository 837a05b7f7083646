// The physics world of one World, on Bullet.
//
// It steps in the World's FixedStep hook, once per fixed step with the fixed step
// length (so it runs after every FixedUpdate of that step and never at time scale 0):
//   1. colliders and bodies are synced from their components and transforms (shape
//      and setting changes, moved transforms; kinematic motion gives a velocity);
//   2. pending forces, damping and gravity are applied, Bullet steps once;
//   3. dynamic bodies write their pose back, parts riding on them follow;
//   4. contact pairs (from Bullet's manifolds, within contactOffset) and trigger
//      overlaps (an exact shape test per candidate pair, so enter and exit fall on the
//      step where they happen) are compared with the last step's, and enter, stay and
//      exit callbacks go to the components of both objects (and to the objects of
//      their attached bodies) in a fixed order.
// Trigger events need one side to be non-static (a body, or a collider whose transform
// has moved); collision events need one dynamic body. Disabling, deactivating or
// destroying a collider delivers its pending exits at once (not to objects that are
// inactive or being destroyed). Colliders of the same body never pair.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/collision.hpp"
#include "engine/physics/layer_mask.hpp"
#include "engine/physics/rigidbody.hpp"

namespace eng {

struct PhysicsStats {
  uint64_t steps = 0;
  uint64_t triggerEnters = 0, triggerExits = 0;
  uint64_t collisionEnters = 0, collisionExits = 0;
  // Every ray, shape cast and overlap test asked of this world (each Physics:: call
  // counts once, refused ones too; an All form counts once however many it hits). For
  // measuring what a routine costs; nothing reads it in play.
  uint64_t queries = 0;
  // Trigger pairs whose boxes met, by how their overlap was decided: from the shapes'
  // geometry, or by Bullet's exact shape test. Also for measuring.
  uint64_t triggerTestsQuick = 0, triggerTestsExact = 0;
};

class PhysicsSystem : public System {
 public:
  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;
  const char* name() const override { return "physics"; }
  void FixedStep(float dt) override;
  void SceneUnloading() override;
  void SceneLoaded(const std::string& scene) override;

  // The current World's physics system, or null.
  static PhysicsSystem* Current();

  // ---- queries (see Physics for their rules) ----
  bool Raycast(const vec3& origin, const vec3& dir, float maxDistance, LayerMask mask,
               QueryTriggerInteraction q, RaycastHit* hit);
  int RaycastAll(const vec3& origin, const vec3& dir, float maxDistance, LayerMask mask,
                 QueryTriggerInteraction q, std::vector<RaycastHit>& out);
  bool CapsuleCast(const vec3& p1, const vec3& p2, float radius, const vec3& dir, float maxDistance,
                   LayerMask mask, QueryTriggerInteraction q, RaycastHit* hit,
                   std::vector<RaycastHit>* all);
  bool Overlap(const vec3& p1, const vec3& p2, float radius, LayerMask mask,
               QueryTriggerInteraction q, std::vector<Collider*>* out);

  // ---- settings ----
  void IgnoreCollision(Collider* a, Collider* b, bool ignore);
  bool GetIgnoreCollision(Collider* a, Collider* b) const;
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool GetIgnoreLayerCollision(int a, int b) const;
  vec3 gravity() const;
  void setGravity(const vec3& g);
  bool queriesHitTriggers = true;
  bool autoSyncTransforms = false;
  // Contacts closer than this count as touching for collision events.
  float contactOffset = 0.01f;
  // Every trigger pair found through the broadphase and decided by Bullet's exact shape
  // test: the plain path, the same events only slower. For measuring and checking.
  bool exactTriggerTests = false;
  void SyncTransforms();

  // The refused physical values of a collider or body, one line each as
  // "field \"SphereCollider.radius\": must be above 0 and below 1e6, is -3"; none for
  // other components. The world refuses the same values (see collider.hpp, rigidbody.hpp).
  static std::vector<std::string> ValidateFields(const Component& c);

  const PhysicsStats& stats() const { return stats_; }
  size_t colliderCount() const;

  // ---- used by the components ----
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  struct Impl;

 private:
  World& world_;
  std::unique_ptr<Impl> impl_;
  PhysicsStats stats_;
};

}  // namespace eng
