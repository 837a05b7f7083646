// Rigidbody: velocities, forces and moves, on its Bullet body once it has one and on its
// own state before that (or when it has no collider).
#include "engine/physics/rigidbody.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.hpp"

namespace eng {

using physics_detail::SystemFor;

void Rigidbody::OnEnable() {
  if (PhysicsSystem* s = SystemFor(*this)) s->AddBody(this);
}

void Rigidbody::OnDisable() {
  // Uses the stored system_ rather than asking SystemFor again, so the body leaves the system
  // recorded for it. Nothing in this class sets system_, and while it is null there is nothing to
  // leave.
  if (system_) system_->RemoveBody(this);
}

namespace {
// Null for a missing entry, an entry without a body and a body that is not dynamic. Callers then
// fall back to the state kept in this class, so a kinematic body is never pushed or woken through
// this pointer.
btRigidBody* SimBody(const Rigidbody& rb) {
  Entry* e = physics_detail::BodyAccess::entry(rb);
  return (e && e->body && e->dynamic) ? e->body.get() : nullptr;
}
// Refused input is logged once per body and kind of value: callers repeat it every frame.
bool ValidInput(const vec3& v, uint32_t bit, const char* what, Rigidbody& rb) {
  if (physics_detail::Sane(v)) return true;
  physics_detail::WarnOnce(rb, physics_detail::BodyAccess::logged(rb), bit, what,
                           fmt::format("({}, {}, {}) must be finite and below 1e6", v.x, v.y, v.z));
  return false;
}
}  // namespace

vec3 Rigidbody::velocity() const {
  if (btRigidBody* b = SimBody(*this)) return G(b->getLinearVelocity());
  if (entry_ && entry_->body && !entry_->dynamic) return G(entry_->body->getLinearVelocity());
  return linVel_;
}

void Rigidbody::setVelocity(const vec3& v) {
  if (!ValidInput(v, physics_detail::kVelocity, "velocity", *this)) return;
  if (btRigidBody* b = SimBody(*this)) {
    b->setLinearVelocity(B(v));
    // A zero velocity does not wake the body, so code that zeroes it every frame lets it stay
    // asleep.
    if (v != vec3(0)) b->activate(true);
  }
  linVel_ = v;
}

vec3 Rigidbody::angularVelocity() const {
  if (btRigidBody* b = SimBody(*this)) return G(b->getAngularVelocity());
  if (entry_ && entry_->body && !entry_->dynamic) return G(entry_->body->getAngularVelocity());
  return angVel_;
}

void Rigidbody::setAngularVelocity(const vec3& w) {
  if (!ValidInput(w, physics_detail::kAngularVelocity, "angular velocity", *this)) return;
  vec3 v = w;
  float len = glm::length(v);
  float maxSpin = physics_detail::SafeMaxAngularVelocity(*this);
  // Scaling the whole vector keeps the spin axis: with a cap of 7, (0, 14, 0) is multiplied by 0.5
  // and becomes (0, 7, 0).
  if (len > maxSpin && len > 0) v *= maxSpin / len;
  // Writes zero instead of returning early, so spin left from before the freeze is cleared too.
  if (freezeRotation) v = vec3(0);
  if (btRigidBody* b = SimBody(*this)) {
    b->setAngularVelocity(B(v));
    if (v != vec3(0)) b->activate(true);
  }
  angVel_ = v;
}

// Force and Acceleration add up in pendingForce_ until the next step, while Impulse and
// VelocityChange alter the velocity at once. With mass 2 and f = (10, 0, 0), Acceleration queues
// (20, 0, 0) and Impulse adds (5, 0, 0) to the velocity.
void Rigidbody::AddForce(const vec3& f, ForceMode mode) {
  if (!ValidInput(f, physics_detail::kForce, "force", *this) || isKinematic) return;
  float m = physics_detail::SafeMass(*this);
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += f;
      break;
    case ForceMode::Acceleration:
      pendingForce_ += f * m;
      break;
    case ForceMode::Impulse:
      // The sum passes setVelocity's own check, so an impulse that would push a component out of
      // range leaves the old velocity in place.
      setVelocity(velocity() + f / m);
      break;
    case ForceMode::VelocityChange:
      setVelocity(velocity() + f);
      break;
  }
  sleeping_ = false;
  // Queued forces do not go through setVelocity, so the body has to be woken here.
  if (btRigidBody* b = SimBody(*this)) b->activate(true);
}

void Rigidbody::AddRelativeForce(const vec3& f, ForceMode mode) {
  // Turns the vector from the body's axes to world axes, which pendingForce_ is kept in.
  AddForce(transform().rotation() * f, mode);
}

