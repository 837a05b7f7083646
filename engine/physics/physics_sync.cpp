// Each step's sync between components and Bullet: settings, shapes and poses in; forces,
// damping and spin limits applied; dynamic poses written back.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.hpp"

namespace eng {

// Brings one entry up to date in a fixed order: body, shape, pairing flags, material, then pose.
// Each stage relies on the body and shape the earlier ones left.
void PhysicsSystem::Impl::SyncEntry(Entry& e, float dt) {
  Collider* c = e.collider;
  if (e.dirty) {
    BuildBody(e);
    // The attachment may have changed which collider carries the body, and ResolvePrimary rebuilds
    // entries whose role differs.
    if (e.rb) ResolvePrimary(e.rb);
  }
  // Body settings that need a new body.
  if (e.primary && e.rb) {
    Rigidbody& rb = *e.rb;
    bool wantDynamic = !rb.isKinematic;
    if (wantDynamic != e.dynamic) {
      BuildBody(e);
    } else if (e.dynamic && e.body) {
      if (!physics_detail::SameBits(rb.mass, e.massBuilt)) {
        float mass = physics_detail::SafeMass(rb);
        btVector3 inertia(0, 0, 0);
        e.shape->calculateLocalInertia(mass, inertia);
        e.body->setMassProps(mass, inertia);
        e.body->updateInertiaTensor();
        // Stores the raw value rather than the one SafeMass returned, because the next comparison
        // is against rb.mass itself.
        e.massBuilt = rb.mass;
      }
      if (rb.freezeRotation != e.freezeBuilt) {
        e.freezeBuilt = rb.freezeRotation;
        e.body->setAngularFactor(e.freezeBuilt ? 0.0f : 1.0f);
        // A zero angular factor only blocks new spin; the spin the body already has must be
        // cleared by hand.
        if (e.freezeBuilt) e.body->setAngularVelocity(btVector3(0, 0, 0));
      }
    }
  }
  // Shape: rebuilt (or resized in place) when its values or the world scale change; a
  // refused shape is retried only once its values change.
  ColliderShape s = c->Shape();
  // A mirrored (negative) scale gives the same size as its positive counterpart.
  s.scale = glm::abs(c->transform().lossyScale());
  if (!(s == e.built)) {
    if (!e.body) {
      BuildBody(e);
      if (!e.body) return;
    } else if (!BuildShape(e, s)) {
      RemoveFromWorld(e);
      return;
    } else {
      if (e.dynamic) {
        btVector3 inertia(0, 0, 0);
        // The mass in use is recovered from its inverse: 0.5 gives 2. The floor avoids a division
        // by zero.
        float m = 1.0f / std::max(1e-6f, e.body->getInvMass());
        e.shape->calculateLocalInertia(m, inertia);
        e.body->setMassProps(m, inertia);
        e.body->updateInertiaTensor();
        e.body->activate(true);
      }
      // BuildShape re-adds only a body that was in the world, so one returning from a refused
      // shape is added here.
      if (e.inWorld)
        dyn->updateSingleAabb(e.body.get());
      else
        AddToWorld(e);
    }
  }
  if (!e.body || !e.shapeOk) return;
  // Flags that change pairing.
  if (c->isTrigger != e.trigger) {
    // Must be stored before Refilter, since the pair filter reads the entry's copy and not the
    // collider.
    e.trigger = c->isTrigger;
    int flags = e.body->getCollisionFlags();
    if (e.trigger)
      flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    else
      flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    e.body->setCollisionFlags(flags);
    Refilter(e);
    // Solid colliders are preferred over triggers as a body's carrier, so the flag can change the
    // choice.
    if (e.rb) ResolvePrimary(e.rb);
  }
  if (e.go->layer != e.layer) {
    e.layer = e.go->layer;
    Refilter(e);
  }
  if (!physics_detail::SameBits(c->material, e.materialSeen)) {
    e.materialSeen = c->material;
    e.material = physics_detail::SafeMaterial(*c);
    e.body->setFriction(e.material.dynamicFriction);
    e.body->setRestitution(e.material.bounciness);
    materialsChanged = true;
  }
  // Pose.
  Transform& tr = c->transform();
  // The target goes through the transform, so the pose check below treats it like any other move.
  // It is used once.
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
    physics_detail::WarnOnce(*c, physics_detail::BodyAccess::logged(*c), physics_detail::kPose,
                             "position", "not finite or beyond 1e6; the collider left the world");
    e.poseOk = false;
    RemoveFromWorld(e);
    return;
  }
  // WriteBack stores the poses it writes in e.pos and e.rot, so a difference here means something
  // other than the solver moved the object.
  bool changed = p != e.pos || q != e.rot;
  if (!e.poseOk) {
    e.poseOk = true;
    changed = true;
    AddToWorld(e);
  }
  btRigidBody* b = e.body.get();
  if (e.dynamic) {
    if (changed) {
      // Moved from outside (a teleport, or a parent such as a platform): carry the body.
      btTransform t(B(glm::normalize(q)), B(p));
      // Setting the interpolation pose as well keeps the jump from being read as motion.
      b->setWorldTransform(t);
      b->setInterpolationWorldTransform(t);
      b->activate(true);
      if (e.inWorld) dyn->updateSingleAabb(b);
      e.pos = p;
      e.rot = q;
    }
    return;
  }
  if (changed) {
    if (!e.rb && !e.moved) {
      // Static geometry that moves is kinematic from now on.
      e.moved = true;
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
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
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry* e = entries[i].get();
    if (!e || !e->collider) continue;
    SyncEntry(*e, dt);
    if (e->trigger && e->inWorld) ++triggers;
  }
  // Recounted on each sync; WriteBack and FindPairs skip their trigger work when it is zero.
  triggerCount = triggers;
}

// A body with no collider of its own: plain integration, no contacts.
void PhysicsSystem::Impl::IntegrateShapeless(Rigidbody& rb, float dt) {
  // Same order as for simulated bodies: requested moves, drag, forces, spin limit, then the pose.
  Transform& tr = rb.transform();
  if (rb.hasMove_) {
    tr.setPosition(rb.movePos_);
    rb.hasMove_ = false;
  }
  if (rb.hasTurn_) {
    tr.setRotation(rb.moveRot_);
    rb.hasTurn_ = false;
  }
  if (rb.isKinematic || rb.sleeping_) {
    // Dropped rather than kept, so forces gathered while asleep or kinematic do not burst out
    // later.
    rb.pendingForce_ = rb.pendingTorque_ = rb.pendingSpinAccel_ = vec3(0);
    return;
  }
  float m = physics_detail::SafeMass(rb);
  // Dividing keeps the factor positive however large the step: drag 2 with dt 0.5 halves the
  // velocity.
  rb.linVel_ *= 1.0f / (1.0f + physics_detail::SafeDrag(rb) * dt);
  rb.angVel_ *= 1.0f / (1.0f + physics_detail::SafeAngularDrag(rb) * dt);
  rb.linVel_ += rb.pendingForce_ / m * dt;
  if (rb.useGravity) rb.linVel_ += gravity * dt;
  // With no shape there is no inertia tensor, so the mass stands in for it.
  if (!rb.freezeRotation) rb.angVel_ += rb.pendingTorque_ / m * dt;
  if (!rb.freezeRotation) rb.angVel_ += rb.pendingSpinAccel_ * dt;
  rb.pendingForce_ = rb.pendingTorque_ = rb.pendingSpinAccel_ = vec3(0);
  if (rb.freezeRotation) rb.angVel_ = vec3(0);
  float w = glm::length(rb.angVel_);
  float maxSpin = physics_detail::SafeMaxAngularVelocity(rb);
  if (w > maxSpin && w > 0) rb.angVel_ *= maxSpin / w;
  // Uses the velocity already updated above, so this step's forces move the body in this step.
  tr.setPosition(tr.position() + rb.linVel_ * dt);
  w = glm::length(rb.angVel_);
  // The guard avoids dividing by a spin near zero. The turn is applied on the left, so the axis is
  // in world space.
  if (w > 1e-7f) tr.setRotation(glm::angleAxis(w * dt, rb.angVel_ / w) * tr.rotation());
}

void PhysicsSystem::Impl::ApplyBodyInputs(float dt) {
  for (Rigidbody* rb : bodies) {
    if (!rb) continue;
    Entry* e = rb->entry_;
    if (!e || !e->body || !e->dynamic || !e->inWorld) continue;
    btRigidBody* b = e->body.get();
    // Set on each step, so changes to useGravity or the world's gravity need no other
    // notification.
    b->setGravity(rb->useGravity ? B(gravity) : btVector3(0, 0, 0));
    float drag = physics_detail::SafeDrag(*rb);
    float angularDrag = physics_detail::SafeAngularDrag(*rb);
    if (drag > 0) b->setLinearVelocity(b->getLinearVelocity() * (1.0f / (1.0f + drag * dt)));
    if (angularDrag > 0)
      b->setAngularVelocity(b->getAngularVelocity() * (1.0f / (1.0f + angularDrag * dt)));
    if (rb->pendingForce_ != vec3(0) || rb->pendingTorque_ != vec3(0)) {
      b->applyCentralForce(B(rb->pendingForce_));
      b->applyTorque(B(rb->pendingTorque_));
      b->activate(true);
      rb->pendingForce_ = rb->pendingTorque_ = vec3(0);
    }
    // An angular acceleration needs no inertia, so it goes straight into the velocity instead of
    // through applyTorque.
    if (rb->pendingSpinAccel_ != vec3(0)) {
      if (!rb->freezeRotation)
        b->setAngularVelocity(b->getAngularVelocity() + B(rb->pendingSpinAccel_ * dt));
      b->activate(true);
      rb->pendingSpinAccel_ = vec3(0);
    }
    // Taken before the solver changes it; contact events report the speed of approach from this.
    e->preVel = G(b->getLinearVelocity());
  }
}

void PhysicsSystem::Impl::ClampSpins() {
  for (Rigidbody* rb : bodies) {
    if (!rb || !rb->entry_ || !rb->entry_->dynamic || !rb->entry_->body) continue;
    btRigidBody* b = rb->entry_->body.get();
    btVector3 w = b->getAngularVelocity();
    float limit = physics_detail::SafeMaxAngularVelocity(*rb);
    float len = w.length();
    // Spin 20 with limit 5 is scaled by 0.25, which keeps the axis.
    if (len > limit && len > 0) b->setAngularVelocity(w * (limit / len));
  }
}

void PhysicsSystem::Impl::WriteBack(float dt) {
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry* e = entries[i].get();
    // A sleeping body has not moved, so its transform is left alone.
    if (!e || !e->dynamic || !e->inWorld || !e->body->isActive()) continue;
    const btTransform& t = e->body->getWorldTransform();
    Transform& tr = e->collider->transform();
    tr.SetPositionAndRotation(G(t.getOrigin()), G(t.getRotation()));
    // Read back from the transform, not from Bullet, so rounding through parent transforms is not
    // mistaken for an outside move on the next sync.
    e->pos = tr.position();
    e->rot = tr.rotation();
  }
  // Parts riding on dynamic bodies follow them now, so this step's overlaps see them there.
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry* e = entries[i].get();
    // Picks colliders attached to a dynamic body without carrying it; their transforms moved with
    // the parent just above.
    if (!e || e->primary || !e->rb || !e->rb->entry_ || !e->rb->entry_->dynamic) continue;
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

}  // namespace eng
