// The per-match controller of a gameplay scene: pause and resume, completion, failure,
// the team-mode end screen, navigation out of the match, the kill feed and a few
// heads-up services. One per scene, reached through GameStat::instance.
//
// Everything the kit, the wave manager and the panels touch is a public field or
// operation here; the UI and kit classes are only named, so this header stays cheap.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Text;
class Image;
}  // namespace eng::ui

namespace game {

class FPSPlayer;
class PlayerWeapons;

// What a completion pays, each part credited once however often the panel shows, and
// whatever is still unpaid credited when the match is left.
struct MatchPayout {
  bool fixed = false;  // the level total is known
  int total = 0;
  bool totalPaid = false;
  int bonus = 0;  // the more-coins talent's share
  bool bonusPaid = false;
  int doubled = 0;  // what the rewarded video credited again
  bool doublePaid = false;
};

class GameStat : public eng::Behaviour {
  SL_COMPONENT(GameStat)
 public:
  // ---- class-wide values: they live across scene loads ----
  static inline eng::Ref<GameStat> instance;
  // 1 = the menu opens on level selection instead of its main panel.
  static inline int DummyVar = 0;
  static inline int myPoints = 0;        // team-mode kills of the player's side
  static inline int oponentsPoints = 0;  // team-mode kills of the opposing side
  static inline int playerPoints = 0;    // kills made by the player himself

  // ---- per-scene state ----
  bool isGameComplete = false;
  bool isGameOver = false;
  std::string killer;  // names for the next kill-feed entry
  std::string killed;
  eng::Ref<eng::GameObject> a;  // the kill-feed entry created last
  std::string FailDueTo;
  bool isClick = false;  // the weapon selection panel is shown by WeaponSelectionPanel
  int coinsLvl = 0;
  int percentageCoins = 0;
  float flagFillImageSpeed = 0;

  // ---- heads-up display ----
  eng::Ref<eng::GameObject> headShotImage;
  eng::Ref<eng::GameObject> zoomImage;  // sniper scope overlay
  eng::Ref<eng::ui::Image> onPickupShow;
  eng::Ref<eng::ui::Text> CollectedText;
  eng::Ref<eng::ui::Image> flagImage;
  eng::Ref<eng::ui::Image> playerCrossHairImage;
  std::vector<eng::Ref<eng::GameObject>> fireBtns;
  std::vector<eng::Ref<eng::GameObject>> gameplayUI;
  eng::Ref<eng::GameObject> minimap;
  eng::Ref<eng::GameObject> miniMapCanvas;
  eng::Ref<eng::GameObject> GamePlayUI;
  eng::Ref<eng::GameObject> playerCanvas;
  eng::Ref<eng::GameObject> startingCam;
  eng::Ref<eng::GameObject> timerMultiplayer;

  // ---- bottom panels, one shown by mode ----
  eng::Ref<eng::GameObject> bottomPanelSingle;
  eng::Ref<eng::GameObject> bottomPanelMultiplayer;

  // ---- objective line: [0] single and infinite play, [1] team mode ----
  eng::Ref<eng::ui::Text> objectiveText;
  std::vector<std::string> objectiveMsg;

  // ---- panels ----
  eng::Ref<eng::GameObject> PausePanel;
  eng::Ref<eng::GameObject> FailPanel;
  eng::Ref<eng::ui::Text> failReasonText;  // on the failure panel: why the match was lost
  eng::Ref<eng::GameObject> CompletePanel;
  eng::Ref<eng::GameObject> infiniteResultPanel;  // the infinite mode's result panel
  eng::Ref<eng::GameObject> StatsPanel;
  eng::Ref<eng::GameObject> weaponSelectionPanel;
  eng::Ref<eng::GameObject> weaponGiftPanel;
  eng::Ref<eng::GameObject> VictoryEffect;
  eng::Ref<eng::ui::Text> VictoryDefeatText;  // may be missing
  eng::Ref<eng::GameObject> rebornScreen;
  eng::Ref<eng::GameObject> LoadingPanel;   // team-mode loading object
  eng::Ref<eng::GameObject> loadingScreen;  // carries LoadingScene and Loading

  // ---- kill feed ----
  eng::Ref<eng::GameObject> killBarPrefab;  // template carrying a KillBarUI
  eng::Ref<eng::GameObject> contentPanel;   // parent of the entries

  // ---- team-mode counters ----
  eng::Ref<eng::ui::Text> myKills;
  eng::Ref<eng::ui::Text> oponentKills;
  eng::Ref<eng::ui::Text> playerKills;

