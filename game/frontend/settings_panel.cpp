/*
 * Keeps the settings panel in step with the stored preferences and runs the two rating prompts.
 * The settings click handlers write the store and then repaint, while Open rereads everything, so
 * the store and not the widgets holds the truth. Sound and music switches go through
 * ZarvoSoundManager's static calls and work without a live manager; only playback needs one.
 * RateUs keeps its stars in StarsSpecs, built in Awake. RateUsPanelNew keeps just totalStars,
 * which Check_Star_Count must set before SendEmail_Or_Open_PlayStore can act on it.
 */
#include "game/frontend/settings_panel.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {

using Config = GameConfiguration;

// Gives null for a missing manager and for a disabled or inactive one, so callers need a single
// test before playing anything.
ZarvoSoundManager* Manager() {
  ZarvoSoundManager* s = ZarvoSoundManager::_instance.get();
  return s && s->isActiveAndEnabled() ? s : nullptr;
}

void ButtonClick() {
  if (auto* s = Manager()) s->PlayBtnClickSound();
}

// An empty reference is skipped, so a scene may leave out optional objects.
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

constexpr float kSliderScale = 3;

}  // namespace

// ---- SettingsPanel -------------------------------------------------------------------------

void SettingsPanel::Reflect(eng::Reflector<SettingsPanel>& r) {
  r.Field("Sound", &SettingsPanel::Sound)
      .Field("Music", &SettingsPanel::Music)
      .Field("Sound_child_Img", &SettingsPanel::Sound_child_Img)
      .Field("Music_child_Img", &SettingsPanel::Music_child_Img)
      .Field("soundOnImage", &SettingsPanel::soundOnImage)
      .Field("soundOffImage", &SettingsPanel::soundOffImage)
      .Field("musicOnImage", &SettingsPanel::musicOnImage)
      .Field("musicOffImage", &SettingsPanel::musicOffImage)
      .Field("aimTick", &SettingsPanel::aimTick)
      .Field("autoFireTick", &SettingsPanel::autoFireTick)
      .Field("smoothMouse", &SettingsPanel::smoothMouse)
      .Method("OnSoundBtnClick", &SettingsPanel::OnSoundBtnClick)
      .Method("OnMusicBtnClick", &SettingsPanel::OnMusicBtnClick)
      .Method("AimAssistToggle", &SettingsPanel::AimAssistToggle)
      .Method("AutoFireToggle", &SettingsPanel::AutoFireToggle)
      .Method("ChangeSensitivity", &SettingsPanel::ChangeSensitivity)
      .Method("CheckSensivity", &SettingsPanel::CheckSensivity)
      .Method("Open", &SettingsPanel::Open)
      .Method("Close", &SettingsPanel::Close)
      .Order(-60);  // before the menu controller looks for it
}

// The first panel to wake becomes the instance, and a later copy destroys its own object and
// returns before touching _instance.
void SettingsPanel::Awake() {
  SettingsPanel* live = _instance.get();
  if (live && live != this) {
    world().Destroy(gameObject());
    return;
  }
  _instance = eng::Ref<SettingsPanel>(this);
  // Only a root object is kept across scene loads; a panel placed under a parent shares that
  // parent's lifetime.
  if (!gameObject()->transform().parent()) world().DontDestroyOnLoad(gameObject());
}

void SettingsPanel::OnDestroy() {
  // A rejected copy is destroyed too, and must not clear the reference to the live panel.
  if (_instance.get() == this) _instance = {};
}

// The component sits on the parent, which stays active while its first child is shown and hidden.
// Values are reread on every opening because the store may have changed since the last one.
void SettingsPanel::Open() {
  if (transform().childCount() > 0) transform().GetChild(0)->gameObject()->SetActive(true);
  Refresh();
  CheckSensivity();
}

void SettingsPanel::Close() {
  if (auto* s = Manager()) s->PlayBackBtnClickSound();
  if (transform().childCount() > 0) transform().GetChild(0)->gameObject()->SetActive(false);
}

