// The mission screen: environment tabs, the level tiles of the chosen environment (open,
// the chosen one glowing, locked), and in team mode the map cards. Every choice goes
// straight to the store; the screen recomputes itself from the store when shown.
//
// The panel (MenuLevelPanel) holds its tiles, the team map cards (MenuTeamPanel) and the
// training list (MenuTrainingPanel); the menu scene fills in the neighbours through the
// instance's overrides: GunSelection or onShowGunSelection, counterScreen, MainMenuPanel,
// modeSelectionPanel, and the training list's own panel fields.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Button;
class Text;
}  // namespace eng::ui

namespace game {

// The number of environments and of levels per environment the store knows.
inline constexpr int kEnvironmentCount = 5;
inline constexpr int kLevelsPerEnvironment = 20;

// Makes the content check refuse a mission screen whose level, glow or threshold lists are
// shorter than the store's environments and levels (once per process).
void AddLevelSelectionChecks();

class NewLevelSelection : public eng::Behaviour {
  SL_COMPONENT(NewLevelSelection)
 public:
  struct LevelsSpecs {
    std::string levelName;
    eng::Ref<eng::GameObject> lockIcon;
    eng::Ref<eng::GameObject> unlockIcon;
    eng::Ref<eng::ui::Text> levelHeading;
    eng::Ref<eng::ui::Text> levelNumber;
    eng::Ref<eng::GameObject> levelButton;  // its first child shows the lock state picture

    static void Reflect(eng::Reflector<LevelsSpecs>& r) {
      r.Field("levelName", &LevelsSpecs::levelName)
          .Field("lockIcon", &LevelsSpecs::lockIcon)
          .Field("unlockIcon", &LevelsSpecs::unlockIcon)
          .Field("levelHeading", &LevelsSpecs::levelHeading)
          .Field("levelNumber", &LevelsSpecs::levelNumber)
          .Field("levelButton", &LevelsSpecs::levelButton);
    }
  };

  std::vector<LevelsSpecs> Levels;
  std::vector<eng::Ref<eng::GameObject>> LevelGlows;
  eng::Ref<eng::GameObject> singlePlayerLevelsParent;
  eng::Ref<eng::GameObject> multiPlayerLevelsParent;
  // Per environment, the totalPlayedLevels that opens it.
  std::vector<int> levelsToPlayToUnlockNewEnvironment;
  // Nothing raises it, so on enable it becomes the sum of the stored completion values.
  int totalPlayedLevels = 0;
  int Completed_Level = 0;
  int currentEnvironment = 0;
  int SelectedMode = 0;
  int SelectedEnv = -1;
  std::string lockLevelSprite;
  std::string unlockLevelSprite;
  std::string levelClip;
  eng::Ref<eng::GameObject> levelSelection;  // empty: this component's own object
  eng::Ref<eng::GameObject> GunSelection;
  eng::Ref<eng::GameObject> counterScreen;
  eng::Ref<eng::GameObject> RewardPanel;
  // The menu's panels for the way back.
  eng::Ref<eng::GameObject> MainMenuPanel;
  eng::Ref<eng::GameObject> modeSelectionPanel;
  // When bound (the menu's weapon-screen call), NEXT shows the weapons through it instead
  // of showing GunSelection directly.
  eng::Event onShowGunSelection;
  // The training list, shown in place of the missions by its tab.
  eng::Ref<eng::GameObject> trainingPanel;
  // NEXT and FIND MATCH: usable only while the chosen environment is open.
  std::vector<eng::Ref<eng::ui::Button>> playButtons;
  // Per environment: the map card's highlight (the chosen map) and its lock mark.
  std::vector<eng::Ref<eng::GameObject>> mapGlows;
  std::vector<eng::Ref<eng::GameObject>> environmentLocks;

  void SetCurrentEnvironment(int num);
  void SetRandomEnvironment();
  void LevelClicked(int Num);
  void LevelStatusUpdate(int index, bool isUnlock);
  void DisableLevels();
  void GoToGunSelection();
  void OpenCounterScreen();
  void GoToMenu();
  void GoToModeSelection();
  void AwardPanelFalse();
  void ShowTraining();
  void ShowMissions();

  // Whether the environment is open for the current totalPlayedLevels (a missing threshold
  // keeps it shut).
  bool EnvironmentOpen(int env) const;

  void OnEnable() override;

  static void Reflect(eng::Reflector<NewLevelSelection>& r);

 private:
  void HideGlows();
  void RefreshEnvironments();
  void ShowGlow(int index);
  eng::GameObject* Screen();
};

}  // namespace game
