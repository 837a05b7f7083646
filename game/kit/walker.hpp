// The player's physics-driven walker: the movement state the weapon reads and, until the
// full walker lands, the least movement: the body keeps the camera's yaw and each physics
// step pushes it towards the input's walking velocity.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/physics/layer_mask.hpp"

namespace eng {
class CapsuleCollider;
class Rigidbody;
}  // namespace eng

namespace game {

class FPSPlayer;
class InputControl;
class SmoothMouseLook;

class FPSRigidBodyWalker : public eng::Behaviour {
  SL_COMPONENT(FPSRigidBodyWalker)
 public:
  // ---- tuning ----
  float walkSpeed = 4;
  float sprintSpeed = 9;
  float swimSpeed = 4;
  float jumpSpeed = 4;
  float climbSpeed = 4;
  float InputLerpSpeed = 12;
  float moveSpeedMult = 1;
  float diagonalStrafeAmt = 0.7071f;
  float backwardSpeedPercentage = 0.6f;
  float crouchSpeedPercentage = 0.55f;
  float proneSpeedPercentage = 0.45f;
  float strafeSpeedPercentage = 0.8f;
  float zoomSpeedPercentage = 0.6f;
  bool allowSprinting = true;
  bool forwardSprintOnly = true;
  bool sprintReload = false;
  bool allowJumping = false;
  bool allowCrouch = false;
  bool allowProne = false;
  bool allowLeaning = false;
  int slopeLimit = 40;
  int maxVelocityChange = 5;
  float verticalSpeedLimit = 9;
  bool lowerGunForHold = true;
  bool lowerGunForSwim = false;
  bool lowerGunForClimb = false;
  float fallDamageThreshold = 0;
  float fallDamageMultiplier = 0;
  float standingCapsuleheight = 2;
  float crouchingCapsuleHeight = 1.25f;
  float standingCamHeight = 0.9f;
  float crouchingCamHeight = 0.45f;
  float proneCamHeight = 0.2f;
  eng::LayerMask clipMask = eng::LayerMask::FromLayers({0, 1});

  // ---- state read by the weapon ----
  float inputX = 0;
  float inputY = 0;
  bool moving = false;
  bool grounded = false;
  bool jumping = false;
  float fallingDistance = 0;
  bool crouched = false;
  bool prone = false;
  bool proneRisen = false;
  bool proneMove = false;
  float midPos = 0.9f;
  bool sprintActive = false;
  bool cancelSprint = false;
  bool canRun = false;
  bool holdingBreath = false;
  bool inWater = false, swimming = false, belowWater = false, climbing = false;
  float diveStartTime = -16;
  bool holdingObject = false;
  float playerHeightMod = 0;
  bool hideWeapon = false;
  bool zoomSpeed = false;
  float camDampSpeed = 0.1f;
  float inputXSmoothed = 0;
  float inputYSmoothed = 0;
  eng::Ref<eng::CapsuleCollider> capsule;

  eng::Ref<FPSPlayer> FPSPlayerComponent;
  eng::Ref<InputControl> InputComponent;
  eng::Ref<SmoothMouseLook> MouseLookComponent;

  // Falling damage above the threshold.
  void CalculateFallingDamage(float fallDistance);

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  static void Reflect(eng::Reflector<FPSRigidBodyWalker>& r);

 private:
  eng::Ref<eng::Rigidbody> body_;
  float fallStartLevel_ = 0;
  bool falling_ = false;
};

}  // namespace game
