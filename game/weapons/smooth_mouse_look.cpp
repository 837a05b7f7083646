/*
 * Aims the camera from the player's input record, adds recoil, and pulls the view towards an enemy
 * when target assist is on. Update sums look input into rotationX and rotationY, keeps recoil
 * apart from them, and builds the view as originalRotation times yaw times pitch. TargetAssist
 * then either declines, leaving Update to smooth towards that view, or turns the camera itself and
 * rewrites the same angles and base to match. A change to how one of them composes the view must
 * therefore be made in the other.
 */
#include "game/weapons/smooth_mouse_look.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/input_control.hpp"

namespace game {

namespace {
constexpr float kInfinity = std::numeric_limits<float>::infinity();
float Finite(float v) {
  return std::isfinite(v) ? v : 0.0f;
}
}  // namespace

void SmoothMouseLook::Reflect(eng::Reflector<SmoothMouseLook>& r) {
  r.Field("playerObj", &SmoothMouseLook::playerObj)
      .Field("sensitivity", &SmoothMouseLook::sensitivity)
      .Field("minimumX", &SmoothMouseLook::minimumX)
      .Field("maximumX", &SmoothMouseLook::maximumX)
      .Field("minimumY", &SmoothMouseLook::minimumY)
      .Field("maximumY", &SmoothMouseLook::maximumY)
      .Field("smoothSpeed", &SmoothMouseLook::smoothSpeed)
      .Field("originalRotation", &SmoothMouseLook::originalRotation)
      .Field("invertVerticalLook", &SmoothMouseLook::invertVerticalLook)
      .Field("npcRegistry", &SmoothMouseLook::npcRegistry)
      .Field("lookAtTransform", &SmoothMouseLook::lookAtTransform)
      .Field("rangeTargetAssist", &SmoothMouseLook::rangeTargetAssist)
      .Method("SetTouchSmoothing", &SmoothMouseLook::SetTouchSmoothing)
      // After the input record, before the walker turns the body with the camera.
      .Order(-10);
}

// fmod keeps the sign, so 725 becomes 5 and -370 becomes -10 before the limits apply.
float SmoothMouseLook::ClampAngle(float angle, float min, float max) {
  return eng::math::Clamp(std::fmod(angle, 360.0f), min, max);
}

float SmoothMouseLook::SensitivityFor(float touchSmooths) {
  float stored = std::clamp(touchSmooths, 0.0f, 3.0f);
  return std::max(kMinimumSensitivity, stored / kDefaultTouchSmooths * kDefaultSensitivity);
}

void SmoothMouseLook::SetTouchSmoothing(float Sensitivity) {
  if (!std::isfinite(Sensitivity)) return;
  sensitivity = SensitivityFor(Sensitivity);
}

void SmoothMouseLook::Start() {
  if (!playerObj) {
    if (CameraControl* rig = CameraControl::Main()) playerObj = rig->playerObj;
  }
  if (playerObj) {
    if (!InputComponent) InputComponent = playerObj->GetComponent<InputControl>();
    if (!FPSPlayerComponent) FPSPlayerComponent = playerObj->GetComponent<FPSPlayer>();
  }
  // Physics must not tip the camera over.
  if (auto* body = GetComponent<eng::Rigidbody>()) body->freezeRotation = true;
  myTransform = &transform();
  // The stored setting from the first frame on, the same way the slider applies it.
  sensitivity = SensitivityFor(GameConfiguration::GetTouchSmooths());
  sensitivityAmt = sensitivity;
  eng::Cursor::setVisible(false);
}

void SmoothMouseLook::Update() {
  float ts = eng::Time::timeScale();
  float sdt = eng::Time::smoothDeltaTime();
  // Written as negations so that NaN counts as paused too. The early return also protects the
  // division by ts further down.
  if (!(ts > 0) || !(sdt > 0)) {
    eng::Cursor::setLockState(eng::CursorLockMode::None);
    eng::Cursor::setVisible(true);
    return;
  }
  eng::Cursor::setLockState(eng::CursorLockMode::Locked);
  eng::Cursor::setVisible(false);
  myTransform = &transform();  // a copy made by Instantiate must not aim the original

  InputControl* in = InputComponent;
  float lx = in ? Finite(in->lookX) : 0, ly = in ? Finite(in->lookY) : 0;
  float previousX = rotationX;
  if (!dzAiming) {
    rotationX += lx * sensitivityAmt * ts;
    rotationY += (invertVerticalLook ? -1.0f : 1.0f) * ly * sensitivityAmt * ts;
  }
  // Recoil past the limits becomes part of the aim instead of pushing the view over.
  if (recoilY > maximumY - ly * sensitivityAmt * ts) {
    rotationY += recoilY;
    recoilY = 0;
  }
  if (recoilX > maximumX - lx * sensitivityAmt * ts) {
    rotationX += recoilX;
    recoilX = 0;
  }
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  // The limits shift by the recoil so that the sum stays in range: with maximumY 80 and recoilY 5,
  // rotationY stops at 75.
  rotationY = ClampAngle(rotationY, minimumY - recoilY, maximumY - recoilY);
  inputY = rotationY + recoilY;
  xQuaternion = eng::math::AngleAxis(rotationX + recoilX, eng::math::kUp);
  yQuaternion = eng::math::AngleAxis(rotationY + recoilY, -eng::math::kRight);
  // Takes the shortest turn, so a wrap in ClampAngle from 359 to 1 reads as 2 degrees, not -358.
  horizontalDelta = eng::math::DeltaAngle(previousX, rotationX);
  if (thirdPerson) return;

  if (!TargetAssist(lx)) {
    // Scaled to a 60-frames-a-second frame: at time scale 1 a smoothSpeed of 0.3 gives 0.3 at 60
    // frames a second and 0.6 at 30. Resetting the distance below lets the next assist start its
    // search afresh.
    smoothFactor = smoothSpeed * sdt * 60 / ts;
    closestDistanceToEnemy = kInfinity;
    isAutoAiming = false;
  }

  // After a successful assist this target equals the rotation just written, so the blend changes
  // nothing. Within 0.1 seconds of playerMovedTime the view snaps to the target instead of easing.
  eng::quat target = originalRotation * xQuaternion * yQuaternion;
  eng::quat rot = eng::Time::time() > playerMovedTime + 0.1f
                      ? eng::math::Slerp(myTransform->rotation(), target, smoothFactor)
                      : target;
  eng::vec3 e = eng::math::EulerAngles(rot);
  myTransform->setRotation(eng::math::Euler(e.x, e.y, 0));
}

// hit is written only on success and otherwise still holds an earlier ray's result, so callers
// must check the return value.
bool SmoothMouseLook::AssistRay(eng::vec3 origin, eng::vec3 direction) {
  // A pickup zone is no cover, and the camera starts inside the player's own capsule.
  int n = eng::Physics::RaycastNonAlloc(origin, direction, hits_, rangeTargetAssist,
                                        eng::Physics::kDefaultRaycastLayers,
                                        eng::QueryTriggerInteraction::Ignore);
  eng::Transform* body = playerObj ? &playerObj->transform() : nullptr;
  for (int i = 0; i < n; ++i) {
    eng::Transform* t = hits_[static_cast<size_t>(i)].transform();
    if (!t || (body && t->IsChildOf(body)) || t->IsChildOf(myTransform)) continue;
    hit = hits_[static_cast<size_t>(i)];
    return true;
  }
  return false;
}

bool SmoothMouseLook::TargetAssist(float lookX) {
  // Assist yields to deliberate turning: with sensitivityAmt at 4, a lookX of 0.4 gives 1.6 and
  // keeps it, while 0.5 gives 2 and drops the target. The negated test makes NaN drop it too.
  if (GameConfiguration::GetTargetAssist() != 1 || !(std::abs(lookX * sensitivityAmt) < 2)) {
    closestEnemy.reset();
    return false;
  }
  // A scene that leaves the registry unset gets the level's own, even one loaded later.
  if (!npcRegistry) npcRegistry = NPCRegistry::Find();
  NPCRegistry* registry = npcRegistry;
  if (!registry || !lookAtTransform) {
    closestEnemy.reset();
    return false;
  }

  eng::vec3 camPos = myTransform->position();
  eng::vec3 forward = myTransform->forward();
  for (const eng::Ref<AI>& ref : registry->Npcs) {
    AI* npc = ref.get();
    if (!npc) continue;
    eng::vec3 npcPos = npc->transform().position();
    eng::vec3 direction = npcPos - camPos + eng::vec3(0, 1.3f, 0);
    float angle = eng::math::Angle(forward, direction);
    if (!AssistRay(camPos, direction) || npc->factionNum != 2) continue;
    eng::GameObject* struck = hit.gameObject();
    bool flesh = struck && struck->CompareTag("Flesh");
    if (flesh) {
      eng::vec3 d = npcPos - camPos;
      float distance2 = glm::dot(d, d);
      // A nearer enemy outside the cone still raises the bar for those behind it.
      if (distance2 < closestDistanceToEnemy) {
        // A squared distance, kept across frames while the assist holds, so another enemy takes
        // over only by coming nearer than the nearest recorded so far.
        closestDistanceToEnemy = distance2;
        if (angle <= 20 && closestEnemy.get() != npc) closestEnemy = eng::Ref<AI>(npc);
      }
    }
    if (closestEnemy.get() == npc) canSeeEnemy = flesh;
  }
  // isEnemyDead is consumed once read. Dropping the target returns false, which makes Update reset
  // the distance, so a new enemy can be chosen next frame.
  if (registry->isEnemyDead || !canSeeEnemy) closestEnemy.reset();
  registry->isEnemyDead = false;

  AI* target = closestEnemy.get();
  if (!target) return false;

  eng::vec3 marker = target->transform().position() + eng::vec3(0, 1.2f, 0);
  lookAtTransform->transform().setPosition(marker);
  float dt = eng::Time::deltaTime();
  eng::quat before = myTransform->rotation();
  // The last argument is the share of the remaining angle turned this frame: dt 0.015 gives 0.1,
  // dt 0.03 gives 0.2.
  eng::quat pulled =
      eng::math::Slerp(before, eng::math::LookRotation(marker - camPos), dt / 6 * 40);

  // Rebase on the pulled view: level yaw in the base, pitch from level, so the limits hold
  // and the next frame's target is exactly where the pull left the camera.
  eng::vec3 e = eng::math::EulerAngles(pulled);
  // Euler x grows downwards and may come as 350, which DeltaAngle makes -10 and the sign flip 10
  // degrees up.
  float pitchUp = -eng::math::DeltaAngle(0, e.x);
  originalRotation = eng::math::Euler(0, e.y, 0);
  // Cancels recoilX so that yaw sums to 0, as the base now holds all of it. Pitch allows for
  // recoil likewise: 10 up with recoilY 3 stores 7.
  rotationX = -recoilX;
  rotationY = ClampAngle(pitchUp - recoilY, minimumY - recoilY, maximumY - recoilY);
  inputY = rotationY + recoilY;
  xQuaternion = eng::math::AngleAxis(rotationX + recoilX, eng::math::kUp);
  yQuaternion = eng::math::AngleAxis(rotationY + recoilY, -eng::math::kRight);
  horizontalDelta = eng::math::DeltaAngle(eng::math::EulerAngles(before).y, e.y);
  myTransform->setRotation(originalRotation * xQuaternion * yQuaternion);

  isAutoAiming = true;
  smoothFactor = dt / 6 * 20;
  return true;
}

}  // namespace game
