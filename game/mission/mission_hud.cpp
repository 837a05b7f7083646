/*
 * Drives the mission's screen: kill and grenade counts, name labels, the objective, pause and
 * result panels, the player's start position and the low-health tint. The stored "InfiniteMode"
 * flag chooses between a level with a kill target and an endless count, and both the counter and
 * the level start read it. The objective panel stops the clock; its OK button restarts it and
 * shows the controls, either at once or after a cut scene and a fade. EnemyCounter, UIController
 * and LevelSettings each keep a single live instance, claimed on start-up and released on
 * destruction.
 */
#include "game/mission/mission_hud.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {
// Holds "Yes" or "No" once a mode is stored. Any other value means that none has been chosen yet.
const std::string kInfiniteModeKey = "InfiniteMode";

// Makes self the one instance. If another already holds the place, self's whole game object is
// destroyed and the result is false, so the caller should do no further set-up. The holder may
// claim again without effect.
template <class T>
bool ClaimInstance(eng::Ref<T>& instance, T* self) {
  if (instance && instance.get() != self) {
    self->world().Destroy(self->gameObject());
    return false;
  }
  instance = self;
  return true;
}
// Only the holder clears the reference. A duplicate being destroyed must not wipe out the claim of
// the instance that stays.
template <class T>
void ReleaseInstance(eng::Ref<T>& instance, T* self) {
  if (instance.get() == self) instance.reset();
}
}  // namespace

// ---- EnemyCounter ----

namespace {
constexpr int kFallbackWeapon = 8;

// A dry pickup gun gives way to weapon 8 when the player has it, else to his chosen gun.
// The weapon panel stays as it is: the player did not ask for it.
void SwitchFromDryPickup(eng::World& world) {
  // Takes the inventory from the player's controller when it has one, and searches the world only
  // when it does not.
  CustomCharacterController* controller = CustomCharacterController::instance;
  PlayerWeapons* inv = controller ? controller->playerWeapons.get() : nullptr;
  if (!inv) inv = world.FindObjectOfType<PlayerWeapons>();
  if (!inv) return;
  int gun = GameConfiguration::GetIntegerKeyValue("Selected_Gun", 1);
  // Weapon 8 counts only while the player has it. Otherwise the stored choice stands, or gun 1 if
  // nothing was stored.
  if (WeaponBehavior* w = inv->WeaponAt(kFallbackWeapon); w && w->haveWeapon) gun = kFallbackWeapon;
  // The controller keeps its own gun number, so it is updated along with the selection.
  if (controller) controller->CrntGun = gun;
  inv->SelectWeaponByDov(gun);
}
}  // namespace

void EnemyCounter::Reflect(eng::Reflector<EnemyCounter>& r) {
  r.Field("pdrPickup_Weapon", &EnemyCounter::pdrPickup_Weapon)
      .Field("gernadeWeaaponBehaviour", &EnemyCounter::gernadeWeaaponBehaviour)
      .Field("gernadeLeftText", &EnemyCounter::gernadeLeftText)
      .Field("LevelEnemies", &EnemyCounter::LevelEnemies)
      .Field("captureFlagInicator", &EnemyCounter::captureFlagInicator)
      .Field("isDisableFlagIndicator", &EnemyCounter::isDisableFlagIndicator)
      .Field("flagDisableTime", &EnemyCounter::flagDisableTime)
      .Field("levelFlags", &EnemyCounter::levelFlags)
      .Field("RemainingText", &EnemyCounter::RemainingText)
      .Field("medicKitPulse", &EnemyCounter::medicKitPulse)
      .Field("medicKitImage", &EnemyCounter::medicKitImage)
      .Method("FlagCaptured", &EnemyCounter::FlagCaptured)
      .Method("DisableAllFlags", &EnemyCounter::DisableAllFlags)
      .Method("CheckPlayerHealth", &EnemyCounter::CheckPlayerHealth)
      .Coroutine("DisbaleFlagIndicator", &EnemyCounter::DisbaleFlagIndicator)
      .Order(4);
}

