/*
 * Turns the input record into the motion of the player's physics body. Start repairs the tunable
 * fields, finds the linked components and derives the body measures from the standing height.
 * Update turns the body to the look direction and decides stance and jumps; FixedUpdate smooths
 * the input, probes walls, steps, ground and slopes, and applies movement, gravity and damage. The
 * two share flags such as grounded, crouched, canRun and jumping, so each works with what the
 * other left last. The collision callbacks add what the casts do not tell: a platform to ride and
 * a contact that is too steep.
 */
#include "game/kit/walker.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/core/math.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/movement_pieces.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {

using eng::vec3;
using QTI = eng::QueryTriggerInteraction;

float MoveTowards(float v, float target, float step) {
  if (std::abs(target - v) <= step) return target;
  return v + (target > v ? step : -step);
}

// Expects a unit normal: y = 1 is flat ground (0 degrees), 0.5 a slope of 60, 0 a wall (90). The
// clamp catches rounding just above 1, for which the arc cosine has no value.
float SlopeDegrees(const vec3& normal) {
  return glm::degrees(eng::math::Acos(std::clamp(normal.y, -1.0f, 1.0f)));
}

bool Finite(const vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Looked up by name so the walker needs nothing from the platform module.
bool OnPlatform(eng::GameObject* go) {
  return go && (go->GetComponent("MovingPlatform") || go->GetComponent("MovingElevator"));
}

}  // namespace

void FPSRigidBodyWalker::Reflect(eng::Reflector<FPSRigidBodyWalker>& r) {
  using W = FPSRigidBodyWalker;
  r.Field("walkSpeed", &W::walkSpeed)
      .Field("sprintSpeed", &W::sprintSpeed)
      .Field("swimSpeed", &W::swimSpeed)
      .Field("jumpSpeed", &W::jumpSpeed)
      .Field("climbSpeed", &W::climbSpeed)
      .Field("InputLerpSpeed", &W::InputLerpSpeed)
      .Field("moveSpeedMult", &W::moveSpeedMult)
      .Field("diagonalStrafeAmt", &W::diagonalStrafeAmt)
      .Field("backwardSpeedPercentage", &W::backwardSpeedPercentage)
      .Field("crouchSpeedPercentage", &W::crouchSpeedPercentage)
      .Field("proneSpeedPercentage", &W::proneSpeedPercentage)
      .Field("strafeSpeedPercentage", &W::strafeSpeedPercentage)
      .Field("zoomSpeedPercentage", &W::zoomSpeedPercentage)
      .Field("allowSprinting", &W::allowSprinting)
      .Field("sprintMode", &W::sprintMode)
      .Field("limitedSprint", &W::limitedSprint)
      .Field("staminaForSprint", &W::staminaForSprint)
      .Field("sprintRegenWait", &W::sprintRegenWait)
      .Field("sprintRegenTime", &W::sprintRegenTime)
      .Field("catchBreathSound", &W::catchBreathSound)
      .Field("forwardSprintOnly", &W::forwardSprintOnly)
      .Field("sprintReload", &W::sprintReload)
      .Field("jumpCancelsSprint", &W::jumpCancelsSprint)
      .Field("allowJumping", &W::allowJumping)
      .Field("allowCrouch", &W::allowCrouch)
      .Field("allowProne", &W::allowProne)
      .Field("allowLeaning", &W::allowLeaning)
      .Field("crouchDelay", &W::crouchDelay)
      .Field("proneDelay", &W::proneDelay)
      .Field("antiBunnyHopFactor", &W::antiBunnyHopFactor)
      .Field("slopeLimit", &W::slopeLimit)
      .Field("maxVelocityChange", &W::maxVelocityChange)
      .Field("verticalSpeedLimit", &W::verticalSpeedLimit)
      .Field("lowerMoveFriction", &W::lowerMoveFriction)
      .Field("lowerGunForHold", &W::lowerGunForHold)
      .Field("lowerGunForSwim", &W::lowerGunForSwim)
      .Field("lowerGunForClimb", &W::lowerGunForClimb)
      .Field("fallDamageThreshold", &W::fallDamageThreshold)
      .Field("fallDamageMultiplier", &W::fallDamageMultiplier)
      .Field("holdBreathDuration", &W::holdBreathDuration)
      .Field("drownDamage", &W::drownDamage)
      .Field("maxStepHeight", &W::maxStepHeight)
      .Field("stepDelay", &W::stepDelay)
      .Field("standingCapsuleheight", &W::standingCapsuleheight)
      .Field("crouchingCapsuleHeight", &W::crouchingCapsuleHeight)
      .Field("standingCamHeight", &W::standingCamHeight)
      .Field("crouchingCamHeight", &W::crouchingCamHeight)
      .Field("proneCamHeight", &W::proneCamHeight)
      .Field("leanDistance", &W::leanDistance)
      .Field("standLeanAmt", &W::standLeanAmt)
      .Field("crouchLeanAmt", &W::crouchLeanAmt)
      .Field("clipMask", &W::clipMask)
      .Field("hideWeapon", &W::hideWeapon)
      .Field("leanObj", &W::leanObj)
      .Field("leanCol", &W::leanCol)
      .Field("leanSphere", &W::leanSphere)
      .Field("mainObj", &W::mainObj)
      .Order(-5);
}

