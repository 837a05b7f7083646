/*
 * Drives the menu scene by switching panel objects on and off. The controller's button handlers
 * hide the panel being left and show the next, while choices that outlive a panel go to
 * GameConfiguration or LevelManager::trainingChosen, which ShowLoadingScreen reads to pick the
 * scene to load. The controller registers itself in Awake, and the flag buttons and the privacy
 * notice reach its clip and link through that static reference. The flag buttons share one static
 * marker reference and pass the chosen picture to the profile panel found through
 * MainMenuUIHandler.
 */
#include "game/frontend/main_menu.hpp"

#include <spdlog/spdlog.h>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/application.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/controls.hpp"
#include "game/frontend/item_selection.hpp"
#include "game/frontend/level_manager.hpp"
#include "game/frontend/loading.hpp"
#include "game/frontend/settings_panel.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {
// Gives null for a missing manager and for a disabled one alike, so callers need a single test and
// the menu stays silent in both cases.
ZarvoSoundManager* Sound() {
  ZarvoSoundManager* s = ZarvoSoundManager::_instance.get();
  return s && s->isActiveAndEnabled() ? s : nullptr;
}
// An unset reference is skipped, so a scene that wires only some of the panels still works.
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

bool OpenLink(const std::string& url) {
  if (!eng::IsOpenableUrl(url)) {
    // The debug format quotes and escapes the address, so control characters in it cannot break up
    // the log line.
    spdlog::warn("menu: not an http, https or mailto address, not opened: {:?}", url);
    return false;
  }
  return eng::Application::OpenURL(url);
}

std::string StorePageUrl() {
  std::string url = "https://play.google.com/store/apps/details?id=";
  url += eng::Application::identifier();
  return url;
}

// ---- MainMenuController --------------------------------------------------------------------

void MainMenuController::Reflect(eng::Reflector<MainMenuController>& r) {
  using M = MainMenuController;
  // The strings are registered separately from the C++ names: after renaming a member, keep its
  // string, or scene data that refers to it no longer matches.
  r.Field("MainMenuPanel", &M::MainMenuPanel)
      .Field("modeSelectionPanel", &M::modeSelectionPanel)
      .Field("LevelSelectionPanel", &M::LevelSelectionPanel)
      .Field("ItemSelectionPanel", &M::ItemSelectionPanel)
      .Field("gunMedicSelectionPanel", &M::gunMedicSelectionPanel)
      .Field("teamSelectionPanel", &M::teamSelectionPanel)
      .Field("talentsPanel", &M::talentsPanel)
      .Field("userProfilePanel", &M::userProfilePanel)
      .Field("settingPanel", &M::settingPanel)
      .Field("exitPanel", &M::exitPanel)
      .Field("dailyRewardPanel", &M::dailyRewardPanel)
      .Field("RewardPanel", &M::RewardPanel)
      .Field("LoadingScreenObj", &M::LoadingScreenObj)
      .Field("Modes", &M::Modes)
      .Field("privacyLink", &M::privacyLink)
      .Field("moreGamesLink", &M::moreGamesLink)
      .Field("crossPromoLink", &M::crossPromoLink)
      .Field("playBtnClip", &M::playBtnClip)
      .Field("flagClip", &M::flagClip)
      .Field("testDailyreward", &M::testDailyreward)
      .Field("trainingScene", &M::trainingScene)
      .Field("lockImages", &M::lockImages)
      .Method("OnStartBtnClick", &M::OnStartBtnClick)
      .Method("ModeSelection", &M::ModeSelection)
      .Method("GoToMenu", &M::GoToMenu)
      .Method("OnButtonClicked", &M::OnButtonClicked)
      .Method("OnTeamSelectionBtnClick", &M::OnTeamSelectionBtnClick)
      .Method("OnTalentsBtnClick", &M::OnTalentsBtnClick)
      .Method("ShowLoadingScreen", &M::ShowLoadingScreen)
      .Method("ShowItemSelectionPanel", &M::ShowItemSelectionPanel)
      .Method("ShowLevelSelection", &M::ShowLevelSelection)
      .Method("OnAllNoButtonClick", &M::OnAllNoButtonClick)
      .Method("OpenDailyRewardDialogue", &M::OpenDailyRewardDialogue)
      .Method("OnWatchVideoBtnClick", &M::OnWatchVideoBtnClick)
      .Method("AwardPanelFalse", &M::AwardPanelFalse)
      .Method("BtnClickSound", &M::BtnClickSound)
      .Method("OnButtonClickSound", &M::OnButtonClickSound)
      .Method("ChooseTraining", &M::ChooseTraining)
      .Method("CloseItemSelection", &M::CloseItemSelection)
      .Method("OnShopBtnClick", &M::OnShopBtnClick)
      .Method("ShowPanel", &M::ShowPanel)
      .Method("HidePanel", &M::HidePanel);
}

