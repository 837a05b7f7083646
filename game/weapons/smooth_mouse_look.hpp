// The first-person look camera: look deltas and recoil into yaw and pitch, eased, and the
// target assist that pulls the view onto the nearest visible enemy in front.
#pragma once

#include <limits>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/physics/collision.hpp"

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
  eng::Transform* myTransform = nullptr;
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
  eng::RaycastHit hit;
  bool canSeeEnemy = false;
  float rangeTargetAssist = 50;
  bool isAutoAiming = false;

  // The stored look setting ("touchsmooths", slider value × 3, default 0.6) as the
  // camera's sensitivity: proportional, so the default gives 4 and the top (3) five times
  // that, with a floor so the slider's bottom still turns.
  static constexpr float kDefaultTouchSmooths = 0.6f;
  static constexpr float kDefaultSensitivity = 4;
  static constexpr float kMinimumSensitivity = 0.4f;
  static float SensitivityFor(float touchSmooths);
  // Takes the stored value, as the pause panel's slider saves it; not a number changes nothing.
  void SetTouchSmoothing(float Sensitivity);
  // Remainder of angle / 360 (sign of angle), clamped to [min, max].
  static float ClampAngle(float angle, float min, float max);

  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<SmoothMouseLook>& r);

 private:
  // True with a target: the view was pulled towards it this frame.
  bool TargetAssist(float lookX);
  // The first hit that is neither a trigger nor the player's own body.
  bool AssistRay(eng::vec3 origin, eng::vec3 direction);
  std::vector<eng::RaycastHit> hits_;
};

}  // namespace game
