/*
 * Answers the buttons of the pause and result panels and keeps the coin and countdown texts up to
 * date. Most ways out of a match run through LoadThrough, which restores time, names the scene and
 * shows the loading object. Choices that the next scene depends on, such as the selected level or
 * GameStat::DummyVar, are stored before that call. Switches and sensitivity go to the saved
 * configuration first and are then reflected on the panel or camera. Object references are tested
 * before use, so a scene may leave many of them unassigned.
 */
#include "game/match/match_panels.hpp"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_system.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/loading.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/frontend/top_bar.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

namespace game {

namespace {

using Config = GameConfiguration;

// Gives null both when there is no sound manager and when it is disabled, so callers need one test
// for either case. It is looked up on each call and never cached here.
ZarvoSoundManager* Sound() {
  ZarvoSoundManager* s = ZarvoSoundManager::_instance.get();
  return s && s->isActiveAndEnabled() ? s : nullptr;
}

void Click() {
  if (auto* s = Sound()) s->PlayBtnClickSound();
}

void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

const char* kMainMenu = "MainMenu";

}  // namespace

void LoadThrough(const eng::Ref<eng::GameObject>& loadingPanel, const std::string& scene) {
  // Comes before the null test, so time runs again even when there is nothing to load through.
  eng::Time::setTimeScale(1);
  if (!loadingPanel) {
    spdlog::warn("match panel: no loading object; {} not loaded", scene);
    return;
  }
  // The name has to be in place before the object is activated, since activation is what sets the
  // loading going.
  if (auto* ls = loadingPanel->GetComponent<LoadingScene>()) ls->next_Scene = scene;
  loadingPanel->SetActive(true);
}

// ---- PausePanell ---------------------------------------------------------------------------

void PausePanell::Reflect(eng::Reflector<PausePanell>& r) {
  r.Field("HomeBtn", &PausePanell::HomeBtn)
      .Field("ReplayBtn", &PausePanell::ReplayBtn)
      .Field("resumeBtn", &PausePanell::resumeBtn)
      .Field("SoundBtn", &PausePanell::SoundBtn)
      .Field("MusicBtn", &PausePanell::MusicBtn)
      .Field("TargetBtn", &PausePanell::TargetBtn)
      .Field("SoundTxt", &PausePanell::SoundTxt)
      .Field("MusicTxt", &PausePanell::MusicTxt)
      .Field("TargetTxt", &PausePanell::TargetTxt)
      .Field("SmoothMouseSlider", &PausePanell::SmoothMouseSlider)
      .Field("On", &PausePanell::On)
      .Field("Off", &PausePanell::Off)
      .Field("onColor", &PausePanell::onColor)
      .Field("offColor", &PausePanell::offColor)
      .Field("smoothMouseLook", &PausePanell::smoothMouseLook)
      .Field("loadingPanel", &PausePanell::loadingPanel)
      .Field("sceneName", &PausePanell::sceneName)
      .Method("CheckSensivity", &PausePanell::CheckSensivity)
      .Method("OnHomeBtnClick", &PausePanell::OnHomeBtnClick)
      .Method("OnReplayBtnCLick", &PausePanell::OnReplayBtnCLick)
      .Method("OnResumeBtnClick", &PausePanell::OnResumeBtnClick)
      .Method("OnNextBtnClick", &PausePanell::OnNextBtnClick)
      .Method("OnSoundBtnClick", &PausePanell::OnSoundBtnClick)
      .Method("OnMusicBtnClick", &PausePanell::OnMusicBtnClick)
      .Method("OnTargetBtnClick", &PausePanell::OnTargetBtnClick)
      .Method("OnSensitivityChange", &PausePanell::OnSensitivityChange)
      .Method("ShowCPAd", &PausePanell::ShowCPAd);
}

void PausePanell::Awake() {
  if (!smoothMouseLook) smoothMouseLook = world().FindObjectOfType<SmoothMouseLook>(true);
}

void PausePanell::OnEnable() {
  // The panel is reused, and settings may have changed since it was last open, so faces and slider
  // are read again from the store.
  ShowFaces();
  CheckSensivity();
  // The press that opened the panel is not one that closes it.
  if (auto* in = eng::Input::system()) padBHeld_ = in->GetControllerButton("b");
  // Re-arms the buttons: a resume leaves the flag set when it hides the panel, and without this
  // the next opening would ignore them.
  handled_ = false;
}

void PausePanell::Update() {
  auto* in = eng::Input::system();
  if (!in) return;
  bool held = in->GetControllerButton("b");
  // Acts on the change from up to down only. If B is already held when the panel opens, padBHeld_
  // starts true and the player must release it and press again.
  bool down = held && !padBHeld_;
  padBHeld_ = held;
  if (down && !handled_) OnResumeBtnClick();
}

void PausePanell::CheckSensivity() {
  if (!SmoothMouseSlider) return;
  // Set without notification, so that showing the stored value does not come back as a slider
  // change and write the setting again. A stored 1.5 puts the slider at 0.5.
  SmoothMouseSlider->SetValueWithoutNotify(Config::GetTouchSmooths() / kSliderScale);
}

void PausePanell::OnSensitivityChange() {
  if (!SmoothMouseSlider) return;
  float stored = SmoothMouseSlider->value * kSliderScale;
  // A NaN or infinite value stops here, before it can reach the saved settings or the camera.
  if (!std::isfinite(stored)) return;
  // Saved before the camera is looked for, so the choice is kept even in a scene without a
  // SmoothMouseLook.
  Config::SetFloatKeyValue(Config::touchSmoothsKey, stored);
  // The camera maps the stored value itself; no second factor here.
  if (!smoothMouseLook) smoothMouseLook = world().FindObjectOfType<SmoothMouseLook>(true);
  if (smoothMouseLook) smoothMouseLook->SetTouchSmoothing(stored);
}

void PausePanell::OnHomeBtnClick() {
  if (handled_) return;
  handled_ = true;
  if (auto* s = Sound()) s->PlayBackBtnClickSound();
  LoadThrough(loadingPanel, kMainMenu);
}

void PausePanell::OnReplayBtnCLick() {
  if (handled_) return;
  handled_ = true;
  Click();
  // Reloads the scene that is running; the selected level is left alone, so the same one is played
  // again.
  LoadThrough(loadingPanel, eng::SceneManager::activeSceneName());
}

void PausePanell::OnResumeBtnClick() {
  if (handled_) return;
  handled_ = true;
  Click();
  eng::Time::setTimeScale(1);
  gameObject()->SetActive(false);
}

// The scene test precedes the handled_ test, so a press that is ignored outside the training scene
// does not use up the panel's single action.
void PausePanell::OnNextBtnClick() {
  const std::string scene = eng::SceneManager::activeSceneName();
  if (scene != kTrainingScene) {
    spdlog::info("pause: NEXT only plays on in {}; ignored in {}", kTrainingScene, scene);
    return;
  }
  if (handled_) return;
  handled_ = true;
  Click();
  eng::Time::setTimeScale(1);
  // Must be stored before the reload, as the scene name stays the same and only the selection
  // differs: level 4 becomes 5.
  Config::SetSelectedLevel(Config::GetSelectedLevel() + 1);
  LoadThrough(loadingPanel, scene);
}

void PausePanell::ShowSwitch(eng::ui::Image* face, eng::ui::Text* label, bool on,
                             const char* onText, const char* offText) const {
  if (face) {
    const std::string& sprite = on ? On : Off;
    // An empty picture name keeps the image's present sprite; the colour alone then tells on from
    // off.
    if (!sprite.empty()) face->sprite = sprite;
    face->color = on ? onColor : offColor;
  }
  if (label) label->text = on ? onText : offText;
}

void PausePanell::ShowFaces() {
  ShowSwitch(SoundBtn.get(), SoundTxt.get(), ZarvoSoundManager::isSoundON(), "ON", "OFF");
  ShowSwitch(MusicBtn.get(), MusicTxt.get(), ZarvoSoundManager::isMusicON(), "ON", "OFF");
  // With nothing stored the default of 1 applies, so target assist counts as on until the player
  // switches it off.
  ShowSwitch(TargetBtn.get(), TargetTxt.get(),
             Config::GetIntegerKeyValue(Config::IsTragetAssistOn, 1) == 1, "On", "Off");
}

void PausePanell::OnSoundBtnClick() {
  if (!Sound()) return;
  const bool was = ZarvoSoundManager::isSoundON();
  ZarvoSoundManager::setSoundValue(was ? 0 : 1);
  // Turning sound on also restores the listener's volume to full; turning it off changes only the
  // saved value here.
  if (!was) eng::AudioListener::volume = 1;
  ShowSwitch(SoundBtn.get(), SoundTxt.get(), !was, "ON", "OFF");
  Click();
}

void PausePanell::OnMusicBtnClick() {
  // Refreshed before the sound manager is tested, so the field names the current scene even when
  // the press does nothing else.
  sceneName = eng::SceneManager::activeSceneName();
  ZarvoSoundManager* s = Sound();
  if (!s) return;
  if (ZarvoSoundManager::isMusicON()) {
    ZarvoSoundManager::setMusicValue(0);
    ShowSwitch(MusicBtn.get(), MusicTxt.get(), false, "ON", "OFF");
    s->StopBgMusic();
  } else {
    ZarvoSoundManager::setMusicValue(1);
    ShowSwitch(MusicBtn.get(), MusicTxt.get(), true, "ON", "OFF");
    // A match has no music of its own: only the menu starts its tune again.
    if (sceneName == kMainMenu) s->PlayBGMusic("Music_MainMenu");
  }
  Click();
}

void PausePanell::OnTargetBtnClick() {
  // Only 1 counts as on. The stored value flips between 1 and 0, and this switch works without a
  // sound manager, unlike the two above.
  const bool was = Config::GetIntegerKeyValue(Config::IsTragetAssistOn, 1) == 1;
  Config::SetIntegerKeyValue(Config::IsTragetAssistOn, was ? 0 : 1);
  ShowSwitch(TargetBtn.get(), TargetTxt.get(), !was, "On", "Off");
  Click();
}

void PausePanell::ShowCPAd() {
  eng::Analytics::LogEvent("CP_Ad_Clicked");
  OpenLink(StorePageUrl());
}

// ---- GamePlayPanel -------------------------------------------------------------------------

void GamePlayPanel::Reflect(eng::Reflector<GamePlayPanel>& r) {
  r.Field("loadingPanel", &GamePlayPanel::loadingPanel)
      .Field("gameplayLoadingPanel", &GamePlayPanel::gameplayLoadingPanel)
      .Field("nextBtn", &GamePlayPanel::nextBtn)
      .Field("replayWonBtn", &GamePlayPanel::replayWonBtn)
      .Field("retryBtn", &GamePlayPanel::retryBtn)
      .Field("reasonText", &GamePlayPanel::reasonText)
      .Method("OnHomeBtnClick", &GamePlayPanel::OnHomeBtnClick)
      .Method("OnReplayBtnCLick", &GamePlayPanel::OnReplayBtnCLick)
      .Method("OnLevelCompleteReplay", &GamePlayPanel::OnLevelCompleteReplay)
      .Method("OnResumeBtnClick", &GamePlayPanel::OnResumeBtnClick)
      .Method("OnNextBtnClick", &GamePlayPanel::OnNextBtnClick)
      .Method("OnLevelsBtnClick", &GamePlayPanel::OnLevelsBtnClick);
}

std::string GamePlayPanel::ReasonInWords(const std::string& failDueTo) {
  if (failDueTo == "Time") return "Time is up";
  if (failDueTo == "health") return "You were killed";
  if (failDueTo.empty()) return "";
  // A reason without a wording of its own is shown as it came. The comparison is case-sensitive,
  // so "time" would appear unchanged.
  return failDueTo;
}

void GamePlayPanel::OnEnable() {
  // Read once, on showing, so the match must have recorded its outcome before this panel is
  // activated. Every state other than "complete", even "playing", gets the retry arrangement.
  const std::string state = GameStat::MatchState();
  const bool won = state == "complete";
  Show(nextBtn, won);
  Show(replayWonBtn, won);
  Show(retryBtn, !won);
  if (reasonText) {
    GameStat* g = GameStat::instance.get();
    // Assigned in each case, so a reason from an earlier showing is cleared after a win or when no
    // controller exists.
    reasonText->text = won || !g ? "" : ReasonInWords(g->FailDueTo);
  }
}

void GamePlayPanel::OnDisable() {
  if (TopBarGameplay* bar = TopBarGameplay::_instance.get()) bar->HideTopBar();
}

void GamePlayPanel::OnHomeBtnClick() {
  Click();
  LoadThrough(loadingPanel, kMainMenu);
}

void GamePlayPanel::OnReplayBtnCLick() {
  Click();
  LoadThrough(loadingPanel, eng::SceneManager::activeSceneName());
}

void GamePlayPanel::OnLevelCompleteReplay() {
  if (GameStat* g = GameStat::instance.get()) {
    // The controller remembers which level was won, which matters because completing it has
    // already moved the selection on.
    g->ReplayWonLevel();
  } else {
    const int env = Config::GetSelectedEnvironment();
    // Without a controller the best guess is one step back: 3 becomes 2, and 0 stays 0 instead of
    // going negative.
    Config::SetSelectedLevel(env, std::max(0, Config::GetSelectedLevel(env) - 1));
  }
  Click();
  LoadThrough(loadingPanel, eng::SceneManager::activeSceneName());
}

void GamePlayPanel::OnResumeBtnClick() {
  Click();
  eng::Time::setTimeScale(1);
  gameObject()->SetActive(false);
}

void GamePlayPanel::OnNextBtnClick() {
  Click();
  // The completion already selected the next level, or in team mode the tour's next
  // environment, which is another scene.
  if (Config::GetIntegerKeyValue(Config::KEY_MODE, 0) == 1 && gameplayLoadingPanel) {
    eng::Time::setTimeScale(1);
    // Shown directly and not through LoadThrough, because that would overwrite next_Scene with the
    // running scene's name. If this object is unassigned, team mode falls through to the reload
    // below.
    gameplayLoadingPanel->SetActive(true);
    return;
  }
  LoadThrough(loadingPanel, eng::SceneManager::activeSceneName());
}

void GamePlayPanel::OnLevelsBtnClick() {
  // A static value, so it outlives the scene change and the menu can read it to open on level
  // selection.
  GameStat::DummyVar = 1;
  Click();
  LoadThrough(loadingPanel, kMainMenu);
}

// ---- ShowScore -----------------------------------------------------------------------------

void ShowScore::Reflect(eng::Reflector<ShowScore>& r) {
  r.Field("MenuScore", &ShowScore::MenuScore)
      .Field("StoreScore", &ShowScore::StoreScore)
      .Field("GunScore", &ShowScore::GunScore);
}

void ShowScore::OnEnable() {
  // No saved total is expected to be -1, so the texts are written at least once each time the
  // object is enabled, even if the coins have not changed.
  shown_ = -1;
  Refresh();
}

void ShowScore::Update() {
  Refresh();
}

void ShowScore::Refresh() {
  const int cash = Config::getTotalCash();
  if (cash == shown_) return;  // the texts only change with the coins
  shown_ = cash;
  const std::string t = std::to_string(cash);
  for (auto* text : {MenuScore.get(), StoreScore.get(), GunScore.get()})
    if (text) text->text = t;
}

// ---- RebornCountdown -----------------------------------------------------------------------

void RebornCountdown::Reflect(eng::Reflector<RebornCountdown>& r) {
  r.Field("text", &RebornCountdown::text).Field("timeLeft", &RebornCountdown::timeLeft);
}

std::string RebornCountdown::Digits(float seconds) {
  // nearbyint rounds halves to even under the default rounding mode.
  const float n = std::nearbyint(seconds);
  // 2.5 gives "2", 1.5 also gives "2", and 0.5 gives "0". The integer cast also drops the sign of
  // a negative zero, so -0.3 reads "0" and not "-0".
  return std::to_string(static_cast<long>(n));
}

void RebornCountdown::OnEnable() {
  timeLeft = kSeconds;
  if (text) text->text = Digits(timeLeft);
}

void RebornCountdown::Start() {
  timeLeft = kSeconds;
}

void RebornCountdown::Update() {
  // Reaching zero triggers nothing here; this class only displays the time and does not bring the
  // player back.
  timeLeft -= eng::Time::deltaTime();
  if (text) text->text = Digits(timeLeft);
}

}  // namespace game