void MainMenuController::Awake() {
  eng::Cursor::setLockState(eng::CursorLockMode::None);
  eng::Cursor::setVisible(true);
  // The time scale is global, so the value left by a paused match would otherwise carry over into
  // the menu.
  eng::Time::setTimeScale(1);
  // The controller of an unloaded menu is no longer live, so each new menu registers.
  if (!instance) instance = eng::Ref<MainMenuController>(this);
  if (GameStat::DummyVar == 1) {
    // Back from a match towards the level list.
    Show(LevelSelectionPanel, true);
    Show(ItemSelectionPanel, false);
  } else {
    // Switches off the container, not the panel, whose own active flag stays as it was.
    // ShowItemSelectionPanel(true) has to switch the container on again.
    if (ItemSelectionPanel && ItemSelectionPanel->transform().parent())
      ItemSelectionPanel->transform().parent()->gameObject()->SetActive(false);
    Show(MainMenuPanel, true);
  }
  if (ZarvoSoundManager* s = Sound()) s->PlayBGMusic("Music_MainMenu");
  if (SettingsPanel* settings = SettingsPanel::_instance.get()) settings->CheckSensivity();
}

void MainMenuController::OnDestroy() {
  // Only the registered controller clears the reference, so destroying a second one leaves the
  // live registration alone.
  if (instance.get() == this) instance = {};
}

void MainMenuController::OnEnable() {
  eng::Application::setSleepTimeout(-1);
  // Read again at each enable, so progress stored while the menu was off is picked up.
  Completed_Level = GameConfiguration::GetCompleteLevel();
}

void MainMenuController::Start() {
  Completed_Level = GameConfiguration::GetCompleteLevel();
}

void MainMenuController::Update() {
  // Polled each frame because the mission screen writes its choice straight to the store without
  // telling this controller.
  currentEnvironment = GameConfiguration::GetSelectedEnvironment();
  // With testDailyreward set, levels keeps the value it has instead of being overwritten from the
  // store each frame.
  if (!testDailyreward)
    levels = GameConfiguration::GetIntegerKeyValue(
        GameConfiguration::CompleteKey(currentEnvironment), 0);
  if (eng::Application::platform() != "Android")
    eng::Cursor::setLockState(eng::CursorLockMode::None);
}

// Switches the loading screen on and off again, then shows the target. All of it happens before
// the only co_await, so the panel is up within the routine's first step.
eng::Routine MainMenuController::PanelFlash(eng::GameObject* target) {
  eng::Ref<eng::GameObject> panel(target);
  // Only the loading screen's own enable and disable run: its loader child stays out.
  if (eng::GameObject* screen = LoadingScreenObj.get()) {
    eng::GameObject* loader = screen->transform().childCount() > 1
                                  ? screen->transform().GetChild(1)->gameObject()
                                  : nullptr;
    screen->SetActive(true);
    // LoadingScene schedules its scene change from Start, so the loader must be off again before
    // that can run, or a mere panel change would load a scene.
    if (loader) loader->SetActive(false);
    screen->SetActive(false);
    // The parent is inactive by now, so this only restores the child's own flag. ShowLoadingScreen
    // needs it on for the loader to run, and FrontPanelName tests it.
    if (loader) loader->SetActive(true);
  }
  Show(panel, true);
  co_await eng::NextFrame{};
}

