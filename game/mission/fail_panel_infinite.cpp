/*
 * Compares this run's kills and flags with the stored best, shows both pairs, and keeps the higher
 * figure of each. Start takes the run's figures once, picks the figures to compare them with,
 * fills the texts and only then writes the store, so the panel shows the best from before this
 * run.
 */
#include "game/mission/fail_panel_infinite.hpp"

#include <algorithm>

#include "engine/ui/text.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {
using Config = GameConfiguration;
const std::string kOnce = "Once";
const std::string kKills = "PreviousEnemyKills";
const std::string kFlags = "PreviousFlagCaptured";

// A missing or negative entry reads as zero.
int Stored(const std::string& key) {
  return std::max(0, Config::GetIntegerKeyValue(key, 0));
}
void SetText(const eng::Ref<eng::ui::Text>& t, int v) {
  if (t) t->text = std::to_string(v);
}
}  // namespace

void FailPanelInfinitMode::Reflect(eng::Reflector<FailPanelInfinitMode>& r) {
  using F = FailPanelInfinitMode;
  r.Field("previousEnemyKillsText", &F::previousEnemyKillsText)
      .Field("currentEnemyKillsText", &F::currentEnemyKillsText)
      .Field("previousFlagsCapturedText", &F::previousFlagsCapturedText)
      .Field("currentFlagsCapturedText", &F::currentFlagsCapturedText)
      .Method("UpdateText", &F::UpdateText);
}

int FailPanelInfinitMode::RunKills() {
  // No counter in the scene gives zero kills.
  EnemyCounter* c = EnemyCounter::instance;
  return c ? std::max(0, c->RemainingEnemies) : 0;
}

// The two sources may have counted the same flags, so the larger is taken, not the sum: 2 and 3
// give 3.
int FailPanelInfinitMode::RunFlags() {
  int f = flagsCaptured;
  if (CustomCharacterController* c = CustomCharacterController::instance)
    f = std::max(f, c->flagCapturedNumbers);
  return std::max(0, f);
}

void FailPanelInfinitMode::Start() {
  currentEnemyKills = RunKills();
  currentFlagCaptured = RunFlags();
  if (Config::GetIntegerKeyValue(kOnce, 0) == 0) {
    // The first run ever is its own best.
    previousEnemyKills = currentEnemyKills;
    previousFlagCaptured = currentFlagCaptured;
  } else {
    // The best so far, as stored: a lower run shows beside it and leaves it.
    previousEnemyKills = Stored(kKills);
    previousFlagCaptured = Stored(kFlags);
  }
  UpdateText();
  // With 12 stored, a run of 7 shows 12 beside 7 and leaves 12; a run of 20 shows 12 beside 20 and
  // stores 20.
  Config::SetIntegerKeyValue(kKills, std::max(previousEnemyKills, currentEnemyKills));
  Config::SetIntegerKeyValue(kFlags, std::max(previousFlagCaptured, currentFlagCaptured));
  Config::SetIntegerKeyValue(kOnce, 1);
}

void FailPanelInfinitMode::UpdateText() {
  SetText(previousEnemyKillsText, previousEnemyKills);
  SetText(currentEnemyKillsText, currentEnemyKills);
  SetText(previousFlagsCapturedText, previousFlagCaptured);
  SetText(currentFlagsCapturedText, currentFlagCaptured);
}

}  // namespace game
