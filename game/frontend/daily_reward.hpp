// Daily rewards: a seven-day calendar, one claim per local day. A missed day starts the
// calendar again at day 1. The rewards are scene data; the grant is the one way in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/text.hpp"

namespace game {

// Adds `amount` of a counter ("Cash", "TotalGernades" or "TotalMedicKits"), saturating. Any
// other unit, or an amount of 0 or less, writes nothing (one log line); false then.
bool GrantDailyReward(const std::string& unit, int amount);

class DailyRewards : public eng::Behaviour {
  SL_COMPONENT(DailyRewards)
 public:
  static inline const std::string LastDayKey = "DailyRewardLastDay";
  static inline const std::string NextDayKey = "DailyRewardNextDay";
  static constexpr int kDays = 7;
  // Days since 1970-01-01 in local time; tests set their own clock.
  static inline std::function<int64_t()> clock;
  static int64_t Today();

  std::vector<std::string> units;  // per calendar day
  std::vector<int> amounts;
  eng::Ref<eng::GameObject> dialog;  // opens by itself when a reward is due
  std::vector<eng::Ref<eng::Text>> dayLabels;
  std::vector<eng::Ref<eng::GameObject>> dayMarks;  // shown on the day to claim
  eng::Ref<eng::Button> claimButton;
  eng::Ref<eng::Text> status;

  // The calendar day (0-6) the next claim pays, and whether one is due today.
  static int DayToClaim();
  static bool Due();

  void Start() override;
  void OnEnable() override;
  void Claim();
  void Refresh();

  static void Reflect(eng::Reflector<DailyRewards>& r) {
    r.Field("units", &DailyRewards::units)
        .Field("amounts", &DailyRewards::amounts)
        .Field("dialog", &DailyRewards::dialog)
        .Field("dayLabels", &DailyRewards::dayLabels)
        .Field("dayMarks", &DailyRewards::dayMarks)
        .Field("claimButton", &DailyRewards::claimButton)
        .Field("status", &DailyRewards::status)
        .Method("Claim", &DailyRewards::Claim)
        .Method("Refresh", &DailyRewards::Refresh);
  }
};

}  // namespace game
