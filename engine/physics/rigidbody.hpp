// A simulated body. Its shape is the first collider on its own object (a solid one
// before a trigger); further colliders on the object and its children ride along as
// kinematic parts and report this body as their attachedRigidbody. A body without a
// collider of its own still falls and moves, but touches nothing.
//
// Dynamic bodies write their pose back to the transform after every step; moving a
// dynamic body's transform (directly or through a parent, e.g. a moving platform)
// carries the body along, keeping its velocity. Kinematic bodies follow their transform
// (or MovePosition/MoveRotation), and their velocity is what that motion implies.
#pragma once

#include "engine/core/component.hpp"
#include "engine/physics/collision.hpp"

namespace eng {

class PhysicsSystem;
namespace physics_detail {
struct Entry;
struct BodyAccess;
}  // namespace physics_detail

class Rigidbody : public Behaviour {
  SL_COMPONENT(Rigidbody)
 public:
  // Settings, read by the physics world before every step. A refused one counts as its
  // default (mass 1, drag 0, angularDrag 0.05, maxAngularVelocity 7), logged once per body.
  // Mass must be above 0 (dynamic bodies), the others from 0:
  // [limit: settings below 1e6; others count as the default, logged once per body and field]
  float mass = 1;
  float drag = 0;             // linear damping per second: v *= 1 / (1 + drag * dt)
  float angularDrag = 0.05f;  // the same for the angular velocity
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;   // no rotation from contacts or torques
  float maxAngularVelocity = 7;  // radians per second

  // Values passed in (velocities, forces, torques, positions, explosions); a refused call
  // does nothing.
  // [limit: below 1e6 a component; larger ones are refused, logged once per body and kind]
  vec3 velocity() const;
  void setVelocity(const vec3& v);
  vec3 angularVelocity() const;  // radians per second, world axes
  void setAngularVelocity(const vec3& w);

  void AddForce(const vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const vec3& force, const vec3& position,
                          ForceMode mode = ForceMode::Force);
  // A push away from `position` through the body's centre, `force` strong at the centre and
  // falling off linearly to nothing at `radius` (0: no falloff). `upwardsModifier` lowers the
  // point the direction is taken from, so bodies are lifted more.
  void AddExplosionForce(float force, const vec3& position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // The body's pose (the transform's, as of the last step or move).
  vec3 position() const;
  quat rotation() const;
  // Kinematic: moves there during the next step (contacts see the motion). Dynamic:
  // a teleport.
  void MovePosition(const vec3& p);
  void MoveRotation(const quat& q);
  vec3 GetPointVelocity(const vec3& worldPoint) const;

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<Rigidbody>& r) {
    r.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("freezeRotation", &Rigidbody::freezeRotation)
        .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
        .Method("WakeUp", &Rigidbody::WakeUp)
        .Method("Sleep", &Rigidbody::Sleep);
  }

 private:
  friend class PhysicsSystem;
  friend struct physics_detail::BodyAccess;
  PhysicsSystem* system_ = nullptr;
  physics_detail::Entry* entry_ = nullptr;  // the collider entry that carries the body
  // State kept here while there is no simulated body (and for bodies without a shape).
  vec3 linVel_{0}, angVel_{0};
  vec3 pendingForce_{0}, pendingTorque_{0};  // world space, applied on the next step
  vec3 pendingSpinAccel_{0};
  bool hasMove_ = false, hasTurn_ = false;
  vec3 movePos_{0};
  quat moveRot_{1, 0, 0, 0};
  bool sleeping_ = false;
  uint32_t logged_ = 0;  // refused values already logged
};

}  // namespace eng
