/*
 * Drives a mission screen on which each environment has its own run of levels and opens once
 * enough levels are completed across all environments together. OnEnable rebuilds that total and
 * the current environment from GameConfiguration, paints the level entries and preselects the
 * furthest open level. Picking a level or an environment writes the choice back to
 * GameConfiguration. The painting helpers rely on totalPlayedLevels and currentEnvironment, so
 * both must be set before the locks, glows and play buttons are refreshed. A separate check,
 * registered with the scene loader, reports lists that are too short for the fixed level and
 * environment counts.
 */
#include "game/frontend/level_selection.hpp"

#include <algorithm>

#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/frontend/level_manager.hpp"
#include "game/frontend/mode_selection.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {

// Brings stored or clicked values into the zero-based level range: a negative one becomes 0, one
// too large becomes the last level.
int ClampLevel(int v) {
  return std::clamp(v, 0, kLevelsPerEnvironment - 1);
}

// A stored environment the game does not have plays the first one.
int SafeEnvironment(int env) {
  if (env >= 0 && env < kEnvironmentCount) return env;
  std::string line = "level selection: environment ";
  line += std::to_string(env);
  line += " does not exist, using 0";
  eng::Debug::LogWarning(line);
  return 0;
}

void Warn(const char* list, int index) {
  std::string line = "level selection: ";
  line += list;
  line += " has no entry ";
  line += std::to_string(index);
  eng::Debug::LogWarning(line);
}

// Ignores an empty reference, so panels and icons can be left unassigned in the scene.
void SetActive(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

}  // namespace

void AddLevelSelectionChecks() {
  static bool added = false;
  // Repeated calls register nothing more; otherwise one short list would be reported several
  // times.
  if (added) return;
  added = true;
  eng::SceneLibrary::AddFieldCheck([](const std::string& component, const std::string& field,
                                      const eng::Json&, eng::LoadContext& ctx) {
    // The callback is handed single fields; reacting to one field name queues the size check once
    // per component instead of once for each of its fields.
    if (component != "NewLevelSelection" || field != "type") return;
    // The lists are complete only once the whole file (and its fix-ups) is read.
    std::string where = ctx.objectPath;
    // The path is copied because ctx.objectPath may name another object by the time this runs. ctx
    // is held by reference, so the validator must run while the load context is alive.
    ctx.validators.push_back([where, &ctx] {
      eng::GameObject* go = ctx.findPath ? ctx.findPath(where) : nullptr;
      auto* s = go ? go->GetComponent<NewLevelSelection>() : nullptr;
      if (!s) return;
      // The context's path and field are borrowed to label the errors and put back at the end, so
      // validators that run later find them unchanged.
      std::string savedPath = ctx.objectPath, savedField = ctx.field;
      ctx.objectPath = where;
      // Only a shortage is an error; extra entries pass. With 5 wanted and 3 present the message
      // reads "needs 5 entries (one per level), has 3".
      auto need = [&](const char* name, size_t have, int want, const char* what) {
        if (have >= static_cast<size_t>(want)) return;
        ctx.field = "NewLevelSelection.";
        ctx.field += name;
        std::string m = "needs ";
        m += std::to_string(want);
        m += " entries (one per ";
        m += what;
        m += "), has ";
        m += std::to_string(have);
        ctx.Error(m);
      };
      need("Levels", s->Levels.size(), kLevelsPerEnvironment, "level");
      need("LevelGlows", s->LevelGlows.size(), kLevelsPerEnvironment, "level");
      need("levelsToPlayToUnlockNewEnvironment", s->levelsToPlayToUnlockNewEnvironment.size(),
           kEnvironmentCount, "environment");
      ctx.objectPath = savedPath;
      ctx.field = savedField;
    });
  });
}

