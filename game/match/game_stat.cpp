#include "game/match/game_stat.hpp"

namespace game {

void GameStat::Reflect(eng::Reflector<GameStat>& r) {
  r.Field("isGameComplete", &GameStat::isGameComplete)
      .Field("isGameOver", &GameStat::isGameOver)
      .Field("FailDueTo", &GameStat::FailDueTo)
      .Field("flagFillImageSpeed", &GameStat::flagFillImageSpeed)
      .Field("objectiveMsg", &GameStat::objectiveMsg);
}

void GameStat::Awake() {}
void GameStat::Start() {}
void GameStat::SingleTon() {}
void GameStat::PauseFun() {}
void GameStat::ResumeFun() {}
void GameStat::SetTimeScaleToZero() {}
void GameStat::CompleteFun() {}
void GameStat::Complete1() {}
void GameStat::FailFun(std::string) {}
void GameStat::FailFunCall() {}
void GameStat::Fail1() {}
void GameStat::MultiplayerVictory(std::string) {}
void GameStat::NextButtonClicked() {}
void GameStat::Next() {}
void GameStat::Restart() {}
void GameStat::Home(bool) {}
void GameStat::KillBarPanel() {}
void GameStat::DeactiveObject() {}
void GameStat::FireBtnDisable(bool) {}
void GameStat::GiftBoxesState(bool) {}
void GameStat::WeaponSelectionPanel() {}
void GameStat::CheckAutoShoot() {}
void GameStat::CheckTalents() {}
void GameStat::MoreCoins() {}
void GameStat::DisableTalentsBar() {}
void GameStat::ReplayWonLevel() {}
eng::Routine GameStat::EnableStatsPanelCR() {
  co_return;
}
eng::Routine GameStat::DeactiveObjectCR() {
  co_return;
}
std::string GameStat::MatchState() {
  return instance ? "playing" : "none";
}

}  // namespace game
