/*
 * Runs one match from start to payout: it lays out the screen for the mode, handles pause, settles
 * a single win or failure, moves the stored level selection on, and leads to the next scene. The
 * outcome is written once, and later attempts to end the match return early. A win fixes the
 * payout before its panel shows; the level total, talent bonus and doubling are then each credited
 * at most once, guarded by flags in the payout. Destroying the controller settles the total and an
 * owned bonus that are still outstanding. Other code reaches it through the shared instance.
 */
#include "game/match/game_stat.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/text.hpp"
#include "game/frontend/loading.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/match/kill_bar_ui.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {

using Config = GameConfiguration;

bool TeamMode() {
  return Config::GetIntegerKeyValue(Config::KEY_MODE, 0) == 1;
}

void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

void SetText(const eng::Ref<eng::ui::Text>& t, const std::string& s) {
  if (t) t->text = s;
}

ZarvoSoundManager* Sound() {
  return ZarvoSoundManager::_instance.get();
}

MyNPCWaveManager* WaveManager() {
  return MyNPCWaveManager::instance.get();
}

}  // namespace

// The Invoke calls for MoreCoins and DisableTalentsBar pass the same names that are registered
// here, so keep the spellings in step when renaming.
void GameStat::Reflect(eng::Reflector<GameStat>& r) {
  r.Field("isGameComplete", &GameStat::isGameComplete)
      .Field("isGameOver", &GameStat::isGameOver)
      .Field("killer", &GameStat::killer)
      .Field("killed", &GameStat::killed)
      .Field("a", &GameStat::a)
      .Field("FailDueTo", &GameStat::FailDueTo)
      .Field("isClick", &GameStat::isClick)
      .Field("coinsLvl", &GameStat::coinsLvl)
      .Field("percentageCoins", &GameStat::percentageCoins)
      .Field("flagFillImageSpeed", &GameStat::flagFillImageSpeed)
      .Field("headShotImage", &GameStat::headShotImage)
      .Field("zoomImage", &GameStat::zoomImage)
      .Field("onPickupShow", &GameStat::onPickupShow)
      .Field("CollectedText", &GameStat::CollectedText)
      .Field("flagImage", &GameStat::flagImage)
      .Field("playerCrossHairImage", &GameStat::playerCrossHairImage)
      .Field("fireBtns", &GameStat::fireBtns)
      .Field("gameplayUI", &GameStat::gameplayUI)
      .Field("minimap", &GameStat::minimap)
      .Field("miniMapCanvas", &GameStat::miniMapCanvas)
      .Field("GamePlayUI", &GameStat::GamePlayUI)
      .Field("playerCanvas", &GameStat::playerCanvas)
      .Field("startingCam", &GameStat::startingCam)
      .Field("timerMultiplayer", &GameStat::timerMultiplayer)
      .Field("bottomPanelSingle", &GameStat::bottomPanelSingle)
      .Field("bottomPanelMultiplayer", &GameStat::bottomPanelMultiplayer)
      .Field("objectiveText", &GameStat::objectiveText)
      .Field("objectiveMsg", &GameStat::objectiveMsg)
      .Field("PausePanel", &GameStat::PausePanel)
      .Field("FailPanel", &GameStat::FailPanel)
      .Field("failReasonText", &GameStat::failReasonText)
      .Field("CompletePanel", &GameStat::CompletePanel)
      .Field("infiniteResultPanel", &GameStat::infiniteResultPanel)
      .Field("StatsPanel", &GameStat::StatsPanel)
      .Field("weaponSelectionPanel", &GameStat::weaponSelectionPanel)
      .Field("weaponGiftPanel", &GameStat::weaponGiftPanel)
      .Field("VictoryEffect", &GameStat::VictoryEffect)
      .Field("VictoryDefeatText", &GameStat::VictoryDefeatText)
      .Field("rebornScreen", &GameStat::rebornScreen)
      .Field("LoadingPanel", &GameStat::LoadingPanel)
      .Field("loadingScreen", &GameStat::loadingScreen)
      .Field("killBarPrefab", &GameStat::killBarPrefab)
      .Field("contentPanel", &GameStat::contentPanel)
      .Field("myKills", &GameStat::myKills)
      .Field("oponentKills", &GameStat::oponentKills)
      .Field("playerKills", &GameStat::playerKills)
      .Field("talentsBar", &GameStat::talentsBar)
      .Field("health", &GameStat::health)
      .Field("moreCoins", &GameStat::moreCoins)
      .Field("moreBullets", &GameStat::moreBullets)
      .Field("rapidReload", &GameStat::rapidReload)
      .Field("rapidFire", &GameStat::rapidFire)
      .Field("healthObject", &GameStat::healthObject)
      .Field("moreCoinsObject", &GameStat::moreCoinsObject)
      .Field("moreBulletsObject", &GameStat::moreBulletsObject)
      .Field("rapidReloadObject", &GameStat::rapidReloadObject)
      .Field("rapidFireObject", &GameStat::rapidFireObject)
      .Field("moreCoinsImage", &GameStat::moreCoinsImage)
      .Field("moreCoinsText", &GameStat::moreCoinsText)
      .Field("giftBoxes", &GameStat::giftBoxes)
      .Field("fpsPlayer", &GameStat::fpsPlayer)
      .Field("playerWeapons", &GameStat::playerWeapons)
      .Field("flagSprites", &GameStat::flagSprites)
      .Field("iconSprites", &GameStat::iconSprites)
      .Field("enemyNames", &GameStat::enemyNames)
      .Field("teamNames", &GameStat::teamNames)
      .Method("PauseFun", &GameStat::PauseFun)
      .Method("ResumeFun", &GameStat::ResumeFun)
      .Method("SetTimeScaleToZero", &GameStat::SetTimeScaleToZero)
      .Method("CompleteFun", &GameStat::CompleteFun)
      .Method("Complete1", &GameStat::Complete1)
      .Method("FailFun", &GameStat::FailFun)
      .Method("FailFunCall", &GameStat::FailFunCall)
      .Method("Fail1", &GameStat::Fail1)
      .Method("MultiplayerVictory", &GameStat::MultiplayerVictory)
      .Method("NextButtonClicked", &GameStat::NextButtonClicked)
      .Method("Next", &GameStat::Next)
      .Method("Restart", &GameStat::Restart)
      .Method("Home", &GameStat::Home)
      .Method("KillBarPanel", &GameStat::KillBarPanel)
      .Method("DeactiveObject", &GameStat::DeactiveObject)
      .Method("FireBtnDisable", &GameStat::FireBtnDisable)
      .Method("GiftBoxesState", &GameStat::GiftBoxesState)
      .Method("WeaponSelectionPanel", &GameStat::WeaponSelectionPanel)
      .Method("CheckAutoShoot", &GameStat::CheckAutoShoot)
      .Method("CheckTalents", &GameStat::CheckTalents)
      .Method("MoreCoins", &GameStat::MoreCoins)
      .Method("DisableTalentsBar", &GameStat::DisableTalentsBar)
      .Method("ReplayWonLevel", &GameStat::ReplayWonLevel)
      .Coroutine("EnableStatsPanelCR", &GameStat::EnableStatsPanelCR)
      .Coroutine("DeactiveObjectCR", &GameStat::DeactiveObjectCR);
}

