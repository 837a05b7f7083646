/*
 * Registers the match components with the engine and publishes match facts as named summary
 * entries. Each entry is a function that reads live state when it is called, so nothing is
 * captured at install time. Entries that depend on an object in the scene return JSON null while
 * it is absent; those built on static counters still give a value between matches.
 */
#include "game/match/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/fps_player.hpp"
#include "game/match/coin_animate.hpp"
#include "game/match/game_stat.hpp"
#include "game/match/kill_bar_ui.hpp"
#include "game/match/level_complete.hpp"
#include "game/match/stack_layout.hpp"
#include "game/match/talents_manager.hpp"

namespace game::match {
void Install(eng::EngineContext& ctx) {
  eng::Register<GameStat>();
  eng::Register<KillBarUI>();
  eng::Register<CoinAnimate>();
  eng::Register<DoubleCoin>();
  eng::Register<LevelComplete>();
  eng::Register<StackLayout>();
  eng::Register<TalentsManager>();
  // Guards against a second Install in the same process adding the content check twice; the
  // registrations and summary entries are not covered by it.
  static bool checkAdded = false;
  if (!checkAdded) {
    checkAdded = true;
    eng::SceneLibrary::AddContentCheck(CheckTalentsContent);
  }
  // While a menu with the talents screen is loaded: upgrades bought and the combat value.
  ctx.summary["talents"] = [] {
    if (!TalentsManager::instance) return nlohmann::json(nullptr);
    nlohmann::json levels = nlohmann::json::array();
    // The array is ordered by talent index, so position i holds the saved level of talent i.
    for (int i = 0; i < TalentsManager::kTalents; ++i)
      levels.push_back(TalentsManager::SavedLevel(i));
    return nlohmann::json{{"price_index", TalentsManager::PriceIndex()},
                          {"combat_value", eng::Prefs::GetInt(TalentsManager::CombatValueKey)},
                          {"levels", levels}};
  };
  // The newest completion's payout: the level total, the talent's bonus, the doubling.
  ctx.summary["reward"] = [] {
    GameStat* g = GameStat::instance.get();
    // Until the current match has fixed its payout, the previous one is reported: after a restart
    // the old reward stays visible until the next completion.
    const GameStat::Payout& p = g && g->payout.fixed ? g->payout : GameStat::lastPayout;
    // Null means that no match has fixed a payout in this run.
    if (!p.fixed) return nlohmann::json(nullptr);
    return nlohmann::json{{"level", p.total}, {"bonus", p.bonus}, {"doubled", p.doublePaid}};
  };
  // The player's hit-point ceiling: 40 or 200 by mode, plus the health talent.
  ctx.summary["player_max_hit_points"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    return p ? nlohmann::json(p->maximumHitPoints) : nlohmann::json(nullptr);
  };
  ctx.summary["match_state"] = [] { return nlohmann::json(GameStat::MatchState()); };
  ctx.summary["matches_started"] = [] { return nlohmann::json(GameStat::matchesStarted); };
  ctx.summary["my_points"] = [] { return nlohmann::json(GameStat::myPoints); };
  ctx.summary["opponents_points"] = [] { return nlohmann::json(GameStat::oponentsPoints); };
  // Empty until a match fails.
  ctx.summary["fail_reason"] = [] {
    // Null means there is no controller, which keeps that case apart from the empty reason of a
    // match not lost.
    return GameStat::instance ? nlohmann::json(GameStat::instance->FailDueTo)
                              : nlohmann::json(nullptr);
  };
}
}  // namespace game::match
