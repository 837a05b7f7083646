// The panels over a running or finished match: the pause panel, the result buttons, the
// coin texts and the respawn countdown. Opening the pause panel and the end flows belong to
// GameStat; these only answer their own buttons.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace eng::ui {
class Text;
class Image;
class Slider;
class Button;
}  // namespace eng::ui

namespace game {

class SmoothMouseLook;

// Where the panels' buttons go: the loading object's scene name is set, then it is shown.
// Every one of them runs time at normal speed again first, so a load from a pause or a
// failure does not crawl.
void LoadThrough(const eng::Ref<eng::GameObject>& loadingPanel, const std::string& scene);

class PausePanell : public eng::Behaviour {
  SL_COMPONENT(PausePanell)
 public:
  eng::Ref<eng::ui::Button> HomeBtn, ReplayBtn, resumeBtn;
  eng::Ref<eng::ui::Image> SoundBtn, MusicBtn, TargetBtn;
  eng::Ref<eng::ui::Text> SoundTxt, MusicTxt, TargetTxt;
  eng::Ref<eng::ui::Slider> SmoothMouseSlider;
  // Switch faces: a picture each when there is one, and always a colour.
  std::string On, Off;
  eng::Color onColor{0.18f, 0.55f, 0.34f, 1};
  eng::Color offColor{0.45f, 0.2f, 0.2f, 1};
  eng::Ref<SmoothMouseLook> smoothMouseLook;
  eng::Ref<eng::GameObject> loadingPanel;
  std::string sceneName;

  // Slider := stored "touchsmooths" / 3 (absent 0.6, so 0.2), clamped to the slider.
  void CheckSensivity();
  void OnHomeBtnClick();
  void OnReplayBtnCLick();
  void OnResumeBtnClick();
  // Only the training ground plays its levels by the bare "Level_Num"; elsewhere the
  // mission's own flow picks the next level and this does nothing.
  void OnNextBtnClick();
  void OnSoundBtnClick();
  void OnMusicBtnClick();
  void OnTargetBtnClick();
  void OnSensitivityChange();
  void ShowCPAd();

  void Awake() override;
  // The faces tell the stored state each time the panel opens.
  void OnEnable() override;
  // A controller's B resumes; Esc is the pause key's and already toggles the panel.
  void Update() override;

  static constexpr float kSliderScale = 3;
  static inline const std::string kTrainingScene = "Training";

  static void Reflect(eng::Reflector<PausePanell>& r);

 private:
  void ShowSwitch(eng::ui::Image* face, eng::ui::Text* label, bool on, const char* onText,
                  const char* offText) const;
  void ShowFaces();
  bool padBHeld_ = false;
  bool handled_ = false;  // one press, one action
};

// The buttons of the completion and failure panels. When shown it arranges itself for the
// outcome: after a win REPLAY (the level won) and NEXT; after a failure RETRY and the
// reason, no NEXT.
class GamePlayPanel : public eng::Behaviour {
  SL_COMPONENT(GamePlayPanel)
 public:
  eng::Ref<eng::GameObject> loadingPanel;
  eng::Ref<eng::GameObject> gameplayLoadingPanel;  // team mode's NEXT: the tour's environment
  eng::Ref<eng::GameObject> nextBtn, replayWonBtn, retryBtn;
  eng::Ref<eng::ui::Text> reasonText;

  void OnHomeBtnClick();
  void OnReplayBtnCLick();
  void OnLevelCompleteReplay();
  void OnResumeBtnClick();
  void OnNextBtnClick();
  void OnLevelsBtnClick();

  void OnEnable() override;
  void OnDisable() override;

  // "Time" and "health", as the match reports them, in the player's words.
  static std::string ReasonInWords(const std::string& failDueTo);

  static void Reflect(eng::Reflector<GamePlayPanel>& r);
};

// Three places that show the saved coin total, kept current every frame.
class ShowScore : public eng::Behaviour {
  SL_COMPONENT(ShowScore)
 public:
  eng::Ref<eng::ui::Text> MenuScore, StoreScore, GunScore;
  void OnEnable() override;
  void Update() override;
  static void Reflect(eng::Reflector<ShowScore>& r);

 private:
  void Refresh();
  int shown_ = -1;
};

// The respawn screen's 3, 2, 1: seconds left of scaled time, halves to the even neighbour.
class RebornCountdown : public eng::Behaviour {
  SL_COMPONENT(RebornCountdown)
 public:
  eng::Ref<eng::ui::Text> text;
  float timeLeft = 3;

  static constexpr float kSeconds = 3;
  // The digits for `seconds` left: nearest whole number, a half to the even one.
  static std::string Digits(float seconds);

  void OnEnable() override;
  void Start() override;
  void Update() override;
  static void Reflect(eng::Reflector<RebornCountdown>& r);
};

}  // namespace game