void SettingsPanel::Face(eng::ui::Image* img, bool on, const std::string& onPic,
                         const std::string& offPic) {
  if (!img) return;
  const std::string& pic = on ? onPic : offPic;
  // With no picture named, the current sprite stays and the colour alone shows the state.
  if (!pic.empty()) img->sprite = pic;
  img->color = on ? eng::Color{0.18f, 0.55f, 0.34f, 1} : eng::Color{0.45f, 0.2f, 0.2f, 1};
}

// Repaints both ticks together, since turning one option on can turn the other off.
void SettingsPanel::Tick() {
  Show(aimTick, Config::GetTargetAssist() != 0);
  Show(autoFireTick, Config::GetAutoFirePref() != 0);
}

void SettingsPanel::Refresh() {
  const bool sound = ZarvoSoundManager::isSoundON(), music = ZarvoSoundManager::isMusicON();
  Face(Sound_child_Img.get(), sound, soundOnImage, soundOffImage);
  Face(Music_child_Img.get(), music, musicOnImage, musicOffImage);
  Tick();
  // The listener volume covers all output, so it drops to 0 only when both switches are off.
  // Turning either one on again sets it back to 1.
  if (!sound && !music) eng::AudioListener::volume = 0;
}

void SettingsPanel::OnSoundBtnClick() {
  if (ZarvoSoundManager::isSoundON()) {
    ZarvoSoundManager::setSoundValue(0);
    Face(Sound_child_Img.get(), false, soundOnImage, soundOffImage);
  } else {
    // Refresh may have left the listener at 0; without this the switch would read on while nothing
    // is heard.
    eng::AudioListener::volume = 1;
    ZarvoSoundManager::setSoundValue(1);
    Face(Sound_child_Img.get(), true, soundOnImage, soundOffImage);
  }
  ButtonClick();  // heard only when sound is now on
}

void SettingsPanel::OnMusicBtnClick() {
  ZarvoSoundManager* s = Manager();
  if (ZarvoSoundManager::isMusicON()) {
    ZarvoSoundManager::setMusicValue(0);
    Face(Music_child_Img.get(), false, musicOnImage, musicOffImage);
    if (s) s->StopBgMusic();
  } else {
    eng::AudioListener::volume = 1;
    // Stored before the call below, because PlayBGMusic starts the track only while isMusicON
    // reads true.
    ZarvoSoundManager::setMusicValue(1);
    Face(Music_child_Img.get(), true, musicOnImage, musicOffImage);
    if (s) s->PlayBGMusic("Music_MainMenu");
  }
}

// Aim assist and auto fire exclude each other: with assist 0 and auto fire 1, a click here leaves
// 1 and 0. A second click leaves both at 0, as turning one off never turns the other on.
void SettingsPanel::AimAssistToggle() {
  if (Config::GetTargetAssist() != 0) {
    Config::SetTargetAssist(0);
  } else {
    Config::SetTargetAssist(1);
    Config::SetAutoFire(0);
  }
  Tick();
  ButtonClick();
}

void SettingsPanel::AutoFireToggle() {
  if (Config::GetAutoFirePref() != 0) {
    Config::SetAutoFire(0);
  } else {
    Config::SetAutoFire(1);
    Config::SetTargetAssist(0);
  }
  Tick();
  ButtonClick();
}

void SettingsPanel::ChangeSensitivity() {
  if (!smoothMouse) return;
  const float stored = smoothMouse->value * kSliderScale;
  // A NaN or infinite slider value is dropped and the last stored sensitivity stays.
  if (std::isfinite(stored)) Config::SetFloatKeyValue(Config::touchSmoothsKey, stored);
}

void SettingsPanel::CheckSensivity() {
  // Out-of-range stored values come back clamped, so the slider shows an end of its range.
  if (smoothMouse) smoothMouse->SetValueWithoutNotify(Config::GetTouchSmooths() / kSliderScale);
}

// ---- RateUs --------------------------------------------------------------------------------