// Replaces values the movement code cannot work with and logs each one. NaN fails the range tests
// because its comparisons are false, and infinity is caught by the finite test. It must run before
// Start derives anything from the fields.
void FPSRigidBodyWalker::ValidateFields() {
  const std::string who = gameObject()->name + ": FPSRigidBodyWalker.";
  auto fix = [&](float& v, float def, bool ok, const char* field) {
    if (ok && std::isfinite(v)) return;
    eng::Debug::LogWarning(who + field + " is unworkable; using the default");
    v = def;
  };
  struct NonNeg {
    float* v;
    float def;
    const char* name;
  };
  const NonNeg nonNeg[] = {
      {&walkSpeed, 4, "walkSpeed"},
      {&sprintSpeed, 9, "sprintSpeed"},
      {&swimSpeed, 4, "swimSpeed"},
      {&jumpSpeed, 4, "jumpSpeed"},
      {&climbSpeed, 4, "climbSpeed"},
      {&InputLerpSpeed, 12, "InputLerpSpeed"},
      {&verticalSpeedLimit, 9, "verticalSpeedLimit"},
      {&staminaForSprint, 5, "staminaForSprint"},
      {&sprintRegenTime, 3, "sprintRegenTime"},
      {&crouchDelay, 0.57f, "crouchDelay"},
      {&proneDelay, 0.8f, "proneDelay"},
      {&antiBunnyHopFactor, 0.35f, "antiBunnyHopFactor"},
      {&stepDelay, 0.2f, "stepDelay"},
      {&fallDamageThreshold, 0, "fallDamageThreshold"},
      {&fallDamageMultiplier, 0, "fallDamageMultiplier"},
      {&holdBreathDuration, 0, "holdBreathDuration"},
      {&drownDamage, 0, "drownDamage"},
      {&standingCamHeight, 0.9f, "standingCamHeight"},
      {&crouchingCamHeight, 0.45f, "crouchingCamHeight"},
      {&proneCamHeight, 0.2f, "proneCamHeight"},
      {&leanDistance, 0, "leanDistance"},
      {&standLeanAmt, 1, "standLeanAmt"},
      {&crouchLeanAmt, 1, "crouchLeanAmt"},
  };
  for (const NonNeg& f : nonNeg) fix(*f.v, f.def, *f.v >= 0, f.name);
  fix(standingCapsuleheight, 2, standingCapsuleheight > 0, "standingCapsuleheight");
  // Comes after the standing height has been repaired, because both its default and its test use
  // that height. A standing height of 2 gives 1.25, one of 1.6 gives 1.0, so the default stays
  // below standing.
  fix(crouchingCapsuleHeight, std::min(1.25f, standingCapsuleheight * 0.625f),
      crouchingCapsuleHeight > 0 && crouchingCapsuleHeight < standingCapsuleheight,
      "crouchingCapsuleHeight");
  fix(maxStepHeight, 0.5f, maxStepHeight > 0, "maxStepHeight");
  fix(diagonalStrafeAmt, 0.7071f, diagonalStrafeAmt >= 0 && diagonalStrafeAmt <= 1,
      "diagonalStrafeAmt");
  struct Pct {
    float* v;
    float def;
    const char* name;
  };
  const Pct pct[] = {
      {&backwardSpeedPercentage, 0.6f, "backwardSpeedPercentage"},
      {&crouchSpeedPercentage, 0.55f, "crouchSpeedPercentage"},
      {&proneSpeedPercentage, 0.45f, "proneSpeedPercentage"},
      {&strafeSpeedPercentage, 0.8f, "strafeSpeedPercentage"},
      {&zoomSpeedPercentage, 0.6f, "zoomSpeedPercentage"},
  };
  for (const Pct& p : pct) fix(*p.v, p.def, *p.v >= 0 && *p.v <= 1, p.name);
  // Zero passes; the clamp on the movement force then allows no horizontal change at all.
  if (maxVelocityChange < 0) {
    eng::Debug::LogWarning(who + "maxVelocityChange is unworkable; using the default");
    maxVelocityChange = 5;
  }
}

// References that are already set are kept and the lookups fill the empty ones; the body is looked
// up regardless. Whatever is still missing afterwards is reported by Links, not here.
void FPSRigidBodyWalker::Start() {
  ValidateFields();
  if (!capsule) capsule = GetComponent<eng::CapsuleCollider>();
  body_ = GetComponent<eng::Rigidbody>();
  // FixedUpdate switches gravity off for climbing and swimming; this remembers what to switch back
  // to.
  if (eng::Rigidbody* b = body_) bodyGravity_ = b->useGravity;
  if (!FPSPlayerComponent) FPSPlayerComponent = GetComponent<FPSPlayer>();
  if (!InputComponent) InputComponent = GetComponent<InputControl>();
  if (!CameraControlComponent) CameraControlComponent = CameraControl::Main();
  if (CameraControl* rig = CameraControlComponent) {
    if (!MouseLookComponent) MouseLookComponent = rig->MouseLookComponent;
    if (!MouseLookComponent) MouseLookComponent = rig->GetComponent<SmoothMouseLook>();
    if (!CameraAnimatorComponent) CameraAnimatorComponent = rig->GetComponent<eng::Animator>();
    // Climbing a step changes the rig's smoothing for a moment, so the normal value is kept for
    // the way back.
    cameraSmoothSpeedAmt = rig->camSmoothSpeed;
  }
  if (!FootstepsComponent && MouseLookComponent)
    FootstepsComponent = MouseLookComponent->GetComponent<Footsteps>();
  if (eng::GameObject* c = leanCol) {
    // The lean collider is there to be shot: its layer touches nothing, so it never shoves
    // a prop or reports contacts to the walker as if the body had touched them. (Colliders
    // of one body never pair, so the body itself is never pushed by it.)
    int layer = c->layer;
    // Skipped when the lean collider shares the player's own layer or one in clipMask: ignoring
    // that layer against all 32 would also switch off collisions the body itself needs.
    if (layer != gameObject()->layer && !clipMask.Contains(layer)) {
      for (int l = 0; l < 32; ++l) eng::Physics::IgnoreLayerCollision(layer, l);
    }
    // Stays off until Lean finds a lean wide enough to show it.
    c->SetActive(false);
  }
  moveSpeedMult = 1;
  staminaForSprintAmt = staminaForSprint;
  if (eng::CapsuleCollider* cap = capsule) {
    cap->height = standingCapsuleheight;
    capsuleCheckRadius = 0.9f * cap->radius;
    material_ = cap->material;
  }
  // The body measures are tuned for a height of 2.24, and this is the difference from it: -0.24
  // for a height of 2. The cast lengths below scale with the height too, to 0.9 and 2.6.
  playerHeightMod = standingCapsuleheight - 2.24f;
  capsuleCastHeight = 0.45f * standingCapsuleheight;
  rayCastHeight = 1.3f * standingCapsuleheight;
  // A shorter body jumps as high relative to its size.
  float scale = 1 - playerHeightMod / standingCapsuleheight;
  // For a height of 2 the scale is 1 + 0.24 / 2 = 1.12, so a jumpSpeed of 4 becomes about 3.57.
  // The field is changed in place, so running this twice would scale it twice.
  if (scale > 0) jumpSpeed /= scale;
  lowpos = restHeight_ = transform().position().y;
  fallStartLevel = lowpos;
  midPos = standingCamHeight;
  // How long the sprint key must be held for its release to end the sprint: with 0 practically
  // each release does, with 999 practically none. With 0.4 a short tap leaves the sprint on and a
  // longer hold ends with the release.
  sprintDelay = sprintMode == sprintType::hold ? 0 : sprintMode == sprintType::toggle ? 999 : 0.4f;
}

// Asked at the start of both loops, so they may use these five links without testing them again.
// The camera rig and its animator are not required and are tested where they are used. The warning
// is logged once, not each frame.
bool FPSRigidBodyWalker::Links() {
  if (capsule && body_ && InputComponent && FPSPlayerComponent && MouseLookComponent) return true;
  if (!linkLogged_) {
    linkLogged_ = true;
    eng::Debug::LogWarning(gameObject()->name +
                           ": FPSRigidBodyWalker needs its capsule, body, input record, player "
                           "and look camera; it stays idle");
  }
  return false;
}

// A missing player counts as not alive, so movement stops rather than running without health.
bool FPSRigidBodyWalker::Alive() const {
  const FPSPlayer* p = FPSPlayerComponent.get();
  return p && !p->IsDead();
}

eng::LayerMask FPSRigidBodyWalker::Mask() const {
  // Never the player's own layer: its colliders must not block its own checks.
  return eng::LayerMask(clipMask.value & ~(1u << gameObject()->layer));
}