// ---- creation and start ----

void GameStat::Awake() {
  SingleTon();
  // SingleTon only requests destruction of a duplicate and then returns, so Awake has to stop here
  // itself or the duplicate would go on to change the shared screen objects.
  if (instance.get() != this) return;

  const bool team = Config::GetIntegerKeyValue(Config::KEY_MODE, 0) != 0;
  const size_t msg = team ? 1 : 0;
  if (team) {
    // The heads-up objects wait for team mode's start countdown.
    if (objectiveMsg.size() > msg) SetText(objectiveText, objectiveMsg[msg]);
    // Current and maximum hit points are set together so the player begins at full health: 40 in
    // this branch, 200 in the other.
    if (fpsPlayer) fpsPlayer->hitPoints = fpsPlayer->maximumHitPoints = 40;
    Show(bottomPanelSingle, false);
    Show(bottomPanelMultiplayer, true);
    Show(timerMultiplayer, true);
  } else {
    for (auto& go : gameplayUI) Show(go, true);
    Show(minimap, true);
    Show(LoadingPanel, false);
    if (objectiveMsg.size() > msg) SetText(objectiveText, objectiveMsg[msg]);
    if (fpsPlayer) fpsPlayer->hitPoints = fpsPlayer->maximumHitPoints = 200;
    Show(bottomPanelSingle, true);
    Show(bottomPanelMultiplayer, false);
  }
  GiftBoxesState(true);
}

