// The first-person look camera: look deltas and recoil into yaw and pitch, eased.
// Target assist reads its fields here; the pull towards an enemy is still to come.
#pragma once

#include <limits>

#include "engine/core/component.hpp"

namespace game {

class InputControl;
class FPSPlayer;
class NPCRegistry;
class AI;

class SmoothMouseLook : public eng::Behaviour {
  SL_COMPONENT(SmoothMouseLook)
 public:
  eng::Ref<InputControl> InputComponent;
  eng::Ref<eng::GameObject> playerObj;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  float sensitivity = 4;
  float sensitivityAmt = 4;
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -85;
  float maximumY = 85;
  float rotationX = 0;
  float rotationY = 0;
  eng::quat xQuaternion{1, 0, 0, 0};
  eng::quat yQuaternion{1, 0, 0, 0};
  float inputY = 0;
  float horizontalDelta = 0;
  float smoothSpeed = 0.35f;
  float playerMovedTime = -16;
  eng::quat originalRotation{1, 0, 0, 0};
  float recoilX = 0;
  float recoilY = 0;
  bool dzAiming = false;
  bool invertVerticalLook = false;
  bool thirdPerson = false;
  eng::Ref<NPCRegistry> npcRegistry;
  float closestDistanceToEnemy = std::numeric_limits<float>::infinity();
  eng::Ref<eng::GameObject> lookAtTransform;
  eng::Ref<AI> closestEnemy;
  float smoothFactor = 0;
  bool canSeeEnemy = false;
  float rangeTargetAssist = 50;
  bool isAutoAiming = false;

  void SetTouchSmoothing(float Sensitivity) { sensitivity = Sensitivity * 3; }
  // Remainder of angle / 360 (sign of angle), clamped to [min, max].
  static float ClampAngle(float angle, float min, float max);

  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<SmoothMouseLook>& r);
};

}  // namespace game