// Turns the selected level into an index for a list of the given size. Level 12 with a list of 10
// becomes 0, and so does a level below 0. The result is also 0 for an empty list, so the caller
// must check for that before indexing.
int EnemyCounter::PlayedLevel(size_t listSize, const char* who) {
  int level = GameConfiguration::GetSelectedLevel(GameConfiguration::GetSelectedEnvironment());
  if (level >= 0 && static_cast<size_t>(level) < listSize) return level;
  // Kept for the whole run, so each caller name is warned about once and not again in later
  // scenes. An empty list gives no warning.
  static std::vector<std::string> logged;
  if (listSize > 0 && std::find(logged.begin(), logged.end(), who) == logged.end()) {
    logged.emplace_back(who);
    std::string msg = who;
    msg += ": level ";
    msg += std::to_string(level);
    msg += " is not in the level list, playing level 0";
    eng::Debug::LogWarning(msg);
  }
  return 0;
}

void EnemyCounter::DisableAllFlags() {
  for (auto& flag : levelFlags)
    if (flag) flag->SetActive(false);
}

// Hides the flag indicator after its delay. Clearing flagHintTimed_ at the end lets Update start a
// new timed hiding; while it is set, Update starts no second one.
eng::Routine EnemyCounter::DisbaleFlagIndicator() {
  co_await eng::WaitForSeconds(flagDisableTime);
  if (captureFlagInicator) captureFlagInicator->SetActive(false);
  flagHintTimed_ = false;
}

void EnemyCounter::CheckPlayerHealth() {
  CustomCharacterController* controller = CustomCharacterController::instance;
  if (!controller || !controller->fpSPlayer) return;
  float hp = controller->fpSPlayer->hitPoints;
  eng::Animator* pulse = medicKitPulse;
  // The animator's enabled state serves as the memory of whether the warning is on, so with an
  // animator set the colours change only when health crosses the limit. Health exactly at
  // kLowHealth changes nothing in either direction.
  bool pulsing = pulse && pulse->enabled();
  if (hp < kLowHealth && !pulsing) {
    if (pulse) pulse->SetEnabled(true);
    if (medicKitImage) {
      // The normal colour must be saved before the red replaces it, since the recovery branch puts
      // this copy back.
      medicKitCalm_ = medicKitImage->color;
      // Dark enough that the white cross keeps its contrast.
      medicKitImage->color = eng::Color(0.72f, 0.06f, 0.05f, std::max(medicKitCalm_.a, 0.8f));
    }
  } else if (hp > kLowHealth && pulsing) {
    pulse->SetEnabled(false);
    if (medicKitImage) {
      medicKitImage->color = medicKitCalm_;
      // Brings the image back to full size, whatever scale it had when the pulse stopped.
      medicKitImage->transform().setLocalScale(eng::vec3(1, 1, 1));
    }
  }
}

// Called from both Awake and Start. For the instance that already holds the place the second call
// changes nothing.
void EnemyCounter::SingleTon() {
  ClaimInstance(instance, this);
}

// Claimed at creation too: hits in the very first frame already find the counter.
void EnemyCounter::Awake() {
  SingleTon();
}

void EnemyCounter::OnDestroy() {
  ReleaseInstance(instance, this);
}

// Loads the stored grenades into the weapon before Update begins writing the weapon's count back
// to the store. In the other order the stored number would be overwritten.
void EnemyCounter::Start() {
  SingleTon();
  int grenades = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_GRENADE, 0);
  if (gernadeWeaaponBehaviour) gernadeWeaaponBehaviour->ammo = grenades;
  CompleteFlag = true;
  // A store that never saw the menu holds no mode flag: play such a scene as a single
  // mission. A flag the menu stored ("Yes" for the infinite mode) is kept.
  std::string infinite = GameConfiguration::GetStringKeyValue(kInfiniteModeKey);
  if (infinite != "Yes" && infinite != "No")
    GameConfiguration::SetStringKeyValue(kInfiniteModeKey, "No");
  // The local copy is still the value read before "No" was stored. Anything other than "Yes" goes
  // to the level branch, so a missing flag is handled in this same call.
  if (infinite == "Yes") {
    // The infinite mode counts kills up from 0.
    RemainingEnemies = totalEnemies_ = 0;
  } else if (!LevelEnemies.empty()) {
    int i = PlayedLevel(LevelEnemies.size(), "EnemyCounter");
    // Both numbers start equal, so a target of 12 shows "12 / 12" until a wave manager supplies
    // its own values in Update.
    RemainingEnemies = totalEnemies_ = LevelEnemies[static_cast<size_t>(i)];
  }
}