void GameStat::SingleTon() {
  // The first controller to wake keeps the slot. A later one destroys its own object and leaves
  // the instance untouched.
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
}

void GameStat::Start() {
  if (instance.get() != this) return;  // a duplicate on its way out
  ++matchesStarted;
  isGameComplete = false;
  isGameOver = false;
  // Pausing, failing and the team end screen all stop time, so a new match has to set the scale
  // back to 1 itself.
  eng::Time::setTimeScale(1);
  DummyVar = 0;
  myPoints = oponentsPoints = playerPoints = 0;
  if (auto* s = Sound()) {
    s->StopBgMusic();
    // The listener is muted only when sound and music are both off; with just one of them off the
    // volume stays as it was.
    if (!ZarvoSoundManager::isSoundON() && !ZarvoSoundManager::isMusicON())
      eng::AudioListener::volume = 0;
  }
}

// ---- pause ----

void GameStat::PauseFun() {
  if (auto* s = Sound()) s->PlayBtnClickSound();
  Show(PausePanel, true);
  eng::Time::setTimeScale(0);
}

void GameStat::ResumeFun() {
  if (auto* s = Sound()) s->PlayBackBtnClickSound();
  Show(PausePanel, false);
  eng::Time::setTimeScale(1);
}

void GameStat::SetTimeScaleToZero() {
  // Stops time again only while the pause panel is really visible, so a call outside a pause has
  // no effect.
  if (PausePanel && PausePanel->activeInHierarchy()) eng::Time::setTimeScale(0);
}

// ---- completion ----

void GameStat::CompleteFun() {
  // One match ends once: a failure already shown is not turned into a win.
  if (outcome_ != Outcome::None) return;
  // Set before anything else happens, so a second CompleteFun or a late FailFun returns at its
  // guard and cannot advance the level or pay again.
  outcome_ = Outcome::Complete;
  endScreen_ = false;

  if (auto* s = Sound()) {
    s->StopBgMusic();
    if (ZarvoSoundManager::isSoundON()) {
      s->PlaySound("iSR-Well_Done");
      s->PlaySound("LevelCOmplete");
    }
  }
  if (auto* w = WaveManager()) w->useTime = false;

  const int env = Config::GetSelectedEnvironment();
  const int selected = Config::GetSelectedLevel(env);
  const int completed = Config::GetCompleteLevel(env);
  // The won level is remembered before the selection moves on, because ReplayWonLevel needs it
  // afterwards.
  wonEnvironment_ = env;
  wonLevel_ = selected;
  // Progress grows only when the furthest level was the one played. With 5 completed, winning 5
  // stores 6, while winning 3 again leaves 5 and just selects 4.
  if (selected == completed && completed <= 18) Config::SetCompleteLevel(env, completed + 1);
  // Winning level 18 wraps the selection to 0, even though the completed count may still rise to
  // 19.
  Config::SetSelectedLevel(env, selected >= 18 ? 0 : selected + 1);

  if (TeamMode()) {
    // The tour moves on, but nothing loads yet: the panel's NEXT goes there, HOME home.
    const int next = TeamTourNext(env);
    Config::SetSelectedEnvironment(next);
    // The tour uses one number for both settings, so moving on to environment 3 also selects level
    // 3 there.
    Config::SetSelectedLevel(next, next);
  }
  Complete1();
}

