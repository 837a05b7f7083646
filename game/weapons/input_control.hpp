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
  bool selectWeap0Press = false;
  bool selectWeap1Press = false;
  bool selectWeap2Press = false;
  bool selectWeap3Press = false;
  bool selectWeap4Press = false;
  bool selectWeap5Press = false;
  bool selectWeap6Press = false;
  bool selectWeap7Press = false;
  bool selectWeap8Press = false;
  bool selectWeap9Press = false;
  float mouseWheel = 0;
  bool xboxDpadLeftHold = false;
  bool xboxDpadRightHold = false;
  bool xboxDpadUpHold = false;
  bool xboxDpadDownHold = false;
  bool xboxDpadLeftPress = false;
  bool xboxDpadRightPress = false;
  bool xboxDpadUpPress = false;
  bool xboxDpadDownPress = false;
  bool xbdpLstate = false;
  bool xbdpRstate = false;
  bool xbdpUstate = false;
  bool xbdpDstate = false;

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