void MainMenuController::OnStartBtnClick() {
  if (ZarvoSoundManager* s = Sound()) s->PlaySoundClip(playBtnClip);
  Show(MainMenuPanel, false);
  StartCoroutine(PanelFlash(modeSelectionPanel.get()));
  eng::Analytics::LogEvent("MainMenu_PlayBtnClicked");
}

void MainMenuController::ModeSelection(int index) {
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MODE, index);
  // Drops an earlier training choice, which would otherwise make ShowLoadingScreen load the
  // training scene for this mode.
  LevelManager::trainingChosen = false;
  for (auto& m : Modes) Show(m, false);
  // An index outside Modes leaves all decorations hidden. With three entries, 1 shows the second
  // and 3 shows none.
  if (index >= 0 && static_cast<size_t>(index) < Modes.size()) Show(Modes[size_t(index)], true);
  Show(modeSelectionPanel, false);
  StartCoroutine(PanelFlash(LevelSelectionPanel.get()));
}

void MainMenuController::GoToMenu() {
  Show(modeSelectionPanel, false);
  Show(MainMenuPanel, true);
  OnButtonClickSound(true);
}

// One handler serves many buttons, told apart by the exact, case-sensitive name passed in. An
// unknown name just plays the click.
void MainMenuController::OnButtonClicked(std::string btnName) {
  OnButtonClickSound(false);
  if (btnName == "Exit") {
    Show(exitPanel, true);
  } else if (btnName == "Setting") {
    // The one panel of the run: the copy loaded with this menu may have made way for it.
    if (SettingsPanel* live = SettingsPanel::_instance.get())
      live->Open();
    else
      Show(settingPanel, true);
  } else if (btnName == "UserProfile") {
    // Goes through the registry so that UserProfileInfo::Open runs its own steps; showing the bare
    // panel is the fallback when no profile is registered.
    MainMenuUIHandler* h = MainMenuUIHandler::Instance.get();
    if (h && h->ref_UserProfileInfo)
      h->ref_UserProfileInfo->Open();
    else
      Show(userProfilePanel, true);
  } else if (btnName == "RateUs") {
    OpenLink(StorePageUrl());
  } else if (btnName == "CPAD") {
    // Logged before the address is checked, so the event counts clicks, not pages opened.
    eng::Analytics::LogEvent("CP_Ad_Clicked");
    OpenLink(crossPromoLink);
  } else if (btnName == "More") {
    OpenLink(moreGamesLink);
  } else if (btnName == "PrivacyPolicy") {
    OpenLink(privacyLink);
  } else if (btnName == "GameExit") {
    eng::Application::Quit();
  }
}

void MainMenuController::OnTeamSelectionBtnClick() {
  OnButtonClickSound(false);
  Show(teamSelectionPanel, true);
}

void MainMenuController::OnTalentsBtnClick() {
  OnButtonClickSound(false);
  Show(talentsPanel, true);
}

void MainMenuController::OnShopBtnClick() {
  OnButtonClickSound(false);
  Show(gunMedicSelectionPanel, true);
}

// Sets the loader's fields before the screen shows, as startnextScene reads them after its delay.
// Training gives isGamePlay false and the name in trainingScene; otherwise the stored environment
// decides, so environment 3 loads build index 3 + 2 = 5.
void MainMenuController::ShowLoadingScreen() {
  eng::GameObject* screen = LoadingScreenObj.get();
  if (!screen) return;
  LoadingScene* loader = screen->GetComponentInChildren<LoadingScene>(true);
  const bool trainingRoute = LevelManager::trainingChosen;
  if (loader) {
    // Training matches load their scene by name; every other route the environment's.
    loader->isGamePlay = !trainingRoute;
    loader->next_Scene = trainingRoute ? trainingScene : std::string();
  }
  screen->SetActive(true);
}

