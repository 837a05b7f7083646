// The mission's small per-scene services: the HUD counter (EnemyCounter), the soldiers'
// name tags (CustomAIController), the simple level flow's interface (UIController), the
// player's start placement (LevelSettings) and the low-health vignette.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Button;
class Text;
class Image;
}  // namespace eng::ui

namespace eng {
class Animator;
}

namespace game {

class WeaponBehavior;
class CameraControl;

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
  eng::Color medicKitCalm_ = eng::Color::white();  // the button's colour before the pulse
};

// A soldier's identity for the kill feed and its overhead label: a portrait, a flag and a
// name drawn from GameStat's pools when he is created. The label shows only outside
// single missions.
class CustomAIController : public eng::Behaviour {
  SL_COMPONENT(CustomAIController)
 public:
  eng::Ref<eng::ui::Image> playerIcon;
  eng::Ref<eng::ui::Image> playerFlag;
  eng::Ref<eng::ui::Image> healthBarFiller;
  eng::Ref<eng::ui::Text> nametext;
  std::string playerName;
  int factionNumber = 2;  // 1: the player's side
  eng::Ref<eng::GameObject> healthCanvas;

  void Intailization();
  int randomFlag() const { return randomFlag_; }
  int randomIcon() const { return randomIcon_; }
  int randomName() const { return randomName_; }

  void Start() override;

  static void Reflect(eng::Reflector<CustomAIController>& r);

 private:
  int randomFlag_ = -1, randomIcon_ = -1, randomName_ = -1;
};

// The simple level flow's interface: objective, cut scene and fade, clock, enemy count,
// head-shot text, and the pause, complete and failed panels.
class UIController : public eng::Behaviour {
  SL_COMPONENT(UIController)
 public:
  static constexpr float kHeadshotTextTime = 1.2f;
  static constexpr float kCutSceneTime = 5;
  static constexpr float kFadeTime = 2;
  static inline eng::Ref<UIController> instance;

  eng::Ref<eng::GameObject> playerControlsObj;
  eng::Ref<eng::GameObject> gamePlayUIObj;
  // More on-screen controls that come and go with those two: the player rig's own sticks
  // and buttons, which would otherwise stay over the objective and the cut scene.
  std::vector<eng::Ref<eng::GameObject>> moreControlsObjs;
  eng::Ref<eng::ui::Button> pauseBtn;
  eng::Ref<eng::ui::Button> changeViewBtn;
  eng::Ref<CameraControl> cameraControl;
  eng::Ref<eng::GameObject> headshotTxt;
  eng::Ref<eng::GameObject> TimePanel;
  eng::Ref<eng::ui::Text> timeTxt;
  eng::Ref<eng::GameObject> EnemyCountObj;
  eng::Ref<eng::ui::Text> enemyCountTxt;
  eng::Ref<eng::GameObject> LevelCompletePanel;
  eng::Ref<eng::ui::Text> rewardTxt;  // on the complete panel: the coins just paid
  eng::Ref<eng::GameObject> LevelFailedPanel;
  eng::Ref<eng::GameObject> PausePanel;
  eng::Ref<eng::GameObject> ObjectivePanel;
  eng::Ref<eng::ui::Text> ObjectivesTxt;
  eng::Ref<eng::ui::Button> OkBtn;
  eng::Ref<eng::GameObject> LoadingPanel;
  eng::Ref<eng::ui::Image> FaderImg;

  void ShowObjectivePanel(const std::string& data);
  void ShowLevelCompletePanel();
  void ShowLevelFailedPanel();
  void OnOkBtnCick();
  void StartHidingScene();
  void HideCutscene();
  void ShowHeadshotTxt();
  void hideHeadshotTxt();
  void SHowEnemyCountObj(bool v);
  void EnemyCountUpdate(int count);
  void ShowPlayerCOntrols(bool v);
  void ShowPausePanel();
  void ResumeFromPause();  // the pause panel's RESUME
  void OnChangeViewClick();
  void SelectWeapon();

  void Awake() override;
  // The level shows its own clock and count: the match bar's mission clock would repeat it.
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<UIController>& r);

 private:
  eng::Routine FadeIn();
  eng::Routine FadeOut();
  bool controlsShown_ = false;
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

// Reddens the screen's edges while the player is low on health, deeper the lower he is, with
// a slow pulse; the middle stays clear for the crosshair. On the vignette's Image.
class LowHealthVignette : public eng::Behaviour {
  SL_COMPONENT(LowHealthVignette)
 public:
  static constexpr float kBelow = 0.3f;  // of the maximum hit points

  // The vignette's opacity at `time` (seconds) for those hit points; 0 when healthy or dead.
  static float Alpha(float hitPoints, float maximumHitPoints, float time);

  void LateUpdate() override;

  static void Reflect(eng::Reflector<LowHealthVignette>&) {}
};

}  // namespace game
