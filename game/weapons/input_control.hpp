// The player's input record: the touch controls turned into plain fields once a frame.
// Every player-side script reads these fields instead of asking the input service.
#pragma once

#include "engine/core/component.hpp"

namespace game {

class FPSPlayer;

class InputControl : public eng::Behaviour {
  SL_COMPONENT(InputControl)
 public:
  eng::Ref<FPSPlayer> FPSPlayerComponent;

  bool fireHold = false;
  bool firePress = false;
  bool reloadPress = false;
  bool fireModePress = false;
  bool jumpHold = false;
  bool jumpPress = false;
  bool crouchHold = false;
  bool proneHold = false;
  bool sprintHold = false;
  bool zoomHold = false;
  bool zoomPress = false;
  bool leanLeftHold = false;
  bool leanRightHold = false;
  bool grenadeHold = false;
  bool pausePress = false;
  bool leftHold = false;
  bool rightHold = false;
  bool forwardHold = false;
  bool backHold = false;
  float moveXButton = 0;
  float moveYButton = 0;
  float deadzone = 0.2f;
  eng::vec2 moveInput{0};
  eng::vec2 lookInput{0};
  float moveX = 0;
  float moveY = 0;
  float lookX = 0;
  float lookY = 0;
  bool injectHold = false;
  float restingSize = 0;
  float maxSize = 0;
  float speed = 0;

  // Never raised on this platform; consumers treat them as inactive.
  bool useHold = false;
  bool usePress = false;
  bool usePressUp = false;
  bool toggleCameraHold = false;
  bool toggleCameraDown = false;
  bool deadzonePress = false;
  bool meleePress = false;
  bool flashlightPress = false;
  bool holsterPress = false;
  bool dropPress = false;
  bool bulletTimePress = false;
  bool moveHold = false;
  bool movePress = false;
  bool throwHold = false;
  bool helpPress = false;
  bool menuPress = false;
  bool selectNextPress = false;
  bool selectPrevPress = false;
  bool selectGrenPress = false;
  bool xboxDpadUpPress = false;
  float mouseWheel = 0;

  // Asks for a medical-kit injection when the trigger controller still has a kit.
  void SetValueInjectHold(bool state);
  // input × |input|, scaled to a 60-frames-per-second frame.
  float AccelerateInput(float input) const;
  // The radial dead zone of both sticks.
  eng::vec2 ApplyDeadzone(eng::vec2 v) const;

  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<InputControl>& r);
};

}  // namespace game