void NewLevelSelection::Reflect(eng::Reflector<NewLevelSelection>& r) {
  r.Field("Levels", &NewLevelSelection::Levels)
      .Field("LevelGlows", &NewLevelSelection::LevelGlows)
      .Field("singlePlayerLevelsParent", &NewLevelSelection::singlePlayerLevelsParent)
      .Field("multiPlayerLevelsParent", &NewLevelSelection::multiPlayerLevelsParent)
      .Field("levelsToPlayToUnlockNewEnvironment",
             &NewLevelSelection::levelsToPlayToUnlockNewEnvironment)
      .Field("totalPlayedLevels", &NewLevelSelection::totalPlayedLevels)
      .Field("Completed_Level", &NewLevelSelection::Completed_Level)
      .Field("currentEnvironment", &NewLevelSelection::currentEnvironment)
      .Field("SelectedMode", &NewLevelSelection::SelectedMode)
      .Field("SelectedEnv", &NewLevelSelection::SelectedEnv)
      .Field("lockLevelSprite", &NewLevelSelection::lockLevelSprite)
      .Field("unlockLevelSprite", &NewLevelSelection::unlockLevelSprite)
      .Field("levelClip", &NewLevelSelection::levelClip)
      .Field("levelSelection", &NewLevelSelection::levelSelection)
      .Field("GunSelection", &NewLevelSelection::GunSelection)
      .Field("counterScreen", &NewLevelSelection::counterScreen)
      .Field("RewardPanel", &NewLevelSelection::RewardPanel)
      .Field("MainMenuPanel", &NewLevelSelection::MainMenuPanel)
      .Field("modeSelectionPanel", &NewLevelSelection::modeSelectionPanel)
      .Field("onShowGunSelection", &NewLevelSelection::onShowGunSelection)
      .Field("trainingPanel", &NewLevelSelection::trainingPanel)
      .Field("playButtons", &NewLevelSelection::playButtons)
      .Field("mapGlows", &NewLevelSelection::mapGlows)
      .Field("environmentLocks", &NewLevelSelection::environmentLocks)
      .Method("ShowTraining", &NewLevelSelection::ShowTraining)
      .Method("ShowMissions", &NewLevelSelection::ShowMissions)
      .Method("SetCurrentEnvironment", &NewLevelSelection::SetCurrentEnvironment)
      .Method("SetRandomEnvironment", &NewLevelSelection::SetRandomEnvironment)
      .Method("LevelClicked", &NewLevelSelection::LevelClicked)
      .Method("DisableLevels", &NewLevelSelection::DisableLevels)
      .Method("GoToGunSelection", &NewLevelSelection::GoToGunSelection)
      .Method("OpenCounterScreen", &NewLevelSelection::OpenCounterScreen)
      .Method("GoToMenu", &NewLevelSelection::GoToMenu)
      .Method("GoToModeSelection", &NewLevelSelection::GoToModeSelection)
      .Method("AwardPanelFalse", &NewLevelSelection::AwardPanelFalse);
}

// Falls back to this component's own object, so callers can use the result without a null test.
eng::GameObject* NewLevelSelection::Screen() {
  return levelSelection ? levelSelection.get() : gameObject();
}

// The threshold is inclusive: a total of 10 opens an environment that asks for 10. One without a
// threshold entry stays closed with a warning. Callers that want environment 0 open regardless of
// its entry test for it themselves.
bool NewLevelSelection::EnvironmentOpen(int env) const {
  if (env < 0 || env >= static_cast<int>(levelsToPlayToUnlockNewEnvironment.size())) {
    Warn("levelsToPlayToUnlockNewEnvironment", env);
    return false;
  }
  return totalPlayedLevels >= levelsToPlayToUnlockNewEnvironment[env];
}

// Sets the look of one entry and also whether its button reacts. That second part is what keeps a
// locked level from being chosen, since LevelClicked limits the number but does not ask whether
// the level is open.
void NewLevelSelection::LevelStatusUpdate(int index, bool isUnlock) {
  if (index < 0 || index >= static_cast<int>(Levels.size())) {
    Warn("Levels", index);
    return;
  }
  LevelsSpecs& e = Levels[index];
  SetActive(e.lockIcon, !isUnlock);
  SetActive(e.unlockIcon, isUnlock);
  if (e.levelButton) {
    if (auto* b = e.levelButton->GetComponent<eng::Button>()) b->interactable = isUnlock;
    // The sprite belongs to the button's first child, so the child count is checked before that
    // child is fetched.
    if (e.levelButton->transform().childCount() > 0)
      if (auto* img =
              e.levelButton->transform().GetChild(0)->gameObject()->GetComponent<eng::Image>())
        img->sprite = isUnlock ? unlockLevelSprite : lockLevelSprite;
  }
  if (e.levelHeading) e.levelHeading->text = isUnlock ? "Play This Mission" : "Open This Mission";
  if (e.levelNumber) {
    if (isUnlock) {
      std::string n = "LEVEL ";
      // Players see numbers from 1: index 0 reads "LEVEL 1".
      n += std::to_string(index + 1);
      e.levelNumber->text = n;
    } else {
      e.levelNumber->text = "LOCKED";
    }
  }
}