void GameStat::Complete1() {
  // The total is fixed before the panel shows: its counter reads it when enabled.
  if (auto* w = WaveManager()) {
    // This call comes before totalcash is read, so the amount it leaves there is the amount that
    // gets fixed. Without a wave manager no payout is fixed, and the coin counter falls back to
    // its text.
    w->GameFailrComplete();
    FixPayout(w->totalcash);
  }
  Show(CompletePanel, true);
  StartCoroutine(EnableStatsPanelCR(), "EnableStatsPanelCR");
  // The bonus is queued only for an owned talent 1. If the controller is destroyed before the
  // delay ends, OnDestroy credits the bonus instead.
  if (Config::GetIntegerKeyValue(Config::ItemUnlockedKey(1), 0) == 1) Invoke("MoreCoins", 10);
}

void GameStat::ReplayWonLevel() {
  int env = wonEnvironment_ >= 0 ? wonEnvironment_ : Config::GetSelectedEnvironment();
  // Without a remembered win, the level before the selected one is used, since completing moved
  // the selection one ahead. After level 18 that guess would give -1 and be clamped to 0, which is
  // why the remembered value comes first.
  int level = wonLevel_ >= 0 ? wonLevel_ : Config::GetSelectedLevel(env) - 1;
  Config::SetSelectedLevel(env, level < 0 ? 0 : level);
}

// ---- failure ----

void GameStat::FailFun(std::string Failtype) {
  // A won mission stays won: the clock or the player's death during the victory
  // pause (isGameComplete is already set then) must not fail it.
  if (outcome_ != Outcome::None || isGameComplete) return;
  outcome_ = Outcome::Failed;
  endScreen_ = false;
  FailDueTo = std::move(Failtype);
  // The reason was moved into the field on the line before, so the text must be set from the field
  // and not from the parameter.
  SetText(failReasonText, FailDueTo);
  if (auto* w = WaveManager()) w->GameFailrComplete();
  Fail1();
}

void GameStat::Fail1() {
  if (auto* s = Sound()) {
    s->StopBgMusic();
    if (ZarvoSoundManager::isSoundON()) s->PlaySound("Failed");
  }
  // The two tests are independent: a stored value other than "No" or "Yes" shows neither panel,
  // yet time still stops at the end.
  const std::string infinite = Config::GetStringKeyValue("InfiniteMode");
  if (infinite == "No") {
    Show(FailPanel, true);
    // The coroutine waits in real time, so the stats panel still appears although the time scale
    // drops to 0 below.
    StartCoroutine(EnableStatsPanelCR(), "EnableStatsPanelCR");
    const int env = Config::GetSelectedEnvironment();
    eng::Analytics::LogEvent("Single_Mode_Failed_Env_" + std::to_string(env) + "_Level_" +
                             std::to_string(Config::GetSelectedLevel(env)));
  }
  // The infinite mode's own result panel: it fills and stores the run when it first shows.
  if (infinite == "Yes") Show(infiniteResultPanel, true);
  eng::Time::setTimeScale(0);
}

// ---- team-mode end screen ----

void GameStat::MultiplayerVictory(std::string statement) {
  if (outcome_ != Outcome::None) return;
  // The outcome stays None here, so NextButtonClicked can still settle the match; until then
  // MatchState reports the end screen.
  endScreen_ = true;
  for (auto& go : gameplayUI) Show(go, false);
  Show(minimap, false);
  eng::Time::setTimeScale(0);
  Show(VictoryEffect, true);
  SetText(VictoryDefeatText, statement);
}

void GameStat::NextButtonClicked() {
  Show(VictoryEffect, false);
  eng::Time::setTimeScale(1);
  endScreen_ = false;
  // A draw is a defeat.
  if (oponentsPoints < myPoints)
    CompleteFun();
  else
    FailFunCall();
}

