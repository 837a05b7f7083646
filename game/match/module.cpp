#include "game/match/module.hpp"

#include "game/match/game_stat.hpp"

namespace game::match {
void Install(eng::EngineContext& ctx) {
  eng::Register<GameStat>();
  ctx.summary["match_state"] = [] { return nlohmann::json(GameStat::MatchState()); };
}
}  // namespace game::match
