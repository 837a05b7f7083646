#include "game/match/module.hpp"

#include <nlohmann/json.hpp>

#include "game/match/game_stat.hpp"
#include "game/match/kill_bar_ui.hpp"
#include "game/match/stack_layout.hpp"

namespace game::match {
void Install(eng::EngineContext& ctx) {
  eng::Register<GameStat>();
  eng::Register<KillBarUI>();
  eng::Register<StackLayout>();
  ctx.summary["match_state"] = [] { return nlohmann::json(GameStat::MatchState()); };
  ctx.summary["matches_started"] = [] { return nlohmann::json(GameStat::matchesStarted); };
}
}  // namespace game::match
