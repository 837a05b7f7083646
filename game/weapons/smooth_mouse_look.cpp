#include "game/weapons/smooth_mouse_look.hpp"

#include <cmath>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/weapons/input_control.hpp"

namespace game {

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

float SmoothMouseLook::ClampAngle(float angle, float min, float max) {
  return eng::math::Clamp(std::fmod(angle, 360.0f), min, max);
}

void SmoothMouseLook::Start() {
  if (!playerObj) {
    if (CameraControl* rig = CameraControl::Main()) playerObj = rig->playerObj;
  }
  if (playerObj) {
    if (!InputComponent) InputComponent = playerObj->GetComponent<InputControl>();
    if (!FPSPlayerComponent) FPSPlayerComponent = playerObj->GetComponent<FPSPlayer>();
  }
  sensitivityAmt = sensitivity;
  eng::Cursor::setVisible(false);
}

void SmoothMouseLook::Update() {
  float ts = eng::Time::timeScale();
  float sdt = eng::Time::smoothDeltaTime();
  if (!(ts > 0) || !(sdt > 0)) {
    eng::Cursor::setLockState(eng::CursorLockMode::None);
    eng::Cursor::setVisible(true);
    return;
  }
  eng::Cursor::setLockState(eng::CursorLockMode::Locked);
  eng::Cursor::setVisible(false);

  InputControl* in = InputComponent;
  float lx = in ? in->lookX : 0, ly = in ? in->lookY : 0;
  float previousX = rotationX;
  if (!dzAiming) {
    rotationX += lx * sensitivityAmt * ts;
    rotationY += (invertVerticalLook ? -1.0f : 1.0f) * ly * sensitivityAmt * ts;
  }
  if (recoilY > maximumY - ly * sensitivityAmt * ts) {
    rotationY += recoilY;
    recoilY = 0;
  }
  if (recoilX > maximumX - lx * sensitivityAmt * ts) {
    rotationX += recoilX;
    recoilX = 0;
  }
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  rotationY = ClampAngle(rotationY, minimumY - recoilY, maximumY - recoilY);
  inputY = rotationY + recoilY;
  xQuaternion = eng::math::AngleAxis(rotationX + recoilX, eng::math::kUp);
  yQuaternion = eng::math::AngleAxis(rotationY + recoilY, -eng::math::kRight);
  horizontalDelta = eng::math::DeltaAngle(previousX, rotationX);
  if (thirdPerson) return;

  // Target assist is still to come; every frame uses the normal easing.
  smoothFactor = smoothSpeed * sdt * 60 / ts;
  closestDistanceToEnemy = std::numeric_limits<float>::infinity();
  isAutoAiming = false;

  eng::quat target = originalRotation * xQuaternion * yQuaternion;
  eng::quat rot = eng::Time::time() > playerMovedTime + 0.1f
                      ? eng::math::Slerp(transform().rotation(), target, smoothFactor)
                      : target;
  eng::vec3 e = eng::math::EulerAngles(rot);
  transform().setRotation(eng::math::Euler(e.x, e.y, 0));
}

}  // namespace game