// Worked out afresh because the stance changes the capsule's height. With the origin at 1 and a
// centred capsule, the bottom is at 0 for a height of 2 and at 0.375 for 1.25.
float FPSRigidBodyWalker::Bottom() const {
  float h = capsule ? capsule->height : standingCapsuleheight;
  float cy = capsule ? capsule->center.y : 0;
  return transform().position().y + cy - h * 0.5f;
}

// Tests a standing or crouching shape from the present bottom upwards. For height 2 and a check
// radius of 0.45 the sphere centres lie at 0.5 and 1.55 above the bottom; the 0.05 lifts the shape
// off the floor, which would otherwise count as an obstacle. The max keeps the upper centre from
// falling below the lower one when the height is small.
bool FPSRigidBodyWalker::HeadRoom(float height) const {
  float r = capsuleCheckRadius;
  vec3 base = transform().position();
  base.y = Bottom();
  vec3 a = base + vec3(0, r + 0.05f, 0);
  vec3 b = base + vec3(0, std::max(height - r, r + 0.05f), 0);
  return !eng::Physics::CheckCapsule(a, b, r, Mask(), QTI::Ignore);
}

void FPSRigidBodyWalker::PlayAtCamera(const std::string& clip, float volume) const {
  if (clip.empty() || !kit::SoundOn()) return;
  vec3 at =
      MouseLookComponent ? MouseLookComponent->transform().position() : transform().position();
  PlayAudioAtPos::PlayClipAt(clip, at, volume, 0, 1, 1, 500);
}

void FPSRigidBodyWalker::CamTrigger(const char* state) const {
  if (eng::Animator* a = CameraAnimatorComponent) {
    a->speed = 1;
    a->SetTrigger(state);
  }
}

const char* FPSRigidBodyWalker::Stance() const {
  return prone ? "prone" : crouched ? "crouched" : "standing";
}

// frictionState is true while the high friction is set, so the material is written just on a
// change. Moving takes the lower friction of the two surfaces, at 0.01, so the velocity changes
// are not braked by the ground; standing takes the higher, at least 1, so he does not slide down a
// slope.
void FPSRigidBodyWalker::SetFriction(bool nowMoving) {
  eng::CapsuleCollider* cap = capsule;
  if (!lowerMoveFriction || !cap) return;
  if (nowMoving && frictionState) {
    cap->material.frictionCombine = eng::PhysicMaterialCombine::Minimum;
    cap->material.dynamicFriction = cap->material.staticFriction = 0.01f;
    frictionState = false;
  } else if (!nowMoving && !frictionState) {
    cap->material.frictionCombine = eng::PhysicMaterialCombine::Maximum;
    cap->material.dynamicFriction = cap->material.staticFriction = 1;
    frictionState = true;
  }
}

// The order matters: stance comes first, then friction, then landing or jumping. In the air the
// method returns before the jump code, and the frame that ends a jump returns as well, so no new
// jump starts in it.
void FPSRigidBodyWalker::Update() {
  if (!Links()) return;
  InputControl& in = *InputComponent;
  float now = eng::Time::time();
  eng::Transform& t = transform();
  capsuleCheckRadius = 0.9f * capsule->radius;
  // Just the yaw is taken over. With the pitch included, the capsule would tilt and forward input
  // would point into the ground or the sky.
  float yaw = MouseLookComponent->transform().eulerAngles().y;
  if (std::isfinite(yaw)) t.setRotation(eng::math::Euler(0, yaw, 0));

  if (allowCrouch) {
    // Releasing the key arms the next press, so holding it changes the stance once. The same
    // branch lets a sprint, a climb or a swim raise a crouching player, as long as there is room
    // above him.
    if (!in.crouchHold || swimming || climbing) {
      crouchState = false;
      if ((canRun || climbing || swimming) && crouched && HeadRoom(standingCapsuleheight)) {
        crouched = false;
        camDampSpeed = 0.2f;
      }
    } else if (!crouchState && now > lastCrouchTime + crouchDelay) {
      if (!crouched && crouchRisen) {
        if (!prone) {
          crouched = true;
          camDampSpeed = 0.1f;
        } else if (HeadRoom(crouchingCapsuleHeight)) {
          crouched = true;
          crouchRisen = false;
          prone = false;
          camDampSpeed = 0.15f;
        }
        // Both times are set, so a crouch also holds back a prone change and the two cannot flip
        // in quick turn.
        lastCrouchTime = lastProneTime = now;
        sprintActive = false;
      } else if (HeadRoom(standingCapsuleheight)) {
        crouched = false;
        camDampSpeed = 0.2f;
        lastCrouchTime = now;
      }
      // Set even if the ceiling kept him down: that press is used up, and he has to release and
      // press again.
      crouchState = true;
    }
  }

  // The camera's height over the body's origin tells how far a stance change has really got, since
  // the camera follows with damping.
  float h = (MouseLookComponent->transform().position().y) - t.position().y;
  if (allowProne) {
    // Leaving the ground also arms the key again, so a key still held at landing counts as a new
    // press once the delay has passed.
    if (!in.proneHold || swimming || climbing || !grounded) {
      proneState = false;
      if ((canRun || climbing || swimming) && prone && HeadRoom(standingCapsuleheight)) {
        prone = false;
        camDampSpeed = 0.2f;
      }
    } else if (!proneState && now > lastProneTime + proneDelay) {
      // Lying down needs no room test because the shape gets lower; getting up needs the full
      // standing height free.
      if (!prone) {
        crouched = false;
        prone = true;
        sprintActive = false;
        camDampSpeed = 0.1f;
      } else if (HeadRoom(standingCapsuleheight)) {
        prone = false;
        camDampSpeed = 0.2f;
      }
      lastProneTime = lastCrouchTime = now;
      crouchRisen = false;
      proneRisen = false;
      proneState = true;
    }
  }
  // Jump while low means stand up. Setting landStartTime makes the jump code below wait
  // antiBunnyHopFactor seconds, so the same press does not also launch him.
  if (in.jumpHold && (crouched || prone) && HeadRoom(standingCapsuleheight)) {
    crouched = prone = false;
    camDampSpeed = 0.2f;
    lastProneTime = lastCrouchTime = landStartTime = now;
  }
  if (allowProne) {
    if (h > 0.95f * standingCamHeight) {
      camDampSpeed = 0.1f;
      if (!prone) proneRisen = true;
    }
    proneMove = moving && prone;
  }
  // Going prone clears crouchRisen; it comes back when the camera is more than half the crouching
  // height up, 0.225 for a height of 0.45. Until then a crouch press cannot start a crouch.
  if (h > 0.5f * crouchingCamHeight && !crouchRisen) {
    camDampSpeed = 0.1f;
    crouchRisen = true;
  }

  // inputX and inputY are the values the last physics step left, not the raw input.
  moving = std::abs(inputY) > 0.15f || std::abs(inputX) > 0.15f;
  // A rider keeps the low friction: the platform already carries him as its child, and
  // standing friction against its motion would drag him along a second time.
  SetFriction(moving || playerParented);

  if (!grounded) {
    // Ground lost for less than 0.2 s, as on a bump, does not arm the landing effects again.
    if (now - airTime > 0.2f) landState = false;
    return;
  }
  if (jumping) {
    // Right after the launch the ground cast still reaches the floor, so for 0.1 s being grounded
    // does not mean he has landed.
    if (now - jumpTimer <= 0.1f) return;
    if (!inWater && !landfx.empty() && !landState) {
      PlayAtCamera(landfx, 1);
      if (WeaponPivot* pivot = FPSPlayerComponent->WeaponPivotComponent) pivot->PlayLandAnim();
      // Shared with the fall landing in FixedUpdate, so whichever notices the landing first plays
      // the sound and the other stays quiet.
      landState = true;
      ++landings;
    }
    CamTrigger("CamLand");
    jumpfxstate = true;
    // The key has to be seen released, with the landing wait over, before it can launch another
    // jump; see the end of this method.
    jumpBtn = false;
    jumping = false;
    return;
  }
  if (!allowJumping) return;
  FPSPlayer& player = *FPSPlayerComponent;
  WeaponBehavior* weapon = player.WeaponBehaviorComponent;
  (void)weapon;
  vec3 g = eng::Physics::gravity();
  // A jump needs a fresh press, an upright stance and ground that is not too steep. canWaterJump
  // is false while he rises with the jump key held, so that key does not throw him out of the
  // water at the surface.
  if (in.jumpPress && jumpBtn && !crouched && !prone && !belowWater && canWaterJump && !climbing &&
      now - landStartTime > antiBunnyHopFactor && (!rayTooSteep || inWater)) {
    if (g.y >= 0) {
      // No way to jump away from gravity that points up.
      if (!gravityLogged_) {
        gravityLogged_ = true;
        eng::Debug::LogWarning(gameObject()->name +
                               ": FPSRigidBodyWalker cannot jump: gravity does not point down");
      }
    } else {
      jumpTimer = now;
      if (jumpfxstate) {
        PlayAtCamera(player.jumpfx, 1);
        jumpfxstate = false;
      }
      if (WeaponPivot* pivot = player.WeaponPivotComponent) pivot->PlayJumpAnim();
      CamTrigger("CamJump");
      // The launch speed that reaches height jumpSpeed under plain gravity: 4 with gravity -9.81
      // gives the root of 78.48, about 8.86 m/s. The real rise is about half of that, because
      // FixedUpdate adds gravity a second time. The root needs gravity to point down, hence the
      // test above.
      float up = std::sqrt(-2 * jumpSpeed * g.y);
      if (std::isfinite(up)) body_->AddForce(vec3(0, up, 0), eng::ForceMode::VelocityChange);
      jumping = true;
      ++jumps;
    }
  }
  if (!in.jumpHold && now - landStartTime > antiBunnyHopFactor) jumpBtn = true;
}

