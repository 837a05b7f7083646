// The mission's small per-scene services: the HUD counter (EnemyCounter), the soldiers'
// name tags (CustomAIController), the simple level flow's interface (UIController) and
// the player's start placement (LevelSettings).
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Text;
class Image;
}  // namespace eng::ui

namespace eng {
class Animator;
}

namespace game {

class WeaponBehavior;

class EnemyCounter : public eng::Behaviour {
  SL_COMPONENT(EnemyCounter)
 public:
  static inline eng::Ref<EnemyCounter> instance;

  eng::Ref<WeaponBehavior> pdrPickup_Weapon;
  eng::Ref<WeaponBehavior> gernadeWeaaponBehaviour;
  eng::Ref<eng::ui::Text> gernadeLeftText;
  std::vector<int> LevelEnemies;
  eng::Ref<eng::GameObject> captureFlagInicator;
  bool isDisableFlagIndicator = false;
  float flagDisableTime = 7;
  std::vector<eng::Ref<eng::GameObject>> levelFlags;
  int RemainingEnemies = 0;
  bool CompleteFlag = false;
  eng::Ref<eng::ui::Text> RemainingText;
  bool isMedicKit = false;
  bool isPickUpGun = false;
  int HeadSHotCOunter = 0;
  // The medic-kit button: its pulse animation and picture (scene settings).
  eng::Ref<eng::Animator> medicKitPulse;
  eng::Ref<eng::ui::Image> medicKitImage;

  static constexpr int kLowHealth = 45;

  void SingleTon();
  void FlagCaptured() {}
  void DisableAllFlags();
  // The medic-kit button pulses red below 45 hit points and calms above; 45 keeps it.
  void CheckPlayerHealth();
  eng::Routine DisbaleFlagIndicator();
  // The level of the selected environment, 0 (logged once) when `list` has no entry for it.
  static int PlayedLevel(size_t listSize, const char* who);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<EnemyCounter>& r);

 private:
  int totalEnemies_ = 0;
  bool flagHintTimed_ = false;
};

// A soldier's identity for the kill feed and its name tag.
class CustomAIController : public eng::Behaviour {
  SL_COMPONENT(CustomAIController)
 public:
  std::string playerName;
  eng::Ref<eng::ui::Text> nameText;

  static void Reflect(eng::Reflector<CustomAIController>& r);
};

// The simple level flow's interface; here only its head-shot text.
class UIController : public eng::Behaviour {
  SL_COMPONENT(UIController)
 public:
  static constexpr float kHeadshotTextTime = 1.2f;
  static inline eng::Ref<UIController> instance;

  eng::Ref<eng::GameObject> headshotTxt;

  void ShowHeadshotTxt();
  void hideHeadshotTxt();

  void Awake() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<UIController>& r);
};

// Places the player at the chosen level's start position.
class LevelSettings : public eng::Behaviour {
  SL_COMPONENT(LevelSettings)
 public:
  static inline eng::Ref<LevelSettings> instance;

  std::vector<eng::Ref<eng::GameObject>> LevelPositions;
  eng::Ref<eng::GameObject> MyPlayer;
  int SelectedLevel = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<LevelSettings>& r);
};

}  // namespace game