  // ---- talents bar ----
  eng::Ref<eng::GameObject> talentsBar;
  eng::Ref<eng::ui::Text> health;
  eng::Ref<eng::ui::Text> moreCoins;
  eng::Ref<eng::ui::Text> moreBullets;
  eng::Ref<eng::ui::Text> rapidReload;
  eng::Ref<eng::ui::Text> rapidFire;
  eng::Ref<eng::GameObject> healthObject;
  eng::Ref<eng::GameObject> moreCoinsObject;
  eng::Ref<eng::GameObject> moreBulletsObject;
  eng::Ref<eng::GameObject> rapidReloadObject;
  eng::Ref<eng::GameObject> rapidFireObject;
  eng::Ref<eng::GameObject> moreCoinsImage;
  eng::Ref<eng::ui::Text> moreCoinsText;

  // ---- gift boxes ----
  std::vector<eng::Ref<eng::GameObject>> giftBoxes;

  // ---- player ----
  eng::Ref<FPSPlayer> fpsPlayer;
  eng::Ref<PlayerWeapons> playerWeapons;

  // ---- squad look (picture names and name pools for the name tags) ----
  // Every flag and portrait the game draws; a scene may narrow them.
  std::vector<std::string> flagSprites{
      "ui/flags/Layer 12", "ui/flags/Layer 23", "ui/flags/Layer 31", "ui/flags/Layer 44",
      "ui/flags/Layer 58", "ui/flags/Layer 67", "ui/flags/Layer 75", "ui/flags/Layer 86"};
  std::vector<std::string> iconSprites{
      "ui/avatars/Player_0",   "ui/avatars/Player_1",   "ui/avatars/Player_2",
      "ui/avatars/Player_3",   "ui/avatars/Player_4",   "ui/avatars/Player_5",
      "ui/avatars/Player_6",   "ui/avatars/Player_7",   "ui/avatars/Opponent_0",
      "ui/avatars/Opponent_1", "ui/avatars/Opponent_2", "ui/avatars/Opponent_3",
      "ui/avatars/Opponent_4", "ui/avatars/Opponent_5", "ui/avatars/Opponent_6",
      "ui/avatars/Opponent_7"};
  std::vector<std::string> enemyNames;
  std::vector<std::string> teamNames;

  // ---- lifecycle ----
  void Awake() override;      // SingleTon, then hit points and heads-up display by mode
  void Start() override;      // flags, time scale, counters, music
  void OnDestroy() override;  // pays what the completion still owes

  using Payout = MatchPayout;
  Payout payout;
  // The payout of the match that fixed one last; survives the next scene load.
  static inline Payout lastPayout;
  // Fixes the level total (first call only).
  void FixPayout(int total);
  // Credits the level total if it is still owed; false when it was paid before.
  bool PayLevelTotal();
  // Credits the coin bonus once.
  void PayBonus(int bonus);
  // Credits B = total + paid bonus once and returns it; 0 on later calls or with no total.
  int PayDouble();
  // The bonus for a total at a percentage: whole hundredths of the total.
  static int BonusFor(int total, int percentage);
  // Adds to the saved coins, saturating at the 32-bit maximum (and never below 0).
  static void CreditCash(long long amount);

  // ---- operations ----
  void SingleTon();
  void PauseFun();
  void ResumeFun();
  void SetTimeScaleToZero();
  void CompleteFun();
  void Complete1();
  void FailFun(std::string Failtype);
  void FailFunCall();
  void Fail1();
  void MultiplayerVictory(std::string statement);
  void NextButtonClicked();
  void Next();
  void Restart();
  void Home(bool isHome);
  void KillBarPanel();
  void DeactiveObject();
  void FireBtnDisable(bool state);
  void GiftBoxesState(bool status);
  void WeaponSelectionPanel();
  void CheckAutoShoot();
  void CheckTalents();
  void MoreCoins();
  void DisableTalentsBar();

  // The completion panel's replay: selects the level just won again. Safe after the
  // wrap from the last level to 0, where stepping back by one would give -1.
  void ReplayWonLevel();

  // Team mode's tour after a win: environments 0, 1, 2, 3, 4, then back to 1; anything
  // outside goes to 0.
  static constexpr int kLastEnvironment = 4;
  static constexpr int kFirstEnvironmentScene = 2;  // build index of environment 0
  static int TeamTourNext(int env);

  eng::Routine EnableStatsPanelCR();
  eng::Routine DeactiveObjectCR();

  // "none" (no live controller), "playing", "paused", "end_screen", "complete", "failed",
  // "leaving" (next, restart or home was chosen).
  static std::string MatchState();
  // Controllers started in this run: a restart or next level counts one more.
  static inline int matchesStarted = 0;

  static void Reflect(eng::Reflector<GameStat>& r);  // in game_stat.cpp

 private:
  // The click sound and the loading object of the mode, for next, restart and home.
  void ShowModeLoader();

  enum class Outcome { None, Complete, Failed };
  Outcome outcome_ = Outcome::None;
  bool endScreen_ = false;
  bool leaving_ = false;
  int wonEnvironment_ = -1;  // environment and level of the last completion
  int wonLevel_ = -1;
};

}  // namespace game
