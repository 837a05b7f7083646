// The opening of a mission: the objective panel and its OK, the optional cut scene on
// the first level, and the overview camera that flies while the panel is up.
#pragma once

#include <vector>

#include "engine/core/component.hpp"

namespace game {

class OnObjectives : public eng::Behaviour {
  SL_COMPONENT(OnObjectives)
 public:
  static constexpr float kGoodLuckDelay = 0.5f;
  static constexpr float kGoGoGoDelay = 1.0f;

  eng::Ref<eng::GameObject> ObjectivePanel;
  eng::Ref<eng::GameObject> counter;      // team mode's start countdown
  eng::Ref<eng::GameObject> startingCam;  // the overview camera

  // The panel's OK: clock on, then the waves at once (single) or the countdown (team).
  void OkButtonWork();
  void MyFun();
  // The start voice: "good luck", then "go go go".
  eng::Routine PlayStartSFX();

  // Frozen until OK: the player's creation froze the game and the match controller's
  // start, which runs just before, released it.
  void Start() override;

  static void Reflect(eng::Reflector<OnObjectives>& r);
};

class CutSceneScript : public eng::Behaviour {
  SL_COMPONENT(CutSceneScript)
 public:
  static inline eng::Ref<CutSceneScript> instance;

  eng::Ref<eng::GameObject> CutSceneObject;
  eng::Ref<eng::GameObject> GamePlayUI;
  std::vector<eng::Ref<eng::GameObject>> Camera1OfLevels;
  std::vector<eng::Ref<eng::GameObject>> Camera2OfLevels;
  eng::Ref<eng::GameObject> FadeImage;
  eng::Ref<eng::GameObject> FadeImage2;
  eng::Ref<eng::GameObject> FireButton;
  eng::Ref<eng::GameObject> LevelAssetGroup;
  bool OnCutscene = false;
  eng::Ref<eng::GameObject> BankCutscene;
  float CutTime = 0;
  int SelectedLevel = 0;

  void OnGamePlay();
  void OnSecondCamera();
  // Counts real time: the game stays frozen until the objective panel's OK.
  eng::Routine PlayBankCut();

  void Start() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<CutSceneScript>& r);
};

// Glides from way-point 0 to 1, cuts to 4 and glides to 5. Steps per frame, not per
// second, so it flies while the game is frozen behind the objective panel.
class StartingCam : public eng::Behaviour {
  SL_COMPONENT(StartingCam)
 public:
  static constexpr float kAt = 0.001f;

  std::vector<eng::Ref<eng::GameObject>> CamPos;
  float timeToMove = 0;  // world units and degrees per frame

  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<StartingCam>& r);

 private:
  bool At(int i) const;
  void JumpTo(int i);
  void StepTowards(int i);
  bool isChangePos1_ = false;
  bool isChangePos2_ = false;
};

}  // namespace game