void Rigidbody::AddTorque(const vec3& t, ForceMode mode) {
  if (!ValidInput(t, physics_detail::kTorque, "torque", *this) || isKinematic || freezeRotation)
    return;
  btRigidBody* b = SimBody(*this);
  // Turns an angular impulse into a change of spin. Without a dynamic body there is no inertia
  // tensor to ask, so the mass stands in for it: mass 2 and (0, 4, 0) give (0, 2, 0).
  auto inverseInertia = [&](const vec3& v) {
    if (!b) return v / physics_detail::SafeMass(*this);
    return G(b->getInvInertiaTensorWorld() * B(v));
  };
  switch (mode) {
    case ForceMode::Force:
      pendingTorque_ += t;
      break;
    case ForceMode::Acceleration:
      // Kept apart from pendingTorque_ because an angular acceleration must not be divided by the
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
  if (!ValidInput(f, physics_detail::kForce, "force", *this) ||
      !ValidInput(position, physics_detail::kPosition, "position", *this) || isKinematic)
    return;
  btRigidBody* b = SimBody(*this);
  vec3 com = b ? G(b->getCenterOfMassPosition()) : transform().position();
  // Lever arm cross force, in world space: pushing (0, 10, 0) at one unit along x from the centre
  // gives (0, 0, 10). In the Acceleration and VelocityChange modes this product is taken as spin
  // directly, with no inertia involved.
  vec3 torque = glm::cross(position - com, f);
  AddForce(f, mode);
  if (!freezeRotation) AddTorque(torque, mode);
}

void Rigidbody::AddExplosionForce(float force, const vec3& position, float radius,
                                  float upwardsModifier, ForceMode mode) {
  if (!ValidInput(vec3(force, radius, upwardsModifier), physics_detail::kExplosion,
                  "explosion force, radius and lift", *this) ||
      !ValidInput(position, physics_detail::kExplosion, "explosion position", *this) || isKinematic)
    return;
  btRigidBody* b = SimBody(*this);
  vec3 centre = b ? G(b->getCenterOfMassPosition()) : transform().position();
  // The lowered point only sets the direction; the falloff uses the distance to the real one.
  // Blast at the origin, centre (3, 0, 0), lift 4, radius 6, force 100: the direction is (0.6,
  // 0.8, 0), the scale 0.5 and the push (30, 40, 0).
  vec3 from = position - vec3(0, upwardsModifier, 0);
  vec3 d = centre - from;
  float dist = glm::length(centre - position);
  if (radius > 0 && dist >= radius) return;
  float scale = radius > 0 ? 1.0f - dist / radius : 1.0f;
  // A centre right on the point has no direction, and normalizing a zero vector gives NaN, so the
  // push goes straight up.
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
  if (!ValidInput(p, physics_detail::kPosition, "position", *this)) return;
  if (isKinematic) {
    // Only the last target set before the step counts; a later call overwrites it.
    movePos_ = p;
    hasMove_ = true;
  } else {
    transform().setPosition(p);
  }
}

void Rigidbody::MoveRotation(const quat& q) {
  if (!physics_detail::SaneQuat(q)) {
    physics_detail::WarnOnce(*this, physics_detail::BodyAccess::logged(*this),
                             physics_detail::kRotation, "rotation", "must be finite and not zero");
    return;
  }
  if (isKinematic) {
    // Normalized because products of quaternions drift from unit length; SaneQuat has already
    // refused zero, which cannot be normalized.
    moveRot_ = glm::normalize(q);
    hasTurn_ = true;
  } else {
    transform().setRotation(glm::normalize(q));
  }
}

vec3 Rigidbody::GetPointVelocity(const vec3& worldPoint) const {
  // Bullet expects the offset from the centre of mass in world axes here, despite the "local" in
  // the name. The fallback does the same sum around the transform's position.
  if (btRigidBody* b = SimBody(*this))
    return G(b->getVelocityInLocalPoint(B(worldPoint) - b->getCenterOfMassPosition()));
  return velocity() + glm::cross(angularVelocity(), worldPoint - transform().position());
}

bool Rigidbody::IsSleeping() const {
  if (btRigidBody* b = SimBody(*this)) return !b->isActive();
  return sleeping_;
}

void Rigidbody::WakeUp() {
  sleeping_ = false;
  if (btRigidBody* b = SimBody(*this)) b->activate(true);
}

void Rigidbody::Sleep() {
  sleeping_ = true;
  if (btRigidBody* b = SimBody(*this)) {
    // Velocities are zeroed before the state changes, so the body does not resume its old motion
    // when it is woken.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
  } else {
    linVel_ = angVel_ = vec3(0);
  }
}

}  // namespace eng