// Refreshes the texts each frame, then handles an empty pickup gun and the health warning. The
// weapon, the wave manager and the store are read anew each time, so no other code has to report a
// change to the counter.
void EnemyCounter::Update() {
  if (WeaponBehavior* g = gernadeWeaaponBehaviour) {
    kit::SetText(gernadeLeftText, std::to_string(g->ammo));
    // The store follows the weapon's count every frame, so grenades thrown or gained are kept
    // without a separate save.
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_GRENADE, g->ammo);
    // Every frame the button is held, while there are grenades to throw.
    if (eng::Input::GetButton("Throw Grenade") && g->ammo != 0 && ZarvoSoundManager::_instance)
      ZarvoSoundManager::_instance->PlaySound("fire in the hole");
  }
  std::string infinite = GameConfiguration::GetStringKeyValue(kInfiniteModeKey);
  if (infinite == "No") {
    // The wave manager's numbers replace those set in Start. Without a manager the level list's
    // numbers stay on screen.
    if (MyNPCWaveManager* waves = MyNPCWaveManager::instance) {
      RemainingEnemies = waves->totalEnemies_To_Be_Killed;
      totalEnemies_ = waves->LevelKillTarget();
    }
    kit::SetText(RemainingText,
                 std::to_string(RemainingEnemies) + " / " + std::to_string(totalEnemies_));
  } else if (infinite == "Yes") {
    // In the infinite mode the indicator is tied to a count of 0, and the text shows the bare
    // count with no target.
    if (RemainingEnemies == 0 && captureFlagInicator) {
      captureFlagInicator->SetActive(true);
      // One hiding sequence at a time, not one per frame.
      if (isDisableFlagIndicator && !flagHintTimed_) {
        flagHintTimed_ = true;
        StartCoroutine(DisbaleFlagIndicator(), "DisbaleFlagIndicator");
      }
    }
    kit::SetText(RemainingText, std::to_string(RemainingEnemies));
  }
  if (isPickUpGun) {
    WeaponBehavior* w = pdrPickup_Weapon;
    // The gun is dry only when both its magazine and its reserve are empty. With bulletsLeft 0 and
    // ammo 30 it can still be reloaded and is kept. A gun that is not active is left alone.
    if (w && w->gameObject()->activeInHierarchy() && w->bulletsLeft == 0 && w->ammo == 0) {
      // Ownership is cleared before the switch. If the pickup is itself weapon 8,
      // SwitchFromDryPickup then no longer picks it and falls back to the chosen gun.
      w->haveWeapon = false;
      w->cycleSelect = false;
      SwitchFromDryPickup(world());
      // Ends the check, so the switch happens once for a pickup and not on every following frame.
      isPickUpGun = false;
    }
  }
  CheckPlayerHealth();
}

// ---- CustomAIController ----

void CustomAIController::Reflect(eng::Reflector<CustomAIController>& r) {
  r.Field("playerIcon", &CustomAIController::playerIcon)
      .Field("playerFlag", &CustomAIController::playerFlag)
      .Field("healthBarFiller", &CustomAIController::healthBarFiller)
      .Field("nametext", &CustomAIController::nametext)
      .Field("playerName", &CustomAIController::playerName)
      .Field("factionNumber", &CustomAIController::factionNumber)
      .Field("healthCanvas", &CustomAIController::healthCanvas)
      .Method("Intailization", &CustomAIController::Intailization);
}

void CustomAIController::Start() {
  Intailization();
}

