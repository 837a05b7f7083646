// The mode panel: missions (the mission list first) or the endless mode (straight to the
// weapons). The menu's panels are scene references; the menu scene sets them, and binds the
// MISSIONS and TEAM MATCH cards to its own mode choice ahead of ShowLevelSelection.
#pragma once

#include "engine/core/component.hpp"

namespace game {

// Shows `panel` and every inactive object above it (a panel inside a hidden container
// would otherwise stay invisible). Nothing for an empty reference.
void ShowPanelWithParents(eng::GameObject* panel);

class ModeSelection : public eng::Behaviour {
  SL_COMPONENT(ModeSelection)
 public:
  // The mode panel itself; empty means this component's own object.
  eng::Ref<eng::GameObject> modeSelectionPanel;
  eng::Ref<eng::GameObject> MainMenuPanel;
  eng::Ref<eng::GameObject> LevelSelectionPanel;
  eng::Ref<eng::GameObject> ItemSelectionPanel;
  // When bound (the menu's weapon-screen call), endless mode shows the weapons through it
  // instead of showing ItemSelectionPanel directly.
  eng::Event onShowGunSelection;

  // "InfiniteMode" := "No"; mode panel off, mission list on.
  void ShowLevelSelection();
  // "InfiniteMode" := "Yes" and "SelectMode" := 0; mode panel off, weapons on.
  void ShowGunSelection();
  void GoToMenu();

  static void Reflect(eng::Reflector<ModeSelection>& r) {
    r.Field("modeSelectionPanel", &ModeSelection::modeSelectionPanel)
        .Field("MainMenuPanel", &ModeSelection::MainMenuPanel)
        .Field("LevelSelectionPanel", &ModeSelection::LevelSelectionPanel)
        .Field("ItemSelectionPanel", &ModeSelection::ItemSelectionPanel)
        .Field("onShowGunSelection", &ModeSelection::onShowGunSelection)
        .Method("ShowLevelSelection", &ModeSelection::ShowLevelSelection)
        .Method("ShowGunSelection", &ModeSelection::ShowGunSelection)
        .Method("GoToMenu", &ModeSelection::GoToMenu);
  }

 private:
  eng::GameObject* Panel();
};

}  // namespace game