void GameStat::FailFunCall() {
  if (loadingScreen) {
    // The scene name is set before the screen is shown, so whatever runs when the screen is
    // enabled already finds it.
    if (auto* ls = loadingScreen->GetComponent<LoadingScene>())
      ls->next_Scene = eng::SceneManager::activeSceneName();
  }
  Show(loadingScreen, true);
  FailFun("Greater Number of Enemies Kill");
}

// ---- navigation ----

void GameStat::ShowModeLoader() {
  // From here MatchState answers "leaving", whatever the outcome was.
  leaving_ = true;
  if (auto* s = Sound()) s->PlayBtnClickSound();
  Show(TeamMode() ? LoadingPanel : loadingScreen, true);
}

void GameStat::Next() {
  ShowModeLoader();
  DummyVar = 1;
  myPoints = oponentsPoints = playerPoints = 0;
  // The loader component comes from loadingScreen even in team mode, where the panel shown is
  // LoadingPanel. Without it the method ends with the points cleared and no load started.
  Loading* l = loadingScreen ? loadingScreen->GetComponent<Loading>() : nullptr;
  if (!l) return;
  // Team mode goes to the environment its tour selected; every other mode plays the next
  // level in place.
  if (TeamMode()) {
    // Environment E is build scene E + 2; an unknown one plays 0, never a demo scene.
    int env = Config::GetSelectedEnvironment();
    if (env < 0 || env > kLastEnvironment) env = 0;
    StartCoroutine(l->LoadScene(env + kFirstEnvironmentScene));
  } else {
    StartCoroutine(l->LoadScene(eng::SceneManager::activeSceneIndex()));
  }
}

int GameStat::TeamTourNext(int env) {
  if (env < 0 || env > kLastEnvironment) return 0;
  // The last environment wraps to 1 and not to 0, so 0 follows only an environment outside the
  // known range.
  return env == kLastEnvironment ? 1 : env + 1;
}

// Reloads the active scene in either mode and leaves the stored selection alone. After a win that
// selection already points past the won level, unless ReplayWonLevel has put it back first.
void GameStat::Restart() {
  ShowModeLoader();
  myPoints = oponentsPoints = playerPoints = 0;
  if (loadingScreen) {
    if (auto* l = loadingScreen->GetComponent<Loading>())
      StartCoroutine(l->LoadScene(eng::SceneManager::activeSceneIndex()));
  }
}

void GameStat::Home(bool isHome) {
  if (!isHome) DummyVar = 1;
  // Unlike Next and Restart, no LoadScene coroutine is started here; the method shows the loader
  // and clears the points.
  ShowModeLoader();
  myPoints = oponentsPoints = playerPoints = 0;
}

// ---- timed panels ----

eng::Routine GameStat::EnableStatsPanelCR() {
  // Waits in real time because a failure stops the time scale, and a scaled wait would then never
  // finish.
  co_await eng::WaitForSecondsRealtime(1);
  Show(StatsPanel, true);
}

void GameStat::DeactiveObject() {
  StartCoroutine(DeactiveObjectCR(), "DeactiveObjectCR");
}

eng::Routine GameStat::DeactiveObjectCR() {
  co_await eng::WaitForSecondsRealtime(2);
  Show(headShotImage, false);
}

// ---- kill feed ----

void GameStat::KillBarPanel() {
  if (!killBarPrefab) return;
  eng::GameObject* entry = world().Instantiate(killBarPrefab.get(), &transform());
  // The template is usually kept hidden in the scene; its copies are shown.
  entry->SetActive(true);
  // Holds just the newest entry; earlier ones live on under their parent.
  a = entry;
  if (contentPanel) entry->transform().SetParent(&contentPanel->transform(), false);
  entry->transform().setLocalScale({1, 1, 0});
  // killer and killed are read at this moment, so the caller must fill them before asking for a
  // bar.
  if (auto* bar = entry->GetComponent<KillBarUI>()) bar->DisplayUI(killer, killed);
}