// Decides whether he runs, spends or restores stamina and moves speed towards its target. The key
// handling sets the wish in sprintActive, the cancel rules may take it away, and canRun is the
// result that the rest of the walker reads. The cancel rules still see canRun from the step
// before.
void FPSRigidBodyWalker::Sprint(WeaponBehavior* weapon, float now, float dt) {
  InputControl& in = *InputComponent;
  FPSPlayer& player = *FPSPlayerComponent;
  if (allowSprinting) {
    bool input = inputY != 0 || (inputX != 0 && !forwardSprintOnly);
    if (input) {
      if (in.sprintHold) {
        if (!sprintStartState) {
          sprintStart = now;
          sprintStartState = true;
          sprintEndState = false;
          // A press flips the wish, so a second tap ends a sprint that a first tap started.
          sprintActive = !sprintActive;
        }
      } else if (!sprintEndState) {
        sprintEnd = now;
        sprintEndState = true;
        sprintStartState = false;
        // The limit shrinks with slow motion: at time scale 0.5 a delay of 0.4 becomes 0.2 of game
        // time, so the key feels the same to the hand.
        if (sprintEnd - sprintStart > sprintDelay * eng::Time::timeScale()) sprintActive = false;
      }
    } else if (!in.sprintHold) {
      sprintActive = false;
    }
  }
  // Firing or zooming ends a run in progress; the other terms also keep a new one from starting.
  // cancelSprint then holds for as long as the zoom key is down, so releasing fire alone does not
  // bring the sprint back.
  bool cancel =
      (canRun && (in.fireHold || (in.zoomHold && weapon && weapon->canZoom))) ||
      (player.zoomed && in.fireHold) ||
      (forwardSprintOnly && ((inputY <= 0 && inputX != 0) || in.moveY <= 0 || inputY < 0)) ||
      (jumping && jumpCancelsSprint) || swimming || climbing || (weapon && weapon->meleeActive) ||
      (limitedSprint && staminaForSprintAmt <= 0);
  if (cancel) {
    sprintActive = false;
    cancelSprint = true;
  }
  if (canRun && sprintActive && in.reloadPress && !sprintReload && weapon) {
    weapon->CheckForReload();
    Ironsights* sights = player.IronsightsComponent;
    if (sights && sights->reloading) {
      sprintActive = false;
      cancelSprint = true;
      weapon->CheckForReload();
    }
  }
  // The breath sound plays once for each time the stamina runs out; breathFxState is cleared when
  // it is restored.
  if (limitedSprint && staminaForSprintAmt <= 0) {
    if (!breathFxState) {
      if (catchBreathSound) PlayAtCamera(player.catchBreath, 1);
      breathFxState = true;
    }
    staminaDepleted = true;
  }
  if (!sprintActive && cancelSprint && !in.zoomHold) cancelSprint = false;

  bool forward = forwardSprintOnly ? inputY > 0 : moving;
  if (forward && sprintActive && !crouched && !prone && !cancelSprint && grounded) {
    canRun = true;
    player.zoomed = false;
    sprintStopState = true;
    if (limitedSprint && staminaForSprintAmt > 0)
      staminaForSprintAmt = std::max(0.0f, staminaForSprintAmt - dt);
  } else {
    if (sprintStopState) {
      // Taken once on the step the run ends; the wait for the stamina is counted from here.
      sprintStopTime = now;
      sprintStopState = false;
    }
    canRun = false;
    // Stamina that is not used up comes back at one second per second. With sprintRegenWait,
    // stamina that ran out does not: a store of 5 s stays empty until sprintRegenTime, say 3 s,
    // has passed and is then full at once.
    if (limitedSprint && !(sprintRegenWait && staminaDepleted)) {
      staminaForSprintAmt = std::min(staminaForSprint, staminaForSprintAmt + dt);
      if (!sprintRegenWait) breathFxState = false;
    }
    if (limitedSprint && sprintRegenWait && staminaDepleted &&
        now - sprintStopTime > sprintRegenTime) {
      staminaForSprintAmt = staminaForSprint;
      staminaDepleted = false;
      breathFxState = false;
    }
  }
  float target = canRun ? sprintSpeed : swimming ? swimSpeed : walkSpeed * moveSpeedMult;
  // Speeds up by 12 per second and slows by 16, so going from 4 to 9 takes about 0.4 s.
  // Differences up to 0.1 are left as they are.
  if (std::abs(speed - target) > 0.1f) speed = MoveTowards(speed, target, (canRun ? 12 : 16) * dt);
}