void MainMenuController::ShowItemSelectionPanel(bool val) {
  // The camera follows val even when no panel is set, since this comes before the early return.
  if (ItemSelectionManager* w = ItemSelectionManager::instance.get(); w && w->itemViewCamera)
    w->itemViewCamera->SetActive(val);
  if (!ItemSelectionPanel) return;
  // Creation hid the container; the screen inside it shows only with it.
  if (val && ItemSelectionPanel->transform().parent())
    ItemSelectionPanel->transform().parent()->gameObject()->SetActive(true);
  // Hiding switches off the panel alone; the container stays on.
  ItemSelectionPanel->SetActive(val);
}

void MainMenuController::ShowLevelSelection(bool val) {
  Show(LevelSelectionPanel, val);
}

void MainMenuController::ShowPanel(eng::GameObject* panel) {
  if (panel) panel->SetActive(true);
}

void MainMenuController::HidePanel(eng::GameObject* panel) {
  if (panel) panel->SetActive(false);
}

void MainMenuController::ChooseTraining(bool training) {
  LevelManager::trainingChosen = training;
}

void MainMenuController::CloseItemSelection() {
  OnButtonClickSound(true);
  ShowItemSelectionPanel(false);
  // "Yes" is stored by ModeSelection::ShowGunSelection, which skips the level list, so BACK skips
  // it too. Any other value returns to the levels.
  if (GameConfiguration::GetStringKeyValue("InfiniteMode") == "Yes")
    Show(modeSelectionPanel, true);
  else
    Show(LevelSelectionPanel, true);
}

// Closes the grandparent of the object passed in: for a button inside a box inside a dialog, the
// dialog goes off. With fewer than two ancestors only the sound plays.
void MainMenuController::OnAllNoButtonClick(eng::GameObject* obj) {
  OnButtonClickSound(true);
  if (!obj) return;
  eng::Transform* p = obj->transform().parent();
  eng::Transform* gp = p ? p->parent() : nullptr;
  if (gp) gp->gameObject()->SetActive(false);
}

void MainMenuController::OpenDailyRewardDialogue() {
  OnButtonClickSound(false);
  Show(dailyRewardPanel, true);
}

void MainMenuController::OnWatchVideoBtnClick() {
  OnButtonClickSound(false);
  spdlog::info("menu: no rewarded videos in this game; nothing granted");
}

void MainMenuController::AwardPanelFalse() {
  Show(RewardPanel, false);
}

void MainMenuController::BtnClickSound() {
  if (ZarvoSoundManager* s = Sound()) s->PlaySoundClip(s->nextBtnClickClip);
}

void MainMenuController::OnButtonClickSound(bool isBackFromAnyPanel) {
  ZarvoSoundManager* s = Sound();
  if (!s) return;
  if (isBackFromAnyPanel)
    s->PlayBackBtnClickSound();
  else
    s->PlayBtnClickSound();
}

// Returns the object's own name, not the field's. The list runs front to back and the first panel
// active in the hierarchy wins, so settings open over the main panel reports settings. A new panel
// must be inserted at its depth.
std::string MainMenuController::FrontPanelName() const {
  if (eng::GameObject* screen = LoadingScreenObj.get(); screen && screen->activeInHierarchy()) {
    eng::Transform* t = &screen->transform();
    // The screen counts as in front only while its loader child is switched on.
    if (t->childCount() > 1 && t->GetChild(1)->gameObject()->activeSelf()) return screen->name;
  }
  // Dialogs over screens over the main panel.
  const eng::Ref<eng::GameObject>* front[] = {
      &exitPanel,          &RewardPanel,         &dailyRewardPanel,   &settingPanel,
      &userProfilePanel,   &talentsPanel,        &teamSelectionPanel, &gunMedicSelectionPanel,
      &ItemSelectionPanel, &LevelSelectionPanel, &modeSelectionPanel, &MainMenuPanel};
  for (const auto* p : front)
    if (eng::GameObject* go = p->get(); go && go->activeInHierarchy()) return go->name;
  return "";
}

