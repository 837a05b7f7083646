// The player's physics-driven walker. The body is a capsule the physics world integrates;
// once a frame the walker keeps its yaw on the camera, handles the stances and jumps, and
// once a physics step it smooths the input, decides sprint and speed, finds ground, slopes,
// steps and walls, and pushes the body by a clamped velocity change. It also owns falling
// damage, drowning, leaning, swimming, climbing and riding platforms. Water zones, ladders
// and platforms only set the fields below; the walker reacts to them.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/physics/collision.hpp"
#include "engine/physics/layer_mask.hpp"
#include "engine/physics/physic_material.hpp"

namespace eng {
class Animator;
class CapsuleCollider;
class Rigidbody;
class SphereCollider;
}  // namespace eng

namespace game {

class CameraControl;
class Footsteps;
class FPSPlayer;
class InputControl;
class SmoothMouseLook;
class WeaponBehavior;

enum class sprintType { hold = 0, toggle = 1, both = 2 };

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
  sprintType sprintMode = sprintType::both;
  bool limitedSprint = false;
  float staminaForSprint = 5;
  bool sprintRegenWait = false;
  float sprintRegenTime = 3;
  bool catchBreathSound = true;
  bool forwardSprintOnly = true;
  bool sprintReload = false;
  bool jumpCancelsSprint = false;
  bool allowJumping = false;
  bool allowCrouch = false;
  bool allowProne = false;
  bool allowLeaning = false;
  float crouchDelay = 0.57f;
  float proneDelay = 0.8f;
  float antiBunnyHopFactor = 0.35f;
  int slopeLimit = 40;
  int maxVelocityChange = 5;
  float verticalSpeedLimit = 9;
  bool lowerMoveFriction = true;
  bool lowerGunForHold = true;
  bool lowerGunForSwim = false;
  bool lowerGunForClimb = false;
  float fallDamageThreshold = 0;
  float fallDamageMultiplier = 0;
  float holdBreathDuration = 0;
  float drownDamage = 0;
  float maxStepHeight = 0.5f;
  float stepDelay = 0.2f;
  float standingCapsuleheight = 2;
  float crouchingCapsuleHeight = 1.25f;
  float standingCamHeight = 0.9f;
  float crouchingCamHeight = 0.45f;
  float proneCamHeight = 0.2f;
  float leanDistance = 0;
  float standLeanAmt = 1;
  float crouchLeanAmt = 1;
  eng::LayerMask clipMask = eng::LayerMask::FromLayers({0, 1});

