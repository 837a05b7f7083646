/*
 * Each enabling starts one coroutine that takes four one-second steps, swapping the counter's
 * picture and, when cameras are set, the live camera. It then calls Finish, which restores normal
 * time, brings up the gameplay interface if this runs in a match, and shows the optional waiting
 * screen.
 */
#include "game/frontend/countdown_mm.hpp"

#include "engine/core/time.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/wave_manager.hpp"

namespace game {

void CountDownMM::OnEnable() {
  StartCoroutine(Count(), "Count");
}

void CountDownMM::Cam(size_t i, bool on) {
  if (i < Cams.size() && Cams[i]) Cams[i]->SetActive(on);
}

eng::Routine CountDownMM::Count() {
  for (size_t step = 0; step < 4; ++step) {
    if (!Cams.empty() && step < 3) {
      // Step 1 turns camera 0 off and camera 1 on; the fourth step changes none, so camera 2 stays
      // live until Finish.
      if (step > 0) Cam(step - 1, false);
      Cam(step, true);
    }
    if (counter && step < countingSprites.size()) counter->sprite = countingSprites[step];
    co_await eng::WaitForSeconds(1);
  }
  Finish();
}

void CountDownMM::Finish() {
  eng::Time::setTimeScale(1);
  if (isGameplay) {
    Cam(2, false);
    if (GameStat* g = GameStat::instance.get()) {
      for (auto& ui : g->gameplayUI)
        if (ui) ui->SetActive(true);
      if (g->minimap) g->minimap->SetActive(true);
      if (g->startingCam) g->startingCam->SetActive(false);
    }
    if (MyNPCWaveManager* w = MyNPCWaveManager::instance.get()) w->ActivateTeams();
  }
  if (waitingScreen) waitingScreen->SetActive(true);
  // Last: hiding our own object ends this sequence, and everything above must still run.
  gameObject()->SetActive(false);
}

}  // namespace game
