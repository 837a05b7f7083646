#include "game/weapons/input_control.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/fps_player.hpp"
#include "game/match/game_stat.hpp"
#include "game/player/trigger_controller.hpp"

namespace game {

void InputControl::Reflect(eng::Reflector<InputControl>& r) {
  r.Field("deadzone", &InputControl::deadzone)
      .Field("restingSize", &InputControl::restingSize)
      .Field("maxSize", &InputControl::maxSize)
      .Field("speed", &InputControl::speed)
      .Method("SetValueInjectHold", &InputControl::SetValueInjectHold)
      // Sampled before every reader of the record.
      .Order(-20);
}

void InputControl::Start() {
  if (!FPSPlayerComponent) FPSPlayerComponent = GetComponent<FPSPlayer>();
}

float InputControl::AccelerateInput(float input) const {
  return input * 0.125f * (std::abs(input) * 8) * eng::Time::smoothDeltaTime() * 60;
}

eng::vec2 InputControl::ApplyDeadzone(eng::vec2 v) const {
  float len = glm::length(v);
  if (len < deadzone) return eng::vec2(0);
  return (v / len) * ((len - deadzone) / (1 - deadzone));
}

void InputControl::SetValueInjectHold(bool state) {
  CustomCharacterController* ccc = CustomCharacterController::instance;
  if (!ccc || ccc->totalMedicKitsAvailable < 1) return;
  injectHold = state;
  if (FPSPlayer* p = FPSPlayerComponent) p->crosshairDisableOnly();
}

void InputControl::Update() {
  using eng::Input;
  FPSPlayer* player = FPSPlayerComponent;
  if (!player || player->restarting) {
    fireHold = false;
  } else {
    leftHold = Input::GetButton("Left");
    rightHold = Input::GetButton("Right");
    forwardHold = Input::GetButton("Forward");
    backHold = Input::GetButton("Back");
    moveXButton = (leftHold == rightHold) ? 0.0f : (leftHold ? -1.0f : 1.0f);
    moveYButton = (forwardHold == backHold) ? 0.0f : (forwardHold ? 1.0f : -1.0f);

    moveInput =
        ApplyDeadzone({Input::GetAxis("Joystick Move X"), Input::GetAxis("Joystick Move Y")});
    lookInput = ApplyDeadzone({AccelerateInput(Input::GetAxis("Joystick Look X")),
                               AccelerateInput(Input::GetAxis("Joystick Look Y"))});
    moveX = std::clamp(moveXButton + moveInput.x, -1.0f, 1.0f);
    moveY = std::clamp(moveYButton + moveInput.y, -1.0f, 1.0f);
    lookX = Input::GetAxisRaw("Mouse X") + lookInput.x;
    lookY = Input::GetAxisRaw("Mouse Y") + lookInput.y;

    fireHold = Input::GetAxisRaw("Xbox R Trigger") > 0.1f || Input::GetButton("Fire");
    zoomHold = Input::GetAxisRaw("Xbox L Trigger") > 0.1f || Input::GetButton("Zoom");
    firePress = Input::GetButtonDown("Fire");
    zoomPress = Input::GetButtonDown("Zoom");
    reloadPress = Input::GetButtonDown("Reload");
    fireModePress = Input::GetButtonDown("Fire Mode");
    jumpHold = Input::GetButton("Jump");
    jumpPress = Input::GetButtonDown("Jump");
    crouchHold = Input::GetButton("Crouch");
    proneHold = Input::GetButton("Prone");
    leanLeftHold = Input::GetButton("Lean Left");
    leanRightHold = Input::GetButton("Lean Right");
    grenadeHold = Input::GetButton("Throw Grenade");
    pausePress = Input::GetButtonDown("Pause");
  }

  // Sprint rule: a stick pushed almost fully sprints and hides the crosshair and scope.
  float len2 = moveInput.x * moveInput.x + moveInput.y * moveInput.y;
  if (len2 > 0.7f) {
    sprintHold = true;
    if (GameStat::instance && GameStat::instance->zoomImage &&
        GameStat::instance->zoomImage->activeInHierarchy())
      GameStat::instance->zoomImage->SetActive(false);
    if (player) player->crosshairEnabled = false;
  } else {
    sprintHold = false;
    if (player) player->crosshairEnabled = true;
  }
}

}  // namespace game