// Gives a character its label: a random icon, flag and name from GameStat's lists. The canvas is
// set first, so it follows the stored mode even when there is no GameStat. It is hidden in mode 0,
// which is also the value used when none is stored.
void CustomAIController::Intailization() {
  if (healthCanvas)
    healthCanvas->SetActive(GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MODE, 0) !=
                            0);
  GameStat* stat = GameStat::instance;
  if (!stat) return;  // the template's own label stays
  // Faction 1 takes its names from the team list, and every other number from the enemy list.
  const std::vector<std::string>& pool = factionNumber == 1 ? stat->teamNames : stat->enemyNames;
  {
    // Labels draw from a sequence of their own: a name never shifts the match's spread,
    // spawns and drops, so a seeded run plays the same with or without labels.
    static bool seeded = false;
    // Shared by all characters, so each label continues where the last one stopped. The order
    // matters: save the match's state, load this one, draw, save it again, then restore the
    // match's state.
    static eng::Random::State labels;
    eng::Random::State match = eng::Random::state();
    if (!seeded) {
      // A fixed seed, set once per run, makes the label sequence the same in every run.
      eng::Random::InitState(0x1abe15);
      labels = eng::Random::state();
      seeded = true;
    }
    eng::Random::setState(labels);
    randomFlag_ = eng::Random::Range(0, static_cast<int>(stat->flagSprites.size()));
    randomIcon_ = eng::Random::Range(0, static_cast<int>(stat->iconSprites.size()));
    randomName_ = eng::Random::Range(0, static_cast<int>(pool.size()));
    labels = eng::Random::state();
    eng::Random::setState(match);
  }
  // Returns null for an index outside the list. An empty list therefore leaves the template's own
  // picture or name in place.
  auto pick = [](const std::vector<std::string>& v, int i) -> const std::string* {
    return i >= 0 && i < static_cast<int>(v.size()) ? &v[static_cast<size_t>(i)] : nullptr;
  };
  if (const std::string* icon = pick(stat->iconSprites, randomIcon_); icon && playerIcon)
    playerIcon->sprite = *icon;
  if (const std::string* flag = pick(stat->flagSprites, randomFlag_); flag && playerFlag)
    playerFlag->sprite = *flag;
  if (const std::string* name = pick(pool, randomName_)) {
    playerName = *name;
    if (nametext) nametext->SetText(playerName);
  }
}

// ---- UIController ----

void UIController::Reflect(eng::Reflector<UIController>& r) {
  // The names given to Invoke in this class are among those registered here, so a method must be
  // renamed in both places.
  r.Field("playerControlsObj", &UIController::playerControlsObj)
      .Field("gamePlayUIObj", &UIController::gamePlayUIObj)
      .Field("moreControlsObjs", &UIController::moreControlsObjs)
      .Field("pauseBtn", &UIController::pauseBtn)
      .Field("changeViewBtn", &UIController::changeViewBtn)
      .Field("cameraControl", &UIController::cameraControl)
      .Field("headshotTxt", &UIController::headshotTxt)
      .Field("TimePanel", &UIController::TimePanel)
      .Field("timeTxt", &UIController::timeTxt)
      .Field("EnemyCountObj", &UIController::EnemyCountObj)
      .Field("enemyCountTxt", &UIController::enemyCountTxt)
      .Field("LevelCompletePanel", &UIController::LevelCompletePanel)
      .Field("rewardTxt", &UIController::rewardTxt)
      .Field("LevelFailedPanel", &UIController::LevelFailedPanel)
      .Field("PausePanel", &UIController::PausePanel)
      .Field("ObjectivePanel", &UIController::ObjectivePanel)
      .Field("ObjectivesTxt", &UIController::ObjectivesTxt)
      .Field("OkBtn", &UIController::OkBtn)
      .Field("LoadingPanel", &UIController::LoadingPanel)
      .Field("FaderImg", &UIController::FaderImg)
      .Method("ShowLevelCompletePanel", &UIController::ShowLevelCompletePanel)
      .Method("ShowLevelFailedPanel", &UIController::ShowLevelFailedPanel)
      .Method("OnOkBtnCick", &UIController::OnOkBtnCick)
      .Method("StartHidingScene", &UIController::StartHidingScene)
      .Method("HideCutscene", &UIController::HideCutscene)
      .Method("ShowHeadshotTxt", &UIController::ShowHeadshotTxt)
      .Method("hideHeadshotTxt", &UIController::hideHeadshotTxt)
      .Method("SHowEnemyCountObj", &UIController::SHowEnemyCountObj)
      .Method("EnemyCountUpdate", &UIController::EnemyCountUpdate)
      .Method("ShowPlayerCOntrols", &UIController::ShowPlayerCOntrols)
      .Method("ShowPausePanel", &UIController::ShowPausePanel)
      .Method("ResumeFromPause", &UIController::ResumeFromPause)
      .Method("OnChangeViewClick", &UIController::OnChangeViewClick)
      .Method("SelectWeapon", &UIController::SelectWeapon)
      .Coroutine("FadeIn", &UIController::FadeIn)
      .Coroutine("FadeOut", &UIController::FadeOut);
}

