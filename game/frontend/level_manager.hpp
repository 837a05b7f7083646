// The training list: one flat run of levels opened by "CompletedLevels", the choice stored
// under the bare "Level_Num" key.
#pragma once

#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Button;
class Text;
}  // namespace eng::ui

namespace game {

class LevelManager : public eng::Behaviour {
  SL_COMPONENT(LevelManager)
 public:
  static inline eng::Ref<LevelManager> instance;
  // Set when the training list sent the player to the weapons, cleared when the mission
  // screen or the mode panel is used: the menu's loader reads it to pick the "Training"
  // scene.
  static inline bool trainingChosen = false;

  // Level buttons; child 0 a text with the number, child 1 the selection marker.
  std::vector<eng::Ref<eng::GameObject>> Levels;
  eng::Ref<eng::ui::Button> backBtn;
  eng::Ref<eng::ui::Button> selectBtn;
  eng::Ref<eng::ui::Button> unlockLevelBtn;
  std::string LockedImage;
  std::string UnlockedImage;
  eng::Ref<eng::ui::Text> CashTxt;
  int currLevelsCompleted = 0;
  // The menu's panels.
  eng::Ref<eng::GameObject> LevelSelectionPanel;
  eng::Ref<eng::GameObject> modeSelectionPanel;
  eng::Ref<eng::GameObject> ItemSelectionPanel;
  // When bound (the menu's ShowItemSelectionPanel with true), SELECT shows the weapons
  // through it instead of showing ItemSelectionPanel directly.
  eng::Event onShowItemSelection;

  void LevelClicked(int val);
  void OnSelectBtnCLick();
  void OnBackBtnCLick();
  void UnlockNextLevel();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<LevelManager>& r);

 private:
  void ShowMarker(int index);
};

}  // namespace game
