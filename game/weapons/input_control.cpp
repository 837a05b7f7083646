#include "game/weapons/input_control.hpp"

#include <algorithm>
#include <cmath>
#include <string>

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

namespace {

// A device or script sending NaN or infinity must not leak into the camera or the walker.
float Axis(const char* name, bool raw) {
  float v = raw ? eng::Input::GetAxisRaw(name) : eng::Input::GetAxis(name);
  return std::isfinite(v) ? v : 0.0f;
}

// Esc, P, Start and the phone's back key pause a running match and resume a paused one;
// the frozen start, a finished match and its panels ignore them.
void TogglePause() {
  GameStat* g = GameStat::instance;
  if (!g || g->isGameComplete || g->isGameOver) return;
  const std::string state = GameStat::MatchState();
  if (state == "paused")
    g->ResumeFun();
  else if (state == "playing" && eng::Time::timeScale() > 0)
    g->PauseFun();
}

}  // namespace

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

    moveInput = ApplyDeadzone({Axis("Joystick Move X", false), Axis("Joystick Move Y", false)});
    // Shape, then dead zone, then the frame-time scale: the other way round the dead zone
    // would eat more of a slow frame's smaller value, and the view turn slower at 60 frames
    // a second than at 30.
    float lx = Axis("Joystick Look X", false), ly = Axis("Joystick Look Y", false);
    lookInput =
        ApplyDeadzone({lx * std::abs(lx), ly * std::abs(ly)}) * (eng::Time::smoothDeltaTime() * 60);
    moveX = std::clamp(moveXButton + moveInput.x, -1.0f, 1.0f);
    moveY = std::clamp(moveYButton + moveInput.y, -1.0f, 1.0f);
    lookX = Axis("Mouse X", true) + lookInput.x;
    lookY = Axis("Mouse Y", true) + lookInput.y;

    fireHold = Axis("Xbox R Trigger", true) > 0.1f || Input::GetButton("Fire");
    zoomHold = Axis("Xbox L Trigger", true) > 0.1f || Input::GetButton("Zoom");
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
    // Only a fresh press: a frozen record would toggle the pause every frame.
    if (pausePress) TogglePause();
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