  // ---- state ----
  float inputX = 0;
  float inputY = 0;
  float inputXSmoothed = 0;
  float inputYSmoothed = 0;
  float InputXLerpSpeed = 12;
  float InputYLerpSpeed = 12;
  float speed = 4;
  float speedAmtX = 1;
  float speedAmtY = 1;
  float crouchSpeedAmt = 1;
  float proneSpeedAmt = 1;
  float zoomSpeedAmt = 1;
  float limitStrafeSpeed = 1;
  bool moving = false;
  bool grounded = false;
  bool jumping = false;
  float fallingDistance = 0;
  bool crouched = false;
  bool prone = false;
  bool proneRisen = false;
  bool proneMove = false;
  bool crouchRisen = true;
  bool crouchState = false;
  bool proneState = false;
  float lastCrouchTime = 0;
  float lastProneTime = 0;
  float midPos = 0.9f;
  float camDampSpeed = 0.1f;
  // sprint
  bool sprintActive = false;
  bool cancelSprint = false;
  bool canRun = false;
  float staminaForSprintAmt = 5;
  bool staminaDepleted = false;
  bool breathFxState = false;
  float sprintStart = -2;
  float sprintEnd = 0;
  float sprintStopTime = 0;
  bool sprintStartState = false;
  bool sprintEndState = false;
  bool sprintStopState = false;
  float sprintDelay = 0.4f;
  // jump and fall
  bool jumpBtn = true;
  float jumpTimer = 0;
  float landStartTime = 0;
  float airTime = 0;
  bool airTimeState = false;
  bool jumpfxstate = true;
  bool landState = false;
  bool falling = false;
  float fallStartLevel = 0;
  std::string landfx;
  // ground
  bool rayTooSteep = false;
  bool capsuleTooSteep = false;
  float lastStepTime = -16;
  float stepDist = 0;
  float cameraSmoothSpeedAmt = 0.1f;
  bool frictionState = false;
  float lowpos = 0;
  std::string groundTag;  // tag of the ground last found below the body
  bool onTerrain = false;
  // weapon
  bool holdingObject = false;
  bool hideWeapon = false;
  bool hideState = false;
  bool zoomSpeed = false;
  float dropTime = -16;  // nothing drops weapons here; the soldiers read it
  // lean
  float leanAmt = 0;
  float leanPos = 0;
  float leanFactorAmt = 1;
  eng::Ref<eng::GameObject> leanObj;  // sits at the leaned head
  eng::Ref<eng::GameObject> leanCol;  // the upper-body collider soldiers can hit
  eng::Ref<eng::SphereCollider> leanSphere;
  // water and ladders (set by the zones)
  float swimVerticalSpeed = 0;
  float verticalSpeedAmt = 0;
  float swimStartTime = 0;
  float diveStartTime = 0;
  float drownStartTime = 0;
  bool drowning = false;
  bool inWater = false;
  bool belowWater = false;
  bool holdingBreath = false;
  bool swimming = false;
  bool canWaterJump = true;
  bool climbing = false;
  // platforms
  bool playerParented = false;
  bool parentState = false;
  eng::Ref<eng::GameObject> mainObj;  // the player's own root, re-parented to on leaving
  // geometry
  float capsuleCheckRadius = 0.36f;
  float capsuleCastHeight = 0.9f;
  float capsuleCastDist = 0.5f;
  float rayCastHeight = 2.6f;
  float playerHeightMod = 0;
  eng::vec3 p1{0}, p2{0};
  eng::vec3 moveDirection{0};
  eng::vec3 velocityChange{0};
  eng::vec3 velocity{0};

  // Tallies for the run summary.
  int stepsClimbed = 0;
  int jumps = 0;
  int landings = 0;
  float fallDamageDealt = 0;
  float swimSeconds = 0;
  bool rodePlatform = false;

  eng::Ref<eng::CapsuleCollider> capsule;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  eng::Ref<InputControl> InputComponent;
  eng::Ref<SmoothMouseLook> MouseLookComponent;
  eng::Ref<CameraControl> CameraControlComponent;
  eng::Ref<eng::Animator> CameraAnimatorComponent;
  eng::Ref<Footsteps> FootstepsComponent;  // on the camera; told the ground's tag

  // Damage for a fall of `fallDistance` units.
  void CalculateFallingDamage(float fallDistance);
  // "standing", "crouched" or "prone".
  const char* Stance() const;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const eng::Collision& c) override;
  void OnCollisionStay(const eng::Collision& c) override;
  void OnCollisionExit(const eng::Collision& c) override;

  static void Reflect(eng::Reflector<FPSRigidBodyWalker>& r);

 private:
  bool Links();
  void ValidateFields();
  eng::LayerMask Mask() const;
  float Bottom() const;
  bool HeadRoom(float height) const;
  void PlayAtCamera(const std::string& clip, float volume) const;
  void CamTrigger(const char* state) const;
  void Sprint(WeaponBehavior* weapon, float now, float dt);
  void Lean(float now);
  void SetFriction(bool moving);
  bool Alive() const;
  bool OwnContact(const eng::ContactPoint& p) const;

  eng::Ref<eng::Rigidbody> body_;
  eng::PhysicMaterial material_;
  bool linkLogged_ = false;
  bool gravityLogged_ = false;
  float leanVel_ = 0;
  float restHeight_ = 0;
  bool bodyGravity_ = true;
};

}  // namespace game