void NewLevelSelection::DisableLevels() {
  for (int i = 0; i < static_cast<int>(Levels.size()); ++i) LevelStatusUpdate(i, false);
}

void NewLevelSelection::HideGlows() {
  for (auto& g : LevelGlows) SetActive(g, false);
}

// Does not clear the other glows; call HideGlows first to keep a single one lit.
void NewLevelSelection::ShowGlow(int index) {
  if (index < 0 || index >= static_cast<int>(LevelGlows.size())) {
    Warn("LevelGlows", index);
    return;
  }
  SetActive(LevelGlows[index], true);
}

// The order matters: the total and currentEnvironment come first, because the level entries, the
// preselected level and the environment locks are all derived from them.
void NewLevelSelection::OnEnable() {
  totalPlayedLevels = 0;
  for (int env = 0; env < kEnvironmentCount; ++env)
    totalPlayedLevels += ClampLevel(GameConfiguration::GetCompleteLevel(env));
  currentEnvironment = SafeEnvironment(GameConfiguration::GetSelectedEnvironment());
  Completed_Level = ClampLevel(GameConfiguration::GetCompleteLevel(currentEnvironment));
  bool team = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MODE, 0) != 0;
  SetActive(trainingPanel, false);
  SetActive(multiPlayerLevelsParent, team);
  SetActive(singlePlayerLevelsParent, !team);
  // The comparison includes the stored value itself: 2 opens indexes 0, 1 and 2, so the entry at
  // the stored index is playable too.
  for (int i = 0; i < static_cast<int>(Levels.size()); ++i)
    LevelStatusUpdate(i, Completed_Level >= i);
  // Goes through the click path, so showing the screen also stores the selection, logs the event
  // and plays levelClip when one is set.
  LevelClicked(Completed_Level);
  RefreshEnvironments();
}

// Call after any change to currentEnvironment or totalPlayedLevels. Environment 0 never shows a
// lock, and the play buttons react only while the environment on view is open.
void NewLevelSelection::RefreshEnvironments() {
  for (int env = 0; env < static_cast<int>(environmentLocks.size()); ++env)
    SetActive(environmentLocks[env], env != 0 && !EnvironmentOpen(env));
  for (int env = 0; env < static_cast<int>(mapGlows.size()); ++env)
    SetActive(mapGlows[env], env == currentEnvironment);
  bool open = currentEnvironment == 0 || EnvironmentOpen(currentEnvironment);
  for (auto& b : playButtons)
    if (b) b->interactable = open;
}

void NewLevelSelection::ShowTraining() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBtnClickSound();
  SetActive(singlePlayerLevelsParent, false);
  SetActive(multiPlayerLevelsParent, false);
  SetActive(trainingPanel, true);
}

// Reads the mode again and shows the parent that fits it, undoing ShowTraining, which hides both.
void NewLevelSelection::ShowMissions() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBtnClickSound();
  SetActive(trainingPanel, false);
  bool team = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MODE, 0) != 0;
  SetActive(multiPlayerLevelsParent, team);
  SetActive(singlePlayerLevelsParent, !team);
}

// Expects a zero-based index. The level and its environment are stored together, so the pair
// always matches; environment 2 with level 4 logs "Selected_Environment_2_Selected_Level_4".
void NewLevelSelection::LevelClicked(int Num) {
  Num = ClampLevel(Num);
  if (ZarvoSoundManager::_instance && !levelClip.empty())
    ZarvoSoundManager::_instance->PlaySoundClip(levelClip);
  HideGlows();
  ShowGlow(Num);
  // currentEnvironment, not the stored one: a stored value out of range plays environment 0.
  GameConfiguration::SetSelectedLevel(currentEnvironment, Num);
  GameConfiguration::SetSelectedEnvironment(currentEnvironment);
  std::string event = "Selected_Environment_";
  event += std::to_string(currentEnvironment);
  event += "_Selected_Level_";
  event += std::to_string(Num);
  eng::Analytics::LogEvent(event);
}

