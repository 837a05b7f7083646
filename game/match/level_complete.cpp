/*
 * Plays the team-mode result as one coroutine, started once from Start, that reveals the screen's
 * objects step by step. Scores are read from GameStat's static counters, so those must still hold
 * the finished match's values while it runs. A missing object is skipped but its wait is still
 * spent, which keeps the timing the same.
 */
#include "game/match/level_complete.hpp"

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/text.hpp"
#include "game/match/game_stat.hpp"

namespace game {

namespace {
void Show(const eng::Ref<eng::GameObject>& go) {
  if (go) go->SetActive(true);
}
void SetText(const eng::Ref<eng::ui::Text>& t, int v) {
  if (t) t->text = std::to_string(v);
}
}  // namespace

void LevelComplete::Reflect(eng::Reflector<LevelComplete>& r) {
  using L = LevelComplete;
  r.Field("heading", &L::heading)
      .Field("gorillaz", &L::gorillaz)
      .Field("pantherx", &L::pantherx)
      .Field("vsIcon", &L::vsIcon)
      .Field("stemp", &L::stemp)
      .Field("winIcon", &L::winIcon)
      .Field("lossIcon", &L::lossIcon)
      .Field("playerScore", &L::playerScore)
      .Field("oponentScore", &L::oponentScore)
      .Field("btns", &L::btns)
      .Coroutine("Sequence", &L::Sequence);
}

void LevelComplete::Start() {
  StartCoroutine(Sequence(), "Sequence");
}

eng::Routine LevelComplete::Sequence() {
  using W = eng::WaitForSecondsRealtime;
  co_await W(0.8f);
  Show(heading);
  co_await W(1);
  Show(gorillaz);
  Show(pantherx);
  co_await W(1);
  for (auto* t : {&playerScore, &oponentScore}) {
    if (*t) {
      (*t)->gameObject()->SetActive(true);
      SetText(*t, 0);
    }
  }
  co_await W(0.2f);
  Show(vsIcon);
  co_await W(1);
  // With 7 kills the text steps 10, 20, up to 70; with none the loop is skipped and the 0 stays.
  for (int i = 1; i <= GameStat::myPoints; ++i) {
    co_await W(0.01f);
    SetText(playerScore, i * 10);
  }
  co_await W(1);
  for (int j = 1; j <= GameStat::oponentsPoints; ++j) {
    co_await W(0.01f);
    SetText(oponentScore, j * 10);
  }
  co_await W(0.5f);
  Show(stemp);
  co_await W(0.75f);
  // Strict comparison: 5 to 4 shows winIcon, 5 to 5 shows lossIcon.
  Show(Won(GameStat::myPoints, GameStat::oponentsPoints) ? winIcon : lossIcon);
  co_await W(1);
  for (auto& b : btns) Show(b);
}

}  // namespace game
