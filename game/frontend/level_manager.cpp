/*
 * Runs a flat list of training levels from stored progress to the weapon screen. Awake wires the
 * buttons, then Start reads the completed count, paints each level open or locked and stores the
 * highest open one as the selection. A click on an open level replaces that stored choice, and
 * SELECT hands over to the weapons through the bound event or, without one, by showing the panel
 * directly. Level numbers are 1-based in storage and in clicks, while Levels and its markers are
 * indexed from 0.
 */
#include "game/frontend/level_manager.hpp"

#include <algorithm>

#include "engine/platform/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/frontend/mode_selection.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {
void Click() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBtnClickSound();
}
// Null when the object is missing or has too few children, so callers test the result instead of
// counting first.
eng::GameObject* Child(eng::GameObject* go, int i) {
  if (!go || go->transform().childCount() <= i) return nullptr;
  return go->transform().GetChild(i)->gameObject();
}
}  // namespace

void LevelManager::Reflect(eng::Reflector<LevelManager>& r) {
  r.Field("Levels", &LevelManager::Levels)
      .Field("backBtn", &LevelManager::backBtn)
      .Field("selectBtn", &LevelManager::selectBtn)
      .Field("unlockLevelBtn", &LevelManager::unlockLevelBtn)
      .Field("LockedImage", &LevelManager::LockedImage)
      .Field("UnlockedImage", &LevelManager::UnlockedImage)
      .Field("CashTxt", &LevelManager::CashTxt)
      .Field("currLevelsCompleted", &LevelManager::currLevelsCompleted)
      .Field("LevelSelectionPanel", &LevelManager::LevelSelectionPanel)
      .Field("modeSelectionPanel", &LevelManager::modeSelectionPanel)
      .Field("ItemSelectionPanel", &LevelManager::ItemSelectionPanel)
      .Field("onShowItemSelection", &LevelManager::onShowItemSelection)
      .Method("LevelClicked", &LevelManager::LevelClicked)
      .Method("OnSelectBtnCLick", &LevelManager::OnSelectBtnCLick)
      .Method("OnBackBtnCLick", &LevelManager::OnBackBtnCLick)
      .Method("UnlockNextLevel", &LevelManager::UnlockNextLevel);
}

void LevelManager::Awake() {
  instance = this;
  if (backBtn) backBtn->onClick.AddListener([this] { OnBackBtnCLick(); });
  if (selectBtn) selectBtn->onClick.AddListener([this] { OnSelectBtnCLick(); });
  if (unlockLevelBtn) unlockLevelBtn->onClick.AddListener([this] { UnlockNextLevel(); });
}

void LevelManager::OnDestroy() {
  // Clears the shared pointer only while it still names this object, so a newer instance that has
  // already registered itself is kept.
  if (instance.get() == this) instance = nullptr;
}

// Every marker is switched off before the range check, so at most one is lit and a bad index
// leaves none.
void LevelManager::ShowMarker(int index) {
  for (auto& l : Levels)
    if (auto* m = Child(l, 1)) m->SetActive(false);
  if (index < 0 || index >= static_cast<int>(Levels.size())) {
    std::string line = "level list: no button ";
    line += std::to_string(index + 1);
    eng::Debug::LogWarning(line);
    return;
  }
  if (auto* m = Child(Levels[index], 1)) m->SetActive(true);
}

void LevelManager::Start() {
  eng::Debug::Log("A");
  // A stored count beyond the list (or below 1) opens what exists.
  int buttons = std::max(1, static_cast<int>(Levels.size()));
  // With 12 buttons a stored 0 becomes 1 and a stored 20 becomes 12. The floor of 1 on buttons
  // matters for an empty list, as std::clamp requires its upper bound not to be below its lower
  // one.
  currLevelsCompleted = std::clamp(
      GameConfiguration::GetIntegerKeyValue(GameConfiguration::CompletedLevelsKey, 0), 1, buttons);
  std::string line = "thse are completed levels sor far : ";
  line += std::to_string(currLevelsCompleted);
  eng::Debug::Log(line);
  if (CashTxt) CashTxt->text = std::to_string(GameConfiguration::getTotalCash());
  for (int i = 0; i < static_cast<int>(Levels.size()); ++i) {
    eng::GameObject* b = Levels[i];
    if (!b) continue;
    // A count of 3 opens indexes 0 to 2, which are labelled 1 to 3.
    bool open = i < currLevelsCompleted;
    if (auto* img = b->GetComponent<eng::Image>()) img->sprite = open ? UnlockedImage : LockedImage;
    if (auto* t = Child(b, 0))
      if (auto* text = t->GetComponent<eng::Text>()) text->text = std::to_string(i + 1);
  }
  ShowMarker(currLevelsCompleted - 1);
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::SelectedLevelKey, currLevelsCompleted);
}

void LevelManager::LevelClicked(int val) {
  // A locked or non-positive number changes neither the stored level nor the marker; the click is
  // still heard.
  if (val >= 1 && currLevelsCompleted >= val) {
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::SelectedLevelKey, val);
    ShowMarker(val - 1);
  }
  Click();
}

void LevelManager::OnSelectBtnCLick() {
  Click();
  // Set before the event fires, so a handler that reads it already sees the training choice.
  trainingChosen = true;
  if (!onShowItemSelection.bindings.empty() || onShowItemSelection.listenerCount() > 0)
    onShowItemSelection.Invoke(true);
  else
    ShowPanelWithParents(ItemSelectionPanel);
}

void LevelManager::OnBackBtnCLick() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBackBtnClickSound();
  if (LevelSelectionPanel) LevelSelectionPanel->SetActive(false);
  // Hiding the list alone would leave nothing on screen.
  if (modeSelectionPanel) modeSelectionPanel->SetActive(true);
}

void LevelManager::UnlockNextLevel() {
  Click();
}

}  // namespace game