// ---- the profile registry, flags and the privacy notice -------------------------------------

void MainMenuUIHandler::Awake() {
  // The newest handler takes over, unlike MainMenuController, which keeps a live one. Hence the
  // identity test in OnDestroy: an older handler must not clear its successor.
  Instance = eng::Ref<MainMenuUIHandler>(this);
}
void MainMenuUIHandler::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

eng::GameObject* AssignClickListener::Marker() const {
  const eng::Transform& t = transform();
  return t.childCount() > 0 ? t.GetChild(0)->gameObject() : nullptr;
}

// The sprite's name is what gets stored as the chosen flag, so renaming a flag picture orphans
// choices already saved under the old name.
std::string AssignClickListener::FlagName() const {
  const eng::Image* img = GetComponent<eng::Image>();
  return img ? img->spriteName() : std::string();
}

void AssignClickListener::ShowOnProfile() {
  const eng::Image* img = GetComponent<eng::Image>();
  MainMenuUIHandler* h = MainMenuUIHandler::Instance.get();
  if (!img || !h || !h->ref_UserProfileInfo || !h->ref_UserProfileInfo->countryImage) return;
  h->ref_UserProfileInfo->countryImage->sprite = img->sprite;
}

void AssignClickListener::OnEnable() {
  // The default applies only while no choice is stored: on a fresh install the button whose
  // picture is "Layer 58" marks itself.
  std::string flag =
      eng::Prefs::HasKey(FlagKey) ? GameConfiguration::GetStringKeyValue(FlagKey) : DefaultFlag;
  if (flag != FlagName()) {
    // Opened again after the flag changed elsewhere: an old mark must not stay.
    if (eng::GameObject* m = Marker()) m->SetActive(false);
    return;
  }
  if (eng::GameObject* m = Marker()) {
    m->SetActive(true);
    // Recorded in the shared static so that a click on another flag button can switch this marker
    // off.
    selectedFlag = eng::Ref<eng::GameObject>(m);
  }
  ShowOnProfile();
}

void AssignClickListener::Start() {
  // A second listener would handle each click twice.
  if (registered_) return;
  registered_ = true;
  if (auto* b = GetComponent<eng::Button>()) b->onClick.AddListener([this] { TaskOnClick(); });
}

void AssignClickListener::TaskOnClick() {
  if (ZarvoSoundManager* s = Sound(); s && MainMenuController::instance)
    s->PlaySoundClip(MainMenuController::instance->flagClip);
  // The old marker goes off before the new one comes on. When the chosen flag is clicked again
  // both are the same object, and the reverse order would leave it unmarked.
  if (selectedFlag) selectedFlag->SetActive(false);
  eng::GameObject* m = Marker();
  selectedFlag = eng::Ref<eng::GameObject>(m);
  GameConfiguration::SetStringKeyValue(FlagKey, FlagName());
  ShowOnProfile();
  if (m) m->SetActive(true);
}

void NewPrivacyPolicy::Start() {
  // Reads before it writes: the first start finds 0 and leaves the notice up, then stores 1, so
  // later starts hide it. Having been shown is enough; no button press is needed.
  if (GameConfiguration::GetIntegerKeyValue(OnlyOnceKey, 0) == 1) gameObject()->SetActive(false);
  GameConfiguration::SetIntegerKeyValue(OnlyOnceKey, 1);
}

void NewPrivacyPolicy::OpenPrivacyLink() {
  if (MainMenuController* m = MainMenuController::instance.get()) OpenLink(m->privacyLink);
  // The notice closes whether or not the link could be opened.
  gameObject()->SetActive(false);
}

void NewPrivacyPolicy::Close() {
  if (ZarvoSoundManager* s = Sound()) s->PlayBackBtnClickSound();
  gameObject()->SetActive(false);
}

}  // namespace game