void UIController::Awake() {
  // A duplicate leaves before adding listeners, so the buttons are not wired to an object that is
  // about to go.
  if (!ClaimInstance(instance, this)) return;
  if (eng::ui::Button* b = pauseBtn) b->onClick.AddListener([this] { ShowPausePanel(); });
  if (LoadingPanel) LoadingPanel->SetActive(false);
  if (eng::ui::Button* b = OkBtn) b->onClick.AddListener([this] { OnOkBtnCick(); });
  if (eng::ui::Button* b = changeViewBtn) b->onClick.AddListener([this] { OnChangeViewClick(); });
  if (!cameraControl) cameraControl = world().FindObjectOfType<CameraControl>();
  // The controls start hidden. OnOkBtnCick shows them, or HideCutscene when the level has a cut
  // scene.
  ShowPlayerCOntrols(false);
}
void UIController::Start() {
  // A duplicate that lost the claim in Awake must not touch the shared panels.
  if (instance.get() != this) return;
  if (GameStat* stat = GameStat::instance)
    if (eng::GameObject* bar = stat->bottomPanelSingle) bar->SetActive(false);
}

// Runs late in the frame so that it can undo what the frame's updates switched on. It acts only
// while the controls are meant to be hidden.
void UIController::LateUpdate() {
  // A gun drawn under the objective or during the cut scene shows the rig's canvas again.
  if (controlsShown_) return;
  for (auto& c : moreControlsObjs)
    if (c && c->activeSelf()) c->SetActive(false);
}
void UIController::OnDestroy() {
  ReleaseInstance(instance, this);
}

namespace {
void ClickSound() {
  if (ZarvoSoundManager* sm = ZarvoSoundManager::Instance()) sm->PlayBtnClickSound();
}
void Sound(const std::string& name) {
  if (ZarvoSoundManager* sm = ZarvoSoundManager::Instance()) sm->PlaySound(name);
}
}  // namespace

void UIController::ShowObjectivePanel(const std::string& data) {
  // The level waits for its OK (which restarts the clock): nobody shoots while it is read.
  eng::Time::setTimeScale(0);
  if (ObjectivePanel) ObjectivePanel->SetActive(true);
  if (ObjectivesTxt) ObjectivesTxt->SetText(data);
}

// Leaves the objective by one of two paths. With a cut scene, the scene object is switched on and
// a timed chain follows: StartHidingScene, then HideCutscene. Without one, the wave manager is
// switched on for a wave level and the controls appear at once. Both paths then restart the clock
// and close the panel.
void UIController::OnOkBtnCick() {
  ClickSound();
  LevelController* lc = LevelController::instance;
  if (lc && lc->hasCutScene) {
    // The controls wait for the cut scene and its fade (HideCutscene brings them).
    ShowPlayerCOntrols(false);
    if (lc->cutSceneObj) lc->cutSceneObj->SetActive(true);
    Invoke("StartHidingScene", kCutSceneTime);
  } else {
    if (lc && lc->levelType == LevelType::WaveMode && lc->WaveManagerObj)
      lc->WaveManagerObj->SetActive(true);
    ShowPlayerCOntrols(true);
  }
  // ShowObjectivePanel set the scale to 0, so play and game-time waits cannot move on until this
  // line.
  eng::Time::setTimeScale(1);
  if (ObjectivePanel) ObjectivePanel->SetActive(false);
}

// The fade and the timer for HideCutscene start together, so the cut scene is switched off after
// kFadeTime, around the darkest moment.
void UIController::StartHidingScene() {
  StartCoroutine(FadeIn(), "FadeIn");
  Invoke("HideCutscene", kFadeTime);
}

void UIController::HideCutscene() {
  ShowPlayerCOntrols(true);
  if (LevelController* lc = LevelController::instance; lc && lc->hasCutScene && lc->cutSceneObj)
    lc->cutSceneObj->SetActive(false);
}

// Darkens the screen, then hands over to FadeOut. Without a fader image it ends at once, while
// HideCutscene still comes from its own timer.
eng::Routine UIController::FadeIn() {
  eng::ui::Image* img = FaderImg;
  if (!img) co_return;
  if (!img->gameObject()->activeSelf()) img->gameObject()->SetActive(true);
  float start = eng::Time::time();
  while (eng::Time::time() - start < kFadeTime) {
    // Alpha grows by half per second: 0.5 after 1 s and 1 after 2 s. It is worked out from the
    // time passed and not added up step by step, so uneven frames do not change the length of the
    // fade.
    img->color.a = std::clamp((eng::Time::time() - start) * 0.5f, 0.0f, 1.0f);
    if (img->color.a >= 1) {
      StartCoroutine(FadeOut(), "FadeOut");
      co_return;
    }
    co_await eng::WaitForSeconds(0.01f);
  }
  // The steps land short of exactly 2 s: the darkest frame still turns back.
  img->color.a = 1;
  StartCoroutine(FadeOut(), "FadeOut");
}

