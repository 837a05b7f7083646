/*
 * Routes the mode screen's choices: missions go to the level list, endless straight to the
 * weapons. The "InfiniteMode" value stored on the way later tells the weapon screen's BACK where
 * to return.
 */
#include "game/frontend/mode_selection.hpp"

#include "game/frontend/level_manager.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

void ShowPanelWithParents(eng::GameObject* panel) {
  if (!panel) return;
  // An active object stays hidden under an inactive ancestor, so the whole chain up to the root is
  // switched on before the panel.
  for (eng::Transform* t = panel->transform().parent(); t; t = t->parent())
    if (!t->gameObject()->activeSelf()) t->gameObject()->SetActive(true);
  panel->SetActive(true);
}

eng::GameObject* ModeSelection::Panel() {
  return modeSelectionPanel ? modeSelectionPanel.get() : gameObject();
}

void ModeSelection::ShowLevelSelection() {
  LevelManager::trainingChosen = false;
  GameConfiguration::SetStringKeyValue("InfiniteMode", "No");
  Panel()->SetActive(false);
  ShowPanelWithParents(LevelSelectionPanel);
}

void ModeSelection::ShowGunSelection() {
  LevelManager::trainingChosen = false;
  GameConfiguration::SetStringKeyValue("InfiniteMode", "Yes");
  // Endless is a single-player mode whatever was played before.
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MODE, 0);
  Panel()->SetActive(false);
  // Scene bindings and listeners added in code both count; either one replaces showing the panel
  // directly.
  if (!onShowGunSelection.bindings.empty() || onShowGunSelection.listenerCount() > 0)
    onShowGunSelection.Invoke();
  else
    ShowPanelWithParents(ItemSelectionPanel);
}

void ModeSelection::GoToMenu() {
  if (MainMenuPanel) MainMenuPanel->SetActive(true);
  Panel()->SetActive(false);
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBtnClickSound();
}

}  // namespace game