// Works with two values: leanAmt is the signed target, negative to the left, and leanPos follows
// it smoothly. The head object and the lean collider use leanPos, while the sphere's centre takes
// the target at once.
void FPSRigidBodyWalker::Lean(float now) {
  InputControl& in = *InputComponent;
  if (!allowLeaning) {
    if (leanCol) leanCol->SetActive(false);
    leanAmt = 0;
    return;
  }
  if (leanDistance > 0) {
    leanFactorAmt = crouched ? crouchLeanAmt : standLeanAmt;
    bool left = in.leanLeftHold, right = in.leanRightHold;
    // Both keys together cancel out and count as no lean, as do running, lying, being in the air
    // and the first half second of a level.
    if (eng::Time::timeSinceLevelLoad() < 0.5f || !Alive() || canRun || prone || !grounded ||
        left == right) {
      leanAmt = 0;
    } else {
      float dist = leanDistance * leanFactorAmt;
      float side = right ? 1.0f : -1.0f;
      vec3 dir = transform().right() * side;
      float top = transform().position().y + capsule->height * 0.5f - capsuleCheckRadius;
      vec3 a = transform().position();
      a.y = top - 0.4f;
      vec3 b = a;
      b.y = top;
      eng::RaycastHit hit;
      // A thin capsule at head height is swept over the whole lean. If anything is in the way the
      // lean is dropped, not shortened, so the head cannot end up in a wall.
      bool blocked = eng::Physics::CapsuleCast(a, b, capsuleCheckRadius * 0.5f, dir, hit, dist,
                                               Mask(), QTI::Ignore);
      leanAmt = blocked ? 0 : side * dist;
    }
  }
  if (eng::SphereCollider* s = leanSphere) s->center.x = leanAmt;
  // Critically damped smoothing towards leanAmt, smooth time 0.1 s.
  float dt = eng::Time::fixedDeltaTime();
  // Steps a damped spring with a series in place of the exponential, so it stays stable for long
  // steps. With dt 0.02, x is 0.4 and e about 0.67; from rest towards 0.5 the first step moves
  // leanPos to 0.5 - 0.7 * 0.67, about 0.03, and the kept velocity makes the next steps larger.
  float omega = 2 / 0.1f, x = omega * dt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = leanPos - leanAmt;
  float temp = (leanVel_ + omega * change) * dt;
  leanVel_ = (leanVel_ - omega * temp) * e;
  leanPos = leanAmt + (change + temp) * e;
  if (!std::isfinite(leanPos)) leanPos = leanVel_ = 0;
  // The leaned head: where soldiers look for the player's eyes.
  if (eng::GameObject* o = leanObj) o->transform().setLocalPosition(vec3(leanPos, midPos, 0));
  if (eng::GameObject* c = leanCol) {
    bool on = std::abs(leanAmt) > 0.1f;
    if (c->activeSelf() != on) c->SetActive(on);
    if (on) {
      // The upper body, its top level with the capsule's, carried out by the lean.
      float height = crouched ? 0.75f : 1.5f;
      if (auto* cc = c->GetComponent<eng::CapsuleCollider>()) {
        cc->height = height;
        cc->radius = capsuleCheckRadius;
      }
      // Centring the shape half its height below the capsule's top keeps the two tops level: with
      // the top at 1 and height 1.5 the centre is at 0.25.
      float top = capsule->center.y + capsule->height * 0.5f;
      c->transform().setLocalPosition(vec3(leanPos, top - height * 0.5f, 0));
    }
  }
  (void)now;
}