// A closed environment can still be viewed, and it is stored as the selection before its state is
// checked. Its entries stay locked, and RefreshEnvironments disables the play buttons for it.
void NewLevelSelection::SetCurrentEnvironment(int num) {
  num = SafeEnvironment(num);
  std::string event = "Mode_Selected_";
  event += std::to_string(num);
  eng::Analytics::LogEvent(event);
  SelectedMode = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MODE, 0);
  SelectedEnv = num;
  if (ZarvoSoundManager::_instance && !levelClip.empty())
    ZarvoSoundManager::_instance->PlaySoundClip(levelClip);
  GameConfiguration::SetSelectedEnvironment(num);
  // Must be set before the calls below: LevelClicked stores its choice under currentEnvironment,
  // and RefreshEnvironments picks the map glow from it.
  currentEnvironment = num;

  if (SelectedMode == 1) {
    // In team mode the map of environment E is level index E, and only entry 0 shows.
    bool open = num == 0 || EnvironmentOpen(num);
    // Limited to an open environment whose unlocked flag still reads 0. Without the flag test,
    // each later visit would write the completed level back to 1 over further progress.
    if (num != 0 && open &&
        GameConfiguration::GetIntegerKeyValue(GameConfiguration::UnlockedKey(num), 0) == 0) {
      GameConfiguration::SetUnlockedEnvironment(num, 1);
      GameConfiguration::SetOnceEnvironment(num, 1);
      GameConfiguration::SetCompleteLevel(num, 1);
      LevelClicked(1);
    }
    // Everything is locked first, so entries left open by the environment viewed before do not
    // carry over.
    DisableLevels();
    if (open) LevelStatusUpdate(0, true);
    HideGlows();
    // Replaces the level that LevelClicked may have stored above. Environment 2 stores level index
    // 2, while the glow goes to entry 0.
    GameConfiguration::SetSelectedLevel(num, num);
    ShowGlow(0);
    RefreshEnvironments();
    return;
  }

  DisableLevels();
  int c = ClampLevel(GameConfiguration::GetCompleteLevel(num));
  if (EnvironmentOpen(num)) {
    // Limits the loop to the entries that exist. With c at 4 and 3 entries, shown is 2, so indexes
    // 0 to 2 open and the warning names 4; with an empty list shown is -1 and the loop does not
    // run.
    int shown = std::min(c, static_cast<int>(Levels.size()) - 1);
    for (int i = 0; i <= shown; ++i) LevelStatusUpdate(i, true);
    if (shown < c) Warn("Levels", c);
  }
  HideGlows();
  ShowGlow(c);
  RefreshEnvironments();
}

void NewLevelSelection::SetRandomEnvironment() {
  SetCurrentEnvironment(eng::Random::Range(0, 3));
}

void NewLevelSelection::GoToGunSelection() {
  // Cleared before the event runs, so its handler does not see a training choice left from
  // earlier.
  LevelManager::trainingChosen = false;
  Screen()->SetActive(false);
  // A bound or listening handler takes over completely; GunSelection is shown directly only when
  // there is none.
  if (!onShowGunSelection.bindings.empty() || onShowGunSelection.listenerCount() > 0)
    onShowGunSelection.Invoke();
  else
    ShowPanelWithParents(GunSelection);
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBtnClickSound();
}

void NewLevelSelection::OpenCounterScreen() {
  LevelManager::trainingChosen = false;
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBtnClickSound();
  Screen()->SetActive(false);
  ShowPanelWithParents(counterScreen);
}

void NewLevelSelection::GoToMenu() {
  SetActive(MainMenuPanel, true);
  Screen()->SetActive(false);
  // levelSelection may be a different object from this one, so both are switched off. With this
  // object inactive, the next time it is shown OnEnable reads the stored progress again.
  gameObject()->SetActive(false);
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBackBtnClickSound();
}

void NewLevelSelection::GoToModeSelection() {
  // Leaves before anything is hidden, because without a panel to go to the player would face an
  // empty screen.
  if (!modeSelectionPanel) return;
  Screen()->SetActive(false);
  modeSelectionPanel->SetActive(true);
  gameObject()->SetActive(false);
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlayBackBtnClickSound();
}

void NewLevelSelection::AwardPanelFalse() {
  SetActive(RewardPanel, false);
}

}  // namespace game