void RateUs::Reflect(eng::Reflector<RateUs>& r) {
  r.Field("starButtons", &RateUs::starButtons)
      .Field("fillStarDummies", &RateUs::fillStarDummies)
      .Field("rateUsBtn", &RateUs::rateUsBtn)
      .Field("thanksBtn", &RateUs::thanksBtn)
      .Field("clickSound", &RateUs::clickSound)
      .Method("ClickOnStars", &RateUs::ClickOnStars)
      .Method("DisableStars", &RateUs::DisableStars)
      .Method("RateNow", &RateUs::RateNow)
      .Coroutine("HideStarsCR", &RateUs::HideStarsCR);
}

// Pairs the two scene lists by position. A button without a matching dummy still gets an entry,
// with an empty reference, and a list that is already filled is left as it is.
void RateUs::Awake() {
  if (!StarsSpecs.empty()) return;
  for (size_t i = 0; i < starButtons.size(); ++i) {
    Stars s;
    s.StarButton = starButtons[i];
    if (i < fillStarDummies.size()) s.fillStarDummy = fillStarDummies[i];
    s.isFill = s.fillStarDummy && s.fillStarDummy->activeSelf();
    StarsSpecs.push_back(s);
  }
}

// Toggles the clicked star, fills those before it and clears those after it. Clicking index 2 of
// five empty stars fills 0 to 2, clears 3 and 4, and shows the thank-you button; index 3 brings up
// the rate button instead.
void RateUs::ClickOnStars(int index) {
  if (index < 0 || size_t(index) >= StarsSpecs.size()) return;
  auto paint = [](Stars& s, bool fill) {
    s.isFill = fill;
    Show(s.fillStarDummy, fill);
    if (s.StarButton) {
      if (auto* img = s.StarButton->GetComponent<eng::ui::Image>())
        img->color = fill ? eng::Color::white() : eng::Color::black();
    }
  };
  Stars& star = StarsSpecs[size_t(index)];
  if (star.isFill) {
    paint(star, false);
  } else {
    if (auto* s = Manager(); s && !clickSound.empty()) s->PlaySoundClip(clickSound);
    if (star.fillStarDummy) {
      if (auto* a = star.fillStarDummy->GetComponent<eng::AudioSource>(); a && a->clip.size())
        a->Play();
    }
    paint(star, true);
  }
  for (size_t i = 0; i < StarsSpecs.size(); ++i) {
    if (i < size_t(index)) paint(StarsSpecs[i], true);
    if (i > size_t(index)) paint(StarsSpecs[i], false);
  }
  Show(rateUsBtn, index > 2);
  Show(thanksBtn, index <= 2);
}

void RateUs::DisableStars() {
  if (auto* a = GetComponent<eng::AudioSource>(); a && !a->clip.empty()) a->Play();
  // Clicks are blocked while the stars empty one by one; HideStarsCR turns the buttons back on at
  // its end.
  for (auto& s : StarsSpecs)
    if (s.StarButton) s.StarButton->interactable = false;
  StartCoroutine(HideStarsCR(), "HideStarsCR");
}

eng::Routine RateUs::HideStarsCR() {
  // Counts down from the last star. Testing before the decrement ends the loop at 0 without
  // wrapping the unsigned index; five stars take 5 x 0.15 = 0.75 seconds.
  for (size_t i = StarsSpecs.size(); i-- > 0;) {
    co_await eng::WaitForSeconds(kStarStep);
    Show(StarsSpecs[i].fillStarDummy, false);
    StarsSpecs[i].isFill = false;
  }
  for (auto& s : StarsSpecs)
    if (s.StarButton) s.StarButton->interactable = true;
}

// Leaves the prompt with one filled star for its next showing, in both the objects and the isFill
// flags that ClickOnStars reads.
void RateUs::OnDisable() {
  for (size_t i = 0; i < StarsSpecs.size(); ++i) {
    Show(StarsSpecs[i].fillStarDummy, i == 0);
    StarsSpecs[i].isFill = i == 0;
  }
}

void RateUs::RateNow() {
  // Goes through the live menu when there is one, and opens the store page directly otherwise.
  if (MainMenuController* m = MainMenuController::instance.get())
    m->OnButtonClicked("RateUs");
  else
    OpenLink(StorePageUrl());
}