// One physics step in numbered stages whose order matters. The air and step stages use grounded
// from the step before, because the ground cast comes later; Sprint needs the input set above it,
// and the movement force needs the speed and factors set before it. Does nothing while the game is
// paused.
void FPSRigidBodyWalker::FixedUpdate() {
  if (eng::Time::timeScale() <= 0 || !Links()) return;
  InputControl& in = *InputComponent;
  FPSPlayer& player = *FPSPlayerComponent;
  eng::Rigidbody& body = *body_;
  eng::CapsuleCollider& cap = *capsule;
  eng::Transform& t = transform();
  const float now = eng::Time::time();
  const float dt = eng::Time::fixedDeltaTime();
  const eng::LayerMask mask = Mask();
  WeaponBehavior* weapon = player.WeaponBehaviorComponent;
  const float pitch = MouseLookComponent->inputY;

  // 1. Body points.
  velocity = body.velocity();
  p1 = t.position();
  // The wall sweep runs from the body's origin upwards and leaves out the legs, so a low step does
  // not count as a wall.
  if (!prone) {
    p2 = p1 + t.up() * (0.45f * cap.height);
    capsuleCastDist = 0.5f + 0.2f * playerHeightMod;
  } else {
    p2 = p1 + t.up() * (0.4f * cap.height);
    capsuleCastDist = 0.25f * capsuleCheckRadius;
  }
  capsuleCastDist = std::max(capsuleCastDist, 0.05f);

  // 2. Input.
  if (Alive()) {
    float dz = in.deadzone;
    vec3 raw = t.TransformDirection(vec3(in.moveX, 0, in.moveY) * limitStrafeSpeed);
    raw.y = 0;
    eng::RaycastHit hit;
    // Without a direction there is nothing to sweep, and normalizing a zero vector would give no
    // valid one.
    bool hitWall =
        glm::length(raw) > 1e-4f &&
        eng::Physics::CapsuleCast(p1, p2, 0.45f * capsuleCheckRadius, glm::normalize(raw), hit,
                                  capsuleCastDist, mask, QTI::Ignore);
    float lerp = swimming ? 3 : InputLerpSpeed;
    if (!hitWall || climbing) {
      // A forward sprint runs at full input however far the stick is pushed; otherwise input
      // inside the dead zone counts as zero.
      if (canRun && forwardSprintOnly)
        inputY = 1;
      else if (canRun)
        inputY = std::abs(in.moveY) > dz
                     ? MoveTowards(inputY, in.moveY > 0 ? 1.0f : -1.0f, dt * InputYLerpSpeed)
                     : 0;
      else
        inputY = std::abs(in.moveY) > dz ? in.moveY : 0;
      InputYLerpSpeed = InputXLerpSpeed = lerp;
    } else if (!hit.collider->isTrigger &&
               ((!hit.rigidbody() && grounded) || now - airTime < 0.5f)) {
      // A wall stops forward input at once; backing away is still allowed.
      inputY = in.moveY < -dz ? in.moveY : 0;
      // So large that the smoothing below reaches its cap: 128 * 0.02 = 2.56 is cut to 1, and the
      // smoothed value takes the new input in the same step. Once the wall is gone the normal rate
      // is put back above.
      InputYLerpSpeed = 128;
    } else {
      inputY = std::abs(in.moveY) > dz ? in.moveY : 0;
    }
    // A positive pitch looks up, as the climbing and swimming formulas below show. Lying down and
    // looking up by more than 25 degrees stops the movement.
    if (prone && pitch > 25) {
      inputY = 0;
      if (!hitWall && !canRun) inputYSmoothed = 0;
      if (!canRun) inputX = inputXSmoothed = 0;
    }
    if (canRun)
      inputX = std::abs(in.moveX) > 0.4f ? (in.moveX > 0 ? 1.0f : -1.0f) : 0;
    else
      inputX = in.moveX;
    if (player.restarting) inputX = 0;
    // Closes a share of the gap each step, 0.24 for a rate of 12 and a step of 0.02 s. The cap of
    // 1 keeps a long step from overshooting.
    inputXSmoothed += (inputX - inputXSmoothed) * std::min(1.0f, dt * InputXLerpSpeed);
    inputYSmoothed += (inputY - inputYSmoothed) * std::min(1.0f, dt * InputYLerpSpeed);
  }

  // 3. Weapon lowering.
  bool hide = (belowWater && holdingBreath && lowerGunForSwim) || (climbing && lowerGunForClimb) ||
              (holdingObject && lowerGunForHold);
  if (hide) {
    // On the step the weapon goes down, a grenade or a pull in progress is dropped once. Repeating
    // it each step would keep wiping the weapon holder's state.
    if (!hideState) {
      if (PlayerWeapons* pw = player.PlayerWeaponsComponent) {
        pw->pullGrenadeState = pw->offhandThrowActive = pw->grenadeThrownState = false;
      }
      if (weapon) weapon->CancelWeaponPull(true);
      hideState = true;
    }
    hideWeapon = true;
  } else {
    hideState = hideWeapon = false;
  }

  const float y = t.position().y;
  // The first step without ground stores the time and the level. Rising further does not raise
  // fallStartLevel, so the top of a jump is not added to the fall.
  if (!grounded) {
    // 4. In the air.
    if (airTimeState) {
      airTime = now;
      airTimeState = false;
    }
    if (!falling) {
      falling = true;
      fallStartLevel = std::max(y, restHeight_);
    }
    fallingDistance = fallStartLevel - y;
  } else {
    // 5. Steps.
    float radius = cap.radius;
    stepDist = 1.6f * radius;
    vec3 dir = t.TransformDirection(vec3(in.moveX, 0, in.moveY));
    dir.y = 0;
    if (crouched) {
      // A crouching player climbs no steps. The time is put far enough back that the 0.3 s periods
      // tied to a step, for the camera and the ground check, count as over.
      lastStepTime = now - 0.4f;
    } else if (glm::length(dir) > 0.1f) {
      dir = glm::normalize(dir);
      float bottom = Bottom();
      vec3 foot(p1.x, bottom + 0.7f * radius, p1.z);
      eng::RaycastHit low;
      // A step is something solid at foot height with nothing at maxStepHeight above it and a face
      // steeper than 85 degrees, so ramps are left to the normal movement. Loose bodies do not
      // count.
      if (eng::Physics::Raycast(foot, dir, low, stepDist, mask, QTI::Ignore) && !low.rigidbody() &&
          now > lastStepTime + stepDelay) {
        vec3 knee(p1.x, bottom + maxStepHeight, p1.z);
        if (!eng::Physics::Raycast(knee, dir, stepDist, mask, QTI::Ignore) &&
            SlopeDegrees(low.normal) > 85) {
          eng::RaycastHit top;
          if (eng::Physics::Raycast(knee + dir * stepDist, -eng::math::kUp, top, maxStepHeight,
                                    mask, QTI::Ignore)) {
            // The ray falls from maxStepHeight, so what it did not travel is the height of the
            // step. With a limit of 0.5 and a distance of 0.2 the rise is 0.3; for a radius of 0.3
            // that is above the 0.27 needed, and the body is lifted by half of it, 0.15.
            float rise = maxStepHeight - top.distance;
            if (rise > 0.9f * radius) {
              vec3 to = t.position() + vec3(0, rise * 0.5f, 0);
              if (Finite(to)) {
                t.setPosition(to);
                body.MovePosition(to);
                lastStepTime = now;
                ++stepsClimbed;
              }
            }
          }
        }
      }
    }
    // For 0.3 s after a step the rig gets a different smoothing value, so the camera does not
    // follow the sudden lift like normal movement.
    if (CameraControl* rig = CameraControlComponent)
      rig->camSmoothSpeed = now - lastStepTime < 0.3f ? 0.12f : cameraSmoothSpeedAmt;
    airTimeState = true;

    // 6. Landing from a fall.
    if (falling) {
      // The ground cast reports ground while the body is still above it, so the level it will rest
      // at is used when that is lower.
      const float landY = std::min(y, restHeight_);
      fallingDistance = 0;
      landStartTime = now;
      // A drop of up to 2 gives no landing effects here; the end of a jump is handled in Update
      // whatever its height.
      if (fallStartLevel - landY > 2) {
        if (!inWater && !landState) {
          PlayAtCamera(landfx, 1);
          if (WeaponPivot* pivot = player.WeaponPivotComponent) pivot->PlayLandAnim();
          landState = true;
          ++landings;
        }
        CamTrigger("CamLand");
      }
      // The threshold decides whether there is damage, but the whole height is passed on. With a
      // threshold of 6, a fall of 7 counts as 7, not as 1.
      if (landY < fallStartLevel - fallDamageThreshold && !inWater)
        CalculateFallingDamage(fallStartLevel - landY);
      falling = false;
    }
  }

  // 7. Sprint, stamina and speed.
  Sprint(weapon, now, dt);

  // 8. Speed factors.
  zoomSpeedAmt = MoveTowards(zoomSpeedAmt, zoomSpeed ? zoomSpeedPercentage : 1, dt);
  // The factors change by at most dt a step, that is 1 per second, so slowing from 1 to 0.55 takes
  // 0.45 s instead of happening at once. The test of midPos keeps the crouching factor until the
  // stance stage below has raised the view height.
  crouchSpeedAmt = MoveTowards(
      crouchSpeedAmt, crouched || midPos < standingCamHeight ? crouchSpeedPercentage : 1, dt);
  proneSpeedAmt = MoveTowards(proneSpeedAmt,
                              prone && midPos < standingCamHeight ? proneSpeedPercentage : 1, dt);
  speedAmtY = MoveTowards(speedAmtY, inputY < 0 ? backwardSpeedPercentage : 1, dt);
  speedAmtX = MoveTowards(speedAmtX, inputX != 0 && inputY == 0 ? strafeSpeedPercentage : 1, dt);

  // 9. Stance height.
  if (eng::Time::timeSinceLevelLoad() > 0.5f) {
    // Scales the rate to the body: a height of 2 gives about 0.89, so the capsule shrinks at about
    // 3.6 per second and gets from 2 to 1.25 in about 0.2 s.
    float k = playerHeightMod / 2.24f + 1;
    bool third = CameraControlComponent && CameraControlComponent->thirdPersonActive;
    if (!prone && !crouched && Alive()) {
      midPos = standingCamHeight;
      cap.height = MoveTowards(cap.height, standingCapsuleheight, dt * 4 * k * (third ? 2 : 0.9f));
    } else if (crouched && Alive()) {
      midPos = crouchingCamHeight;
      cap.height = MoveTowards(cap.height, crouchingCapsuleHeight, dt * 4 * k);
    } else {
      // Also reached by a dead player, who sinks to the prone height. The capsule is set at once
      // here: 1.25 / 1.15 is about 1.09.
      midPos = proneCamHeight;
      cap.height = crouchingCapsuleHeight / 1.15f;
    }
  }

  // 10. Leaning.
  Lean(now);

  // 11. Swimming or climbing.
  vec3 v = body.velocity();
  if ((swimming || climbing) && !jumping) {
    // Without forward input the vertical velocity is held at zero, so he neither slides down a
    // ladder nor keeps drifting in the water.
    if (in.moveY <= 0.1f) {
      v.y = 0;
    } else if (climbing) {
      // The look decides the direction. With climbSpeed 4, looking level gives 0.2, up by 48
      // degrees 1.2 and down by 48 degrees -0.8.
      verticalSpeedAmt =
          std::clamp(0.25f * climbSpeed * (pitch / 48) + 0.2f, -climbSpeed, climbSpeed);
      v.y = verticalSpeedAmt;
    } else {
      verticalSpeedAmt = std::clamp(verticalSpeedAmt, -swimSpeed, swimSpeed);
      if (belowWater) {
        // With swimSpeed 4, looking up by 24 degrees gives 3 and down by 12 gives 0; looking
        // further down makes him dive. With the bottom close below him the dive is stopped.
        verticalSpeedAmt = swimSpeed * (pitch / 48) + 1;
        eng::RaycastHit below;
        if (pitch <= -15 && eng::Physics::CapsuleCast(p1, p2, capsuleCheckRadius, -eng::math::kUp,
                                                      below, capsuleCastHeight, mask, QTI::Ignore))
          verticalSpeedAmt = 0;
      } else {
        // At the surface just a steep look down starts a dive: -60 degrees with swimSpeed 4 gives
        // 1 - 1.25 * 4 = -4. Any shallower look keeps him at the surface.
        verticalSpeedAmt = pitch < -55 ? 1 - std::abs(pitch / 48) * swimSpeed : 0;
      }
      v.y = verticalSpeedAmt;
    }
    if (Finite(v)) body.setVelocity(v);
  }
  if (swimming) swimSeconds += dt;

  // 12. Drowning.
  if (!player.invulnerable) {
    if (holdingBreath) {
      // Two limits on one breath. For a duration of 15 s, drowning is set after 10 s, which just
      // makes him gasp on coming up; damage starts after 15 s and repeats each 1.75 s.
      if (now - diveStartTime > holdBreathDuration / 1.5f) drowning = true;
      if (now - diveStartTime > holdBreathDuration && now > drownStartTime) {
        player.ApplyDamage(drownDamage, nullptr, false);
        drownStartTime = now + 1.75f;
      }
    } else if (drowning) {
      PlayAtCamera(player.gasp, 0.75f);
      drowning = false;
    }
  }

  // 13. Ground.
  {
    eng::RaycastHit hit;
    float r = 0.9f * capsuleCheckRadius;
    vec3 from = t.position();
    // The sphere is narrower than the body, so walls at his side do not count as ground. For a
    // standing height of 2 it travels up to 1.08 down from the origin.
    if (eng::Physics::SphereCast(from, r, -eng::math::kUp, hit, 1.2f * capsuleCastHeight, mask,
                                 QTI::Ignore)) {
      grounded = true;
      // Where the body will rest: falls are measured to it, not to where the check first
      // reaches the ground.
      restHeight_ = hit.point.y + (from.y - Bottom());
      if (!inWater && !swimming) {
        groundTag = hit.gameObject()->tag;
        const std::string tag = climbing ? "Dirt" : groundTag;
        if (Footsteps* f = FootstepsComponent) {
          const std::string& clip = f->LandClip(tag);
          if (!clip.empty()) landfx = clip;
        } else {
          // No footstep player on the camera: the stock clip names.
          std::string s = Footsteps::Surface(tag);
          std::transform(s.begin(), s.end(), s.begin(),
                         [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
          landfx = "land_";
          landfx += s;
        }
      }
    } else if (climbing || swimming) {
      // Climbing and swimming count as ground, so neither one starts a fall.
      grounded = true;
    } else if (now > lastStepTime + 0.3f) {
      // For 0.3 s after a step was climbed the ground is not given up, because the lift can leave
      // the body briefly above it.
      grounded = false;
    }
  }

  // 14. Slope.
  {
    eng::RaycastHit hit;
    if (eng::Physics::Raycast(t.position(), -eng::math::kUp, hit, rayCastHeight, mask,
                              QTI::Ignore)) {
      // A slope over the limit counts as too steep just when the ground one check radius ahead is
      // not lower, so walking down it stays possible.
      if (SlopeDegrees(hit.normal) > static_cast<float>(slopeLimit) && !inWater) {
        vec3 md = moveDirection;
        md.y = 0;
        vec3 ahead = glm::length(md) > 1e-4f ? glm::normalize(md) * capsuleCheckRadius : vec3(0);
        eng::RaycastHit front;
        rayTooSteep = eng::Physics::Raycast(t.position() + ahead, -eng::math::kUp, front,
                                            rayCastHeight, mask, QTI::Ignore) &&
                      front.point.y >= hit.point.y;
      } else {
        rayTooSteep = false;
      }
      groundTag = hit.gameObject()->tag;
      onTerrain = false;  // the engine has no terrain: every ground is a tagged collider
      if (Footsteps* f = FootstepsComponent) {
        f->materialType = groundTag;
        f->onTerrain = false;
      }
    }
  }

  // 15.
  limitStrafeSpeed = std::abs(inputX) > 0.5f && std::abs(inputY) > 0.5f ? diagonalStrafeAmt : 1;

  // 16. Movement force.
  if ((grounded || climbing || swimming || now - airTime < 0.45f) && Alive() &&
      !player.restarting) {
    // The wanted velocity; steering goes on for 0.45 s after the ground is lost. Full input both
    // ways has length 1.41, and with a diagonal limit of 0.7071 it comes back to 1, so walking at
    // 4 stays at 4 and does not become 5.66.
    moveDirection =
        t.TransformDirection(vec3(inputXSmoothed, 0, inputYSmoothed) * limitStrafeSpeed) *
        (speed * speedAmtX * speedAmtY * crouchSpeedAmt * proneSpeedAmt * zoomSpeedAmt);
    // The contact and the ray must both find the slope too steep before the push is withheld;
    // either one alone can be misled by an edge.
    if (!(capsuleTooSteep && rayTooSteep) || climbing || swimming) {
      vec3 cur = body.velocity();
      float lim = static_cast<float>(maxVelocityChange);
      // Just the difference to the present velocity is applied, so he settles at the wanted speed.
      // With a limit of 5, going from 0 to 9 on one axis takes a step of 5 and one of 4. The
      // vertical part is cleared to leave falls and jumps to gravity.
      velocityChange = moveDirection - cur;
      velocityChange.x = std::clamp(velocityChange.x, -lim, lim);
      velocityChange.z = std::clamp(velocityChange.z, -lim, lim);
      velocityChange.y = 0;
      if (climbing) {
        if (in.moveY > 0.1f) {
          // On a ladder, forward follows the look; without it, jump climbs and crouch descends at
          // three quarters of climbSpeed, 3 for a speed of 4.
          velocityChange.y = verticalSpeedAmt;
        } else if (in.jumpHold) {
          inputY = 1;
          velocityChange.y = 0.75f * climbSpeed;
        } else if (in.crouchHold) {
          inputY = -1;
          velocityChange.y = -0.75f * climbSpeed;
        }
      }
      if (Finite(velocityChange)) body.AddForce(velocityChange, eng::ForceMode::VelocityChange);
    }
  } else if (!Alive() || player.restarting) {
    // A dead or restarting player gets no movement force and loses control of the view.
    MouseLookComponent->SetEnabled(false);
  }

  // 17. Gravity.
  if (climbing) {
    body.useGravity = false;
  } else if (swimming) {
    // After the first 0.2 s in the water the keys move swimVerticalSpeed by at most 4 per second,
    // so reaching 3 from rest takes 0.75 s. With no key held under water he sinks slowly. Stage 11
    // sets the vertical velocity anew each step unless he is jumping, so this push does not pile
    // up.
    if (now - swimStartTime > 0.2f) {
      if (belowWater && in.jumpHold) {
        swimVerticalSpeed = MoveTowards(swimVerticalSpeed, 3, 4 * dt);
        if (holdingBreath) canWaterJump = false;
      } else if (in.crouchHold) {
        swimVerticalSpeed = MoveTowards(swimVerticalSpeed, -3, 4 * dt);
      } else if (belowWater) {
        swimVerticalSpeed = MoveTowards(swimVerticalSpeed, -0.2f, 4 * dt);
      } else {
        swimVerticalSpeed = 0;
      }
      // At the surface the jump key has to be released once before it can launch him out of the
      // water.
      if (!belowWater && !in.jumpHold) canWaterJump = true;
      if (std::isfinite(swimVerticalSpeed))
        body.AddForce(vec3(0, swimVerticalSpeed, 0), eng::ForceMode::VelocityChange);
    } else if (now - landStartTime < 0.3f &&
               !eng::Physics::Raycast(t.position(), -eng::math::kUp, capsuleCastHeight + 0.2f, mask,
                                      QTI::Ignore)) {
      body.AddForce(vec3(0, swimVerticalSpeed, 0), eng::ForceMode::VelocityChange);
    }
    body.useGravity = false;
  } else {
    // A body built without gravity (a test rig, a cutscene) keeps floating.
    if (bodyGravity_ && !((crouched || prone) && grounded)) {
      // Mass times gravity as a force is one more gravity on top of the engine's own, so falls are
      // twice as fast: about 19.6 instead of 9.81 per second squared. Left out for a crouching or
      // lying player on the ground.
      vec3 extra = eng::Physics::gravity() * body.mass;
      if (Finite(extra)) body.AddForce(extra, eng::ForceMode::Force);
    }
    body.useGravity = bodyGravity_;
  }

  // 18. Vertical limit.
  vec3 after = body.velocity();
  // Limits the rise alone; a fall speed is not cut.
  if (after.y > verticalSpeedLimit) {
    after.y = std::clamp(after.y, -500.0f, verticalSpeedLimit);
    body.setVelocity(after);
  }
}

// A multiplier of zero turns fall damage off. A fall of 7 with a multiplier of 2 costs 14. The
// total in fallDamageDealt is counted even when no player is linked.
void FPSRigidBodyWalker::CalculateFallingDamage(float fallDistance) {
  if (fallDamageMultiplier <= 0 || !std::isfinite(fallDistance)) return;
  float damage = fallDistance * fallDamageMultiplier;
  fallDamageDealt += damage;
  if (FPSPlayer* player = FPSPlayerComponent) player->ApplyDamage(damage, nullptr, false);
}

bool FPSRigidBodyWalker::OwnContact(const eng::ContactPoint& p) const {
  // Parts riding on the body (the lean collider) report their contacts here too.
  return !p.thisCollider || p.thisCollider == capsule.get();
}

void FPSRigidBodyWalker::OnCollisionEnter(const eng::Collision& c) {
  if (!capsule || parentState || !OnPlatform(c.gameObject())) return;
  float limit = Bottom() + capsuleCheckRadius;
  for (const eng::ContactPoint& p : c.contacts) {
    // Just a contact low on the capsule whose surface leans less than 70 degrees (normal y of
    // about 0.34 or more) counts as standing on the platform. Brushing its side does not attach
    // him.
    if (!OwnContact(p) || p.point.y >= limit || p.normal.y < std::cos(glm::radians(70.0f)))
      continue;
    eng::Transform* platform = c.transform();
    transform().SetParent(platform, true);
    // The camera is not moved by the body's parent change, so it has to ride along on its own; its
    // scale is reset in case the platform is scaled.
    if (MouseLookComponent) {
      eng::Transform& cam = MouseLookComponent->transform();
      cam.SetParent(platform, true);
      cam.setLocalScale(vec3(1));
    }
    playerParented = parentState = rodePlatform = true;
    return;
  }
}

void FPSRigidBodyWalker::OnCollisionStay(const eng::Collision& c) {
  if (!capsule) return;
  float bottom = Bottom();
  float limit = bottom + capsuleCheckRadius;
  // The body's lowest contact, well down its bottom sphere, marks a slope under him; a
  // wall only ever touches the sphere's side. (No contact lies below the bottom itself.)
  float slopeBand = bottom + capsule->radius - 0.2f;
  // slopeBand tells a slope from a wall. For a radius of 0.5 it lies 0.3 above the bottom: a slope
  // of 45 degrees touches the sphere at about 0.15, a wall at 0.5.
  for (const eng::ContactPoint& p : c.contacts) {
    if (!OwnContact(p) || p.point.y >= limit) continue;
    lowpos = std::min(lowpos, p.point.y);
    capsuleTooSteep =
        SlopeDegrees(p.normal) > static_cast<float>(slopeLimit) && !inWater && lowpos < slopeBand;
  }
}

void FPSRigidBodyWalker::OnCollisionExit(const eng::Collision& c) {
  if (playerParented && OnPlatform(c.gameObject())) {
    // Goes back under mainObj, or to no parent when that is missing or is the player's own object,
    // which cannot be its own parent.
    eng::GameObject* root = mainObj;
    transform().SetParent(root && root != gameObject() ? &root->transform() : nullptr, true);
    if (MouseLookComponent) {
      eng::Transform& cam = MouseLookComponent->transform();
      cam.SetParent(nullptr, true);
      cam.setLocalScale(vec3(1));
    }
    playerParented = false;
  }
  parentState = inWater = capsuleTooSteep = false;
  // The origin lies above the contacts at his feet, so the next contacts set a new lowest point
  // instead of keeping one from the ground he left.
  lowpos = transform().position().y;
}

}  // namespace game
