// What the physics world reports: ray and shape-cast hits, contacts and collisions.
//
// Hits and collisions carry raw pointers: use them within the call (or at least within
// the frame; components are deleted at the frame's end) and keep Ref<> handles when a
// collider must be remembered longer.
#pragma once

#include <vector>

#include "engine/core/math.hpp"

namespace eng {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

enum class ForceMode {
  Force,          // continuous, mass-scaled: v += F / m * dt on the next step
  Acceleration,   // continuous, ignores mass: v += a * dt on the next step
  Impulse,        // instant, mass-scaled: v += J / m now
  VelocityChange  // instant, ignores mass: v += dv now, exactly
};

// Whether a query reports trigger colliders. UseGlobal follows Physics::queriesHitTriggers.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  vec3 point{0};
  vec3 normal{0};  // surface normal at the hit, facing the query
  float distance = 0;
  Collider* collider = nullptr;
  int triangleIndex = -1;  // mesh colliders only

  Rigidbody* rigidbody() const;  // the collider's attached body, or null
  GameObject* gameObject() const;
  Transform* transform() const;
  explicit operator bool() const { return collider != nullptr; }
};

struct ContactPoint {
  vec3 point{0};
  vec3 normal{0};  // points from the other collider towards this one
  float separation = 0;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// Handed to OnCollisionEnter/Stay/Exit, seen from the receiving object.
struct Collision {
  Collider* collider = nullptr;        // the other collider
  Rigidbody* rigidbody = nullptr;      // the other collider's attached body, or null
  vec3 relativeVelocity{0};            // other's velocity minus ours, before the step solved it
  std::vector<ContactPoint> contacts;  // empty on exit

  GameObject* gameObject() const;
  Transform* transform() const;
  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

}  // namespace eng