// ---- RateUsPanelNew ------------------------------------------------------------------------

void RateUsPanelNew::Reflect(eng::Reflector<RateUsPanelNew>& r) {
  r.Field("hollowStars", &RateUsPanelNew::hollowStars)
      .Field("fillStars", &RateUsPanelNew::fillStars)
      .Field("yesBTN", &RateUsPanelNew::yesBTN)
      .Field("noBTN", &RateUsPanelNew::noBTN)
      .Field("thankYouPanel", &RateUsPanelNew::thankYouPanel)
      .Field("panelBG", &RateUsPanelNew::panelBG)
      .Field("totalStars", &RateUsPanelNew::totalStars)
      .Field("OffParent", &RateUsPanelNew::OffParent)
      .Field("email", &RateUsPanelNew::email)
      .Field("subject", &RateUsPanelNew::subject)
      .Field("body", &RateUsPanelNew::body)
      .Method("Check_Star_Count", &RateUsPanelNew::Check_Star_Count)
      .Method("YesBtn", &RateUsPanelNew::YesBtn)
      .Method("NoBtn", &RateUsPanelNew::NoBtn)
      .Method("SendEmail_Or_Open_PlayStore", &RateUsPanelNew::SendEmail_Or_Open_PlayStore)
      .Method("SendEmail", &RateUsPanelNew::SendEmail);
}

void RateUsPanelNew::Awake() {
  for (auto& f : fillStars) Show(f, false);
}

// Takes a zero-based star, so num 3 means four stars and totalStars 4. The dialog hides itself on
// any valid choice, and the store page opens from four stars up.
void RateUsPanelNew::Check_Star_Count(int num) {
  if (num < 0 || num > 4) return;
  for (auto& f : fillStars) Show(f, false);
  totalStars = num + 1;
  Show(yesBTN, true);
  Show(noBTN, true);
  for (size_t i = 0; i <= size_t(num) && i < fillStars.size(); ++i) Show(fillStars[i], true);
  gameObject()->SetActive(false);
  if (num >= 3) OpenLink(StorePageUrl());
}

// Records the rating in the store under RatedKey, so it outlasts this dialog.
void RateUsPanelNew::Rated() {
  Config::SetIntegerKeyValue(RatedKey, 1);
  Show(panelBG, true);
}

void RateUsPanelNew::YesBtn() {
  OpenLink(StorePageUrl());
  Rated();
  gameObject()->SetActive(false);
}

// Acts on the total left by Check_Star_Count: 1 to 3 shows the thanks panel, 4 or more opens the
// store and records the rating, and 0, before any choice, does nothing.
void RateUsPanelNew::SendEmail_Or_Open_PlayStore() {
  if (totalStars >= 1 && totalStars <= 3) {
    Show(thankYouPanel, true);
  } else if (totalStars >= 4) {
    OpenLink(StorePageUrl());
    eng::Transform* parent = transform().parent();
    if (OffParent || !parent) {
      gameObject()->SetActive(false);
    } else {
      // The parent's second child is switched on before the parent itself goes off; the count test
      // keeps GetChild in range.
      if (parent->childCount() > 1) parent->GetChild(1)->gameObject()->SetActive(true);
      parent->gameObject()->SetActive(false);
    }
    Rated();
  }
}

std::string RateUsPanelNew::PercentEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned, since a negative char would be invalid for isalnum and would give a bad
  // index into hex. A space, 0x20, splits into 2 and 0 and becomes %20.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Encoding keeps an & or ? inside the subject or body from being read as part of the link's own
// structure.
std::string RateUsPanelNew::MailAddress() const {
  std::string url = "mailto:";
  url += email;
  url += "?subject=";
  url += PercentEncode(subject);
  url += "&body=";
  url += PercentEncode(body);
  return url;
}

void RateUsPanelNew::SendEmail() {
  const std::string url = MailAddress();
  spdlog::info("rating: feedback mail to {}", email);
  OpenLink(url);
}

}  // namespace game