// The reverse of FadeIn: alpha is 0.75 after 0.5 s and reaches 0 after 2 s, which ends the loop.
eng::Routine UIController::FadeOut() {
  eng::ui::Image* img = FaderImg;
  if (!img) co_return;
  float start = eng::Time::time();
  while (true) {
    img->color.a = 1 - std::clamp((eng::Time::time() - start) * 0.5f, 0.0f, 1.0f);
    if (img->color.a <= 0) break;
    co_await eng::WaitForSeconds(0.01f);
  }
  // The clear image is switched off as well; FadeIn switches it on again for the next fade.
  img->gameObject()->SetActive(false);
  StopAllCoroutines();
}

// Freezes the game behind the panel and fills in the reward before showing it. A reward of 250
// reads "REWARD 250"; without a GameController the text stays as it was.
void UIController::ShowLevelCompletePanel() {
  eng::Time::setTimeScale(0);
  Sound("LevelCOmplete");
  if (GameController* gc = GameController::instance; gc && rewardTxt) {
    std::string t = "REWARD ";
    t += std::to_string(gc->reward);
    rewardTxt->SetText(t);
  }
  if (LevelCompletePanel) LevelCompletePanel->SetActive(true);
  eng::Debug::LogError("UICONTROLLER: LevelComplete");
}

void UIController::ShowLevelFailedPanel() {
  eng::Time::setTimeScale(0);
  eng::Debug::LogError("UICONTROLLER: Levelfail");
  Sound("Failed");
  if (LevelFailedPanel) LevelFailedPanel->SetActive(true);
}

// Counts the headshot, plays its sound and shows the text, which a timed call to hideHeadshotTxt
// takes away again.
void UIController::ShowHeadshotTxt() {
  if (GameController* gc = GameController::instance) ++gc->headshotCount;
  eng::Debug::Log("Headshot kill");
  Sound("iSR-Headshot");
  if (headshotTxt) headshotTxt->SetActive(true);
  Invoke("hideHeadshotTxt", kHeadshotTextTime);
}

void UIController::hideHeadshotTxt() {
  if (headshotTxt) headshotTxt->SetActive(false);
}

void UIController::SHowEnemyCountObj(bool v) {
  if (EnemyCountObj) EnemyCountObj->SetActive(v);
}

void UIController::EnemyCountUpdate(int count) {
  if (enemyCountTxt) enemyCountTxt->SetText(std::to_string(count));
}

void UIController::ShowPlayerCOntrols(bool v) {
  // Remembers the wanted state as well as applying it. LateUpdate reads it to keep the extra
  // controls hidden when other code shows them.
  controlsShown_ = v;
  if (playerControlsObj) playerControlsObj->SetActive(v);
  if (gamePlayUIObj) gamePlayUIObj->SetActive(v);
  for (auto& c : moreControlsObjs)
    if (c) c->SetActive(v);
}

void UIController::ShowPausePanel() {
  ClickSound();
  eng::Time::setTimeScale(0);
  eng::Debug::LogError("UICONTROLLER: LevelPause");
  if (PausePanel) PausePanel->SetActive(true);
}

void UIController::ResumeFromPause() {
  ClickSound();
  // Time goes back to normal speed, whatever the scale was before the pause.
  eng::Time::setTimeScale(1);
  if (PausePanel) PausePanel->SetActive(false);
}

void UIController::OnChangeViewClick() {
  if (CameraControl* cam = cameraControl) cam->thirdPersonActive = !cam->thirdPersonActive;
}

void UIController::SelectWeapon() {
  if (auto* inv = world().FindObjectOfType<PlayerWeapons>()) inv->SelectWeaponByDov(6);
}

// ---- LevelSettings ----

