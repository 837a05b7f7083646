// The menu's settings panel (one for the whole run) and the two rating prompts.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Button;
class Image;
class Slider;
}  // namespace eng::ui

namespace game {

// Sits on a root object of its own that survives scene loads; the panel proper is its first
// child, shown by Open. A copy in a scene loaded later removes itself.
class SettingsPanel : public eng::Behaviour {
  SL_COMPONENT(SettingsPanel)
 public:
  static inline eng::Ref<SettingsPanel> _instance;

  eng::Ref<eng::ui::Button> Sound, Music;
  eng::Ref<eng::ui::Image> Sound_child_Img, Music_child_Img;
  std::string soundOnImage, soundOffImage, musicOnImage, musicOffImage;
  eng::Ref<eng::GameObject> aimTick, autoFireTick;
  eng::Ref<eng::ui::Slider> smoothMouse;

  void OnSoundBtnClick();
  void OnMusicBtnClick();
  void AimAssistToggle();
  void AutoFireToggle();
  void ChangeSensitivity();
  void CheckSensivity();
  // Ours: show and hide the panel (its first child); showing runs the enable steps.
  void Open();
  void Close();
  // The enable steps: pictures and ticks from the store, silence when both are off.
  void Refresh();

  void Awake() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<SettingsPanel>& r);

 private:
  void Face(eng::ui::Image* img, bool on, const std::string& onPic, const std::string& offPic);
  void Tick();
};

// Five stars with a rate button (four or five) or a thank-you button (one to three).
class RateUs : public eng::Behaviour {
  SL_COMPONENT(RateUs)
 public:
  struct Stars {
    eng::Ref<eng::ui::Button> StarButton;
    eng::Ref<eng::GameObject> fillStarDummy;
    bool isFill = false;
  };
  std::vector<Stars> StarsSpecs;  // built from the two lists below when the panel wakes
  std::vector<eng::Ref<eng::ui::Button>> starButtons;
  std::vector<eng::Ref<eng::GameObject>> fillStarDummies;
  eng::Ref<eng::GameObject> rateUsBtn, thanksBtn;
  std::string clickSound;

  void ClickOnStars(int index);
  void DisableStars();
  // Ours: the scene binds the five stars by number, and the rate button to the menu's
  // "RateUs", which outlives the menu this panel was loaded with.
  void RateNow();

  void Awake() override;
  void OnDisable() override;
  eng::Routine HideStarsCR();

  static constexpr float kStarStep = 0.15f;
  static void Reflect(eng::Reflector<RateUs>& r);
};

// The menu's rating dialog: stars, then the store page for four or five, the thank-you
// panel and the feedback mail for fewer.
class RateUsPanelNew : public eng::Behaviour {
  SL_COMPONENT(RateUsPanelNew)
 public:
  static inline const std::string RatedKey = "rated";
  std::vector<eng::Ref<eng::GameObject>> hollowStars, fillStars;
  eng::Ref<eng::GameObject> yesBTN, noBTN, thankYouPanel, panelBG;
  int totalStars = 0;
  bool OffParent = true;
  std::string email = "feedback@strikeline.example.com";
  std::string subject = "Strikeline feedback";
  std::string body = "Tell us what to make better:";

  void Check_Star_Count(int num);
  void YesBtn();
  void NoBtn() {}
  void SendEmail_Or_Open_PlayStore();
  void SendEmail();
  // The address SendEmail opens: subject and body percent-encoded.
  std::string MailAddress() const;
  static std::string PercentEncode(const std::string& s);

  void Awake() override;
  static void Reflect(eng::Reflector<RateUsPanelNew>& r);

 private:
  void Rated();
};

}  // namespace game