// ---- small services ----

void GameStat::FireBtnDisable(bool state) {
  // Despite the name, true shows the fire buttons and false hides them.
  for (auto& go : fireBtns) Show(go, state);
}

void GameStat::GiftBoxesState(bool status) {
  for (auto& go : giftBoxes) Show(go, status);
}

void GameStat::WeaponSelectionPanel() {
  // The flag, not the panel's real state, decides which way to toggle, so code that shows or hides
  // the panel directly must update isClick as well.
  if (isClick) {
    Show(weaponSelectionPanel, false);
    isClick = false;
  } else {
    Show(weaponSelectionPanel, true);
    isClick = true;
  }
}

void GameStat::CheckAutoShoot() {
  CheckTalents();
}

namespace {
// An owned talent's stored level; 0 when not owned or stored below 0.
int TalentLevel(int talent) {
  // Ownership is checked before the level, so a level stored for a talent that is not owned counts
  // as 0.
  if (Config::GetIntegerKeyValue(Config::ItemUnlockedKey(talent), 0) != 1) return 0;
  return std::max(0, Config::GetIntegerKeyValue(Config::ItemLevelKey(talent), 0));
}
// Any level above 0 lists the entry; only levels 1 to 4 have a text.
void BarEntry(int level, const eng::Ref<eng::GameObject>& entry, const eng::Ref<eng::ui::Text>& t,
              const std::array<const char*, 4>& texts) {
  // A level of 5 shows the entry but keeps its old text. The entry is not hidden at level 0;
  // hiding the whole bar takes care of that.
  if (level > 0) Show(entry, true);
  if (level >= 1 && level <= 4) SetText(t, texts[size_t(level - 1)]);
}
constexpr std::array<const char*, 4> kPercentTexts = {"15%", "30%", "45%", "60%"};
}  // namespace

void GameStat::CheckTalents() {
  if (Config::GetIntegerKeyValue("CombatValue", 0) <= 0) return;
  Show(talentsBar, true);
  if (fpsPlayer) BarEntry(fpsPlayer->healthLvl, healthObject, health, kPercentTexts);
  // These levels belong to the weapon in hand, so with no current weapon the ammo, fire rate and
  // reload entries are skipped while health and coins still run.
  WeaponBehavior* w = playerWeapons ? playerWeapons->CurrentWeaponBehaviorComponent.get() : nullptr;
  if (w) {
    BarEntry(w->ammoLvl, moreBulletsObject, moreBullets, kPercentTexts);
    BarEntry(w->fireRateLvl, rapidFireObject, rapidFire, {"15%", "35%", "50", "60"});
    BarEntry(w->reloadLvl, rapidReloadObject, rapidReload, {"10%", "20%", "30%", "40%"});
  }
  // The coin bonus is read from the store here too: nothing else has loaded it yet at a
  // mission's start, and an owned talent belongs on the bar.
  BarEntry(std::max(coinsLvl, TalentLevel(1)), moreCoinsObject, moreCoins, kPercentTexts);
  // Cancelling first restarts the two seconds: a second call 1.5 s after the first hides the bar
  // 3.5 s after the first, not at 2 s.
  CancelInvoke("DisableTalentsBar");
  Invoke("DisableTalentsBar", 2);
}

void GameStat::MoreCoins() {
  if (Config::GetIntegerKeyValue(Config::ItemUnlockedKey(1), 0) != 1) return;
  coinsLvl = TalentLevel(1);
  // Level 3 gives 45. A level outside 1 to 4 keeps the percentage already in the field, and that
  // value is what gets shown and passed on.
  if (coinsLvl >= 1 && coinsLvl <= 4) percentageCoins = 15 * coinsLvl;
  Show(moreCoinsImage, true);
  std::string t = "+";
  t += std::to_string(percentageCoins);
  t += "%";
  SetText(moreCoinsText, t);
  if (auto* w = WaveManager()) w->AddMoreCoins(percentageCoins);
}