void LevelSettings::Reflect(eng::Reflector<LevelSettings>& r) {
  // Order 2 comes before the HUD counter's 4, which is why Start below may still find no mode flag
  // in the store.
  r.Field("LevelPositions", &LevelSettings::LevelPositions)
      .Field("MyPlayer", &LevelSettings::MyPlayer)
      .Order(2);
}

void LevelSettings::Awake() {
  if (GameConfiguration::GetStringKeyValue(kInfiniteModeKey) == "No") {
    int gun = GameConfiguration::GetIntegerKeyValue("Selected_Gun", 1);
    eng::Debug::Log("Gun Number  " + std::to_string(gun));
  }
  // Worked out in Awake so that Start has it ready. For an empty list it is 0, which Start rejects
  // before indexing.
  SelectedLevel = EnemyCounter::PlayedLevel(LevelPositions.size(), "LevelSettings");
}

void LevelSettings::OnDestroy() {
  ReleaseInstance(instance, this);
}

// Places the player at a level start: the selected one in a mission, a random one in the infinite
// mode. A duplicate leaves without moving him.
void LevelSettings::Start() {
  if (!ClaimInstance(instance, this)) return;
  std::string infinite = GameConfiguration::GetStringKeyValue(kInfiniteModeKey);
  int n = static_cast<int>(LevelPositions.size());
  int index = 0;
  // No flag (a store that never saw the menu) is a single mission, as the HUD counter,
  // which starts later, then stores it.
  if (infinite != "Yes") {
    index = SelectedLevel;
  } else {
    index = eng::Random::Range(0, n);
    // Detaches the chosen start. Without a parent its local position is its world position, and
    // that is what the player is given below.
    if (index < n && LevelPositions[static_cast<size_t>(index)])
      LevelPositions[static_cast<size_t>(index)]->transform().SetParent(nullptr);
    eng::Debug::Log("Random: " + std::to_string(index));
  }
  // Catches an empty list, an index out of range, an unset entry and a missing player. In each
  // case the player stays where he is.
  if (index < 0 || index >= n || !LevelPositions[static_cast<size_t>(index)] || !MyPlayer) return;
  eng::Transform& from = LevelPositions[static_cast<size_t>(index)]->transform();
  // Local values are copied, so the player lands exactly on the start only if both sit in matching
  // parent frames.
  MyPlayer->transform().setLocalPosition(from.localPosition());
  MyPlayer->transform().setLocalEulerAngles(from.localEulerAngles());
  // The level start wins over the wave manager's spawn point; the look follows it.
  if (auto* look = world().FindObjectOfType<SmoothMouseLook>()) {
    // The look takes the start's world pitch and yaw. Roll is set to 0 so that the view does not
    // begin tilted.
    eng::vec3 e = from.eulerAngles();
    look->originalRotation = eng::math::Euler(e.x, e.y, 0);
  }
}

// ---- LowHealthVignette ----

float LowHealthVignette::Alpha(float hitPoints, float maximumHitPoints, float time) {
  // The maximum is checked first, since a maximum of 0 would make the threshold 0 too. A dead
  // player gets no tint.
  if (maximumHitPoints <= 0 || FPSPlayer::IsDeadAt(hitPoints)) return 0;
  float below = kBelow * maximumHitPoints;
  if (hitPoints >= below) return 0;
  // Depth runs from 0 at the threshold to 1 at no health, and the pulse swings between 0.70 and
  // 1.00. At half the threshold the base is 0.45 + 0.25 = 0.70, so alpha moves between 0.49 and
  // 0.70. Just under the threshold the tint already begins at 0.45 times the pulse, so it is
  // noticeable at once.
  float depth = 1 - hitPoints / below;
  float pulse = 0.85f + 0.15f * std::sin(time * 7.5f);
  return std::clamp((0.45f + 0.5f * depth) * pulse, 0.0f, 1.0f);
}

void LowHealthVignette::LateUpdate() {
  auto* img = GetComponent<eng::ui::Image>();
  if (!img) return;
  FPSPlayer* p = FPSPlayer::Find();
  // Unscaled time keeps the pulse moving while a panel holds the time scale at 0. Without a player
  // the alpha is 0.
  float a = p ? Alpha(p->hitPoints, p->maximumHitPoints, eng::Time::unscaledTime()) : 0;
  img->color.a = a;
  // A fully clear image is disabled, so nothing is drawn while health is high enough.
  img->SetEnabled(a > 0);
}

}  // namespace game
