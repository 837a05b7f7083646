#include "game/kit/walker.hpp"

#include <algorithm>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/fps_player.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

namespace game {

void FPSRigidBodyWalker::Reflect(eng::Reflector<FPSRigidBodyWalker>& r) {
  r.Field("walkSpeed", &FPSRigidBodyWalker::walkSpeed)
      .Field("sprintSpeed", &FPSRigidBodyWalker::sprintSpeed)
      .Field("swimSpeed", &FPSRigidBodyWalker::swimSpeed)
      .Field("jumpSpeed", &FPSRigidBodyWalker::jumpSpeed)
      .Field("climbSpeed", &FPSRigidBodyWalker::climbSpeed)
      .Field("InputLerpSpeed", &FPSRigidBodyWalker::InputLerpSpeed)
      .Field("diagonalStrafeAmt", &FPSRigidBodyWalker::diagonalStrafeAmt)
      .Field("backwardSpeedPercentage", &FPSRigidBodyWalker::backwardSpeedPercentage)
      .Field("crouchSpeedPercentage", &FPSRigidBodyWalker::crouchSpeedPercentage)
      .Field("proneSpeedPercentage", &FPSRigidBodyWalker::proneSpeedPercentage)
      .Field("strafeSpeedPercentage", &FPSRigidBodyWalker::strafeSpeedPercentage)
      .Field("zoomSpeedPercentage", &FPSRigidBodyWalker::zoomSpeedPercentage)
      .Field("allowSprinting", &FPSRigidBodyWalker::allowSprinting)
      .Field("forwardSprintOnly", &FPSRigidBodyWalker::forwardSprintOnly)
      .Field("sprintReload", &FPSRigidBodyWalker::sprintReload)
      .Field("allowJumping", &FPSRigidBodyWalker::allowJumping)
      .Field("allowCrouch", &FPSRigidBodyWalker::allowCrouch)
      .Field("allowProne", &FPSRigidBodyWalker::allowProne)
      .Field("allowLeaning", &FPSRigidBodyWalker::allowLeaning)
      .Field("slopeLimit", &FPSRigidBodyWalker::slopeLimit)
      .Field("maxVelocityChange", &FPSRigidBodyWalker::maxVelocityChange)
      .Field("verticalSpeedLimit", &FPSRigidBodyWalker::verticalSpeedLimit)
      .Field("lowerGunForHold", &FPSRigidBodyWalker::lowerGunForHold)
      .Field("lowerGunForSwim", &FPSRigidBodyWalker::lowerGunForSwim)
      .Field("lowerGunForClimb", &FPSRigidBodyWalker::lowerGunForClimb)
      .Field("fallDamageThreshold", &FPSRigidBodyWalker::fallDamageThreshold)
      .Field("fallDamageMultiplier", &FPSRigidBodyWalker::fallDamageMultiplier)
      .Field("standingCapsuleheight", &FPSRigidBodyWalker::standingCapsuleheight)
      .Field("crouchingCapsuleHeight", &FPSRigidBodyWalker::crouchingCapsuleHeight)
      .Field("standingCamHeight", &FPSRigidBodyWalker::standingCamHeight)
      .Field("crouchingCamHeight", &FPSRigidBodyWalker::crouchingCamHeight)
      .Field("proneCamHeight", &FPSRigidBodyWalker::proneCamHeight)
      .Field("clipMask", &FPSRigidBodyWalker::clipMask)
      .Field("hideWeapon", &FPSRigidBodyWalker::hideWeapon)
      .Order(-5);
}

void FPSRigidBodyWalker::Start() {
  if (!capsule) capsule = GetComponent<eng::CapsuleCollider>();
  body_ = GetComponent<eng::Rigidbody>();
  if (!FPSPlayerComponent) FPSPlayerComponent = GetComponent<FPSPlayer>();
  if (!InputComponent) InputComponent = GetComponent<InputControl>();
  if (!MouseLookComponent) {
    if (CameraControl* rig = CameraControl::Main()) MouseLookComponent = rig->MouseLookComponent;
  }
  for (float* p : {&backwardSpeedPercentage, &crouchSpeedPercentage, &proneSpeedPercentage,
                   &strafeSpeedPercentage, &zoomSpeedPercentage})
    *p = std::clamp(*p, 0.0f, 1.0f);
  moveSpeedMult = 1;
  if (capsule) capsule->height = standingCapsuleheight;
  playerHeightMod = standingCapsuleheight - 2.24f;
  midPos = standingCamHeight;
  fallStartLevel_ = transform().position().y;
}

void FPSRigidBodyWalker::Update() {
  // The body keeps the camera's yaw.
  if (SmoothMouseLook* look = MouseLookComponent) {
    float yaw = look->transform().eulerAngles().y;
    transform().setRotation(eng::math::Euler(0, yaw, 0));
  }
  midPos = standingCamHeight;
  InputControl* in = InputComponent;
  moving = in && (std::abs(in->moveX) > 0.01f || std::abs(in->moveY) > 0.01f);
}

void FPSRigidBodyWalker::FixedUpdate() {
  InputControl* in = InputComponent;
  FPSPlayer* player = FPSPlayerComponent;
  float dt = eng::Time::fixedDeltaTime();
  float mx = in ? in->moveX : 0, my = in ? in->moveY : 0;
  if (!player || player->IsDead() || player->restarting) mx = my = 0;
  float k = std::min(1.0f, dt * InputLerpSpeed);
  inputXSmoothed += (mx - inputXSmoothed) * k;
  inputYSmoothed += (my - inputYSmoothed) * k;
  inputX = inputXSmoothed;
  inputY = inputYSmoothed;

  eng::Transform& t = transform();
  float halfHeight = (capsule ? capsule->height : standingCapsuleheight) * 0.5f;
  grounded = eng::Physics::Raycast(t.position(), -eng::math::kUp, halfHeight + 0.1f, clipMask,
                                   eng::QueryTriggerInteraction::Ignore);
  if (grounded) {
    if (falling_) {
      falling_ = false;
      fallingDistance = fallStartLevel_ - t.position().y;
      CalculateFallingDamage(fallingDistance);
    }
    fallStartLevel_ = t.position().y;
  } else if (!falling_) {
    falling_ = true;
    fallStartLevel_ = t.position().y;
  }

  eng::Rigidbody* body = body_;
  if (!body) return;
  eng::vec3 wish = t.right() * inputX + t.forward() * inputY;
  wish.y = 0;
  if (glm::length(wish) > 1) wish = glm::normalize(wish);
  float speed = walkSpeed * moveSpeedMult;
  if (inputY < 0) speed *= backwardSpeedPercentage;
  if (player && player->zoomed) speed *= zoomSpeedPercentage;
  eng::vec3 change = wish * speed - body->velocity();
  float limit = static_cast<float>(maxVelocityChange);
  change.x = std::clamp(change.x, -limit, limit);
  change.z = std::clamp(change.z, -limit, limit);
  change.y = 0;
  body->AddForce(change, eng::ForceMode::VelocityChange);
}

void FPSRigidBodyWalker::CalculateFallingDamage(float fallDistance) {
  if (fallDamageThreshold <= 0 || fallDistance <= fallDamageThreshold) return;
  if (FPSPlayer* player = FPSPlayerComponent)
    player->ApplyDamage((fallDistance - fallDamageThreshold) * fallDamageMultiplier, nullptr,
                        false);
}

}  // namespace game