void GameStat::DisableTalentsBar() {
  Show(talentsBar, false);
}

// ---- payout ----

void GameStat::CreditCash(long long amount) {
  if (amount <= 0) return;
  // A negative stored balance counts as 0. The sum is made in 64 bits and then capped, so
  // 2147483600 plus 100 stores 2147483647 instead of wrapping to a negative balance.
  long long now = std::max(0, Config::getTotalCash());
  Config::setTotalCash(static_cast<int>(std::min<long long>(INT32_MAX, now + amount)));
}

int GameStat::BonusFor(int total, int percentage) {
  // The division comes first, so only full hundreds earn a bonus: 250 at 15 percent gives 2 * 15 =
  // 30, and a total below 100 gives nothing.
  long long b = static_cast<long long>(std::max(0, total) / 100) * std::max(0, percentage);
  return static_cast<int>(std::min<long long>(INT32_MAX, b));
}

void GameStat::FixPayout(int total) {
  // The first total wins; later calls cannot change an amount that may already have been credited.
  if (payout.fixed) return;
  payout.fixed = true;
  payout.total = std::max(0, total);
  lastPayout = payout;
}

bool GameStat::PayLevelTotal() {
  // False means nothing was credited, either because no total is fixed or because it was paid
  // before. That lets the counter and OnDestroy both call this without paying twice.
  if (!payout.fixed || payout.totalPaid) return false;
  payout.totalPaid = true;
  CreditCash(payout.total);
  lastPayout = payout;
  return true;
}

void GameStat::PayBonus(int bonus) {
  if (!payout.fixed || payout.bonusPaid) return;
  // Even a bonus of 0 uses up the single payment, so a later call with a larger amount is ignored.
  payout.bonusPaid = true;
  payout.bonus = std::max(0, bonus);
  CreditCash(payout.bonus);
  lastPayout = payout;
}

int GameStat::PayDouble() {
  if (!payout.fixed || payout.doublePaid) return 0;
  payout.doublePaid = true;
  // The bonus counts only if it has been paid by now: 1000 with a paid bonus of 150 doubles as
  // 1150, while a bonus paid later is not doubled.
  long long b = static_cast<long long>(payout.total) + (payout.bonusPaid ? payout.bonus : 0);
  payout.doubled = static_cast<int>(std::min<long long>(INT32_MAX, b));
  CreditCash(payout.doubled);
  lastPayout = payout;
  return payout.doubled;
}

void GameStat::OnDestroy() {
  // A duplicate on its way out is not the instance and so pays nothing, and a match that never
  // fixed a total owes nothing.
  if (instance.get() != this || !payout.fixed) return;
  // NEXT, HOME or a reload before the count or the 10 s bonus ran still pays them.
  PayLevelTotal();
  if (!payout.bonusPaid && Config::GetIntegerKeyValue(Config::ItemUnlockedKey(1), 0) == 1) {
    int lvl = TalentLevel(1);
    // The level is read from the store because MoreCoins may not have run yet. A total of 1000 at
    // level 3 pays 10 * 45 = 450.
    int pct = lvl >= 1 && lvl <= 4 ? 15 * lvl : percentageCoins;
    PayBonus(BonusFor(payout.total, pct));
  }
}

// ---- report ----

std::string GameStat::MatchState() {
  GameStat* g = instance.get();
  if (!g) return "none";
  // The order sets the priority: leaving hides the outcome, and a settled outcome hides an open
  // pause panel.
  if (g->leaving_) return "leaving";
  if (g->outcome_ == Outcome::Complete) return "complete";
  if (g->outcome_ == Outcome::Failed) return "failed";
  if (g->endScreen_) return "end_screen";
  if (g->PausePanel && g->PausePanel->activeInHierarchy()) return "paused";
  return "playing";
}

}  // namespace game
