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
  ctx.summary["my_points"] = [] { return nlohmann::json(GameStat::myPoints); };
  ctx.summary["opponents_points"] = [] { return nlohmann::json(GameStat::oponentsPoints); };
  // Empty until a match fails.
  ctx.summary["fail_reason"] = [] {
    return GameStat::instance ? nlohmann::json(GameStat::instance->FailDueTo)
                              : nlohmann::json(nullptr);
  };
}
}  // namespace game::match
