/*
 * Works out from two stored numbers, the day of the last claim and the next calendar position,
 * whether a reward is due and which one. Enabling the screen refreshes its labels, and Start also
 * opens the dialog when something is due. Claim pays through GrantDailyReward, stores both numbers
 * and refreshes again, so a second tap on the same day finds nothing due.
 */
#include "game/frontend/daily_reward.hpp"

#include <spdlog/spdlog.h>

#include <ctime>

#include "game/frontend/sound_manager.hpp"
#include "game/frontend/top_bar.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

bool GrantDailyReward(const std::string& unit, int amount) {
  // Only counters, and only upwards: a reward never replaces what the player has.
  bool counter = unit == GameConfiguration::CashKey || unit == GameConfiguration::KEY_GRENADE ||
                 unit == GameConfiguration::KEY_MEDIKIT;
  if (!counter || amount <= 0) {
    spdlog::warn("daily reward: {:?} x {} is not a reward the game grants; nothing written", unit,
                 amount);
    return false;
  }
  GameConfiguration::AddSaturating(unit, amount);
  return true;
}

namespace {
// Days from 1970-01-01 of a calendar date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, which puts a leap day at its very end; January and February
  // therefore belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day 0 is 1 March. For 1 January 1970 the year is 1969, era 4, yoe 369, doy 306 and doe 135080,
  // so the result is 584388 + 135080 - 719468 = 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
}  // namespace

int64_t DailyRewards::Today() {
  if (clock) return clock();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DaysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
}

// The store holds 32-bit integers: the day fits for millions of years.
bool DailyRewards::Due() {
  return GameConfiguration::GetIntegerKeyValue(LastDayKey, -1) != static_cast<int>(Today());
}

int DailyRewards::DayToClaim() {
  int last = GameConfiguration::GetIntegerKeyValue(LastDayKey, -1);
  int next = GameConfiguration::GetIntegerKeyValue(NextDayKey, 0);
  // A stored position outside 0-6 falls back to the first day.
  if (next < 0 || next >= kDays) next = 0;
  int today = static_cast<int>(Today());
  if (last == today) return next;       // already claimed: the day after pays this one
  // With a last claim on day 20000 and position 3 stored, day 20001 pays position 3 and day 20002
  // pays position 0.
  return last == today - 1 ? next : 0;  // a missed day starts again
}

void DailyRewards::Start() {
  Refresh();
  if (Due() && dialog) dialog->SetActive(true);
}

void DailyRewards::OnEnable() {
  Refresh();
}

void DailyRewards::Claim() {
  if (!Due()) return;
  // Read before the keys are written: once LastDayKey holds today, DayToClaim can no longer see
  // that a day was missed.
  int day = DayToClaim();
  if (ZarvoSoundManager* s = ZarvoSoundManager::_instance.get()) s->PlayBtnClickSound();
  if (static_cast<size_t>(day) < units.size() && static_cast<size_t>(day) < amounts.size())
    GrantDailyReward(units[size_t(day)], amounts[size_t(day)]);
  else
    spdlog::warn("daily reward: no reward set for day {}", day + 1);
  GameConfiguration::SetIntegerKeyValue(LastDayKey, static_cast<int>(Today()));
  GameConfiguration::SetIntegerKeyValue(NextDayKey, (day + 1) % kDays);
  if (TopBarGameplay* bar = TopBarGameplay::_instance.get()) bar->RefreshTotalCoinsTxt();
  Refresh();
}

// After a claim the mark already stands on the position the next day pays, while the button is off
// because nothing is due.
void DailyRewards::Refresh() {
  int day = DayToClaim();
  bool due = Due();
  for (size_t i = 0; i < dayLabels.size(); ++i) {
    if (!dayLabels[i]) continue;
    std::string t = "DAY ";
    t += std::to_string(i + 1);
    t += "\n";
    if (i < units.size() && i < amounts.size()) {
      t += "+";
      t += std::to_string(amounts[i]);
      t += units[i] == GameConfiguration::CashKey       ? " COINS"
           : units[i] == GameConfiguration::KEY_GRENADE ? " GRENADE"
                                                        : " MEDIKIT";
    }
    dayLabels[i]->text = t;
  }
  for (size_t i = 0; i < dayMarks.size(); ++i)
    if (dayMarks[i]) dayMarks[i]->SetActive(static_cast<int>(i) == day);
  if (claimButton) claimButton->interactable = due;
  if (status) status->text = due ? "TODAY'S REWARD IS READY" : "COME BACK TOMORROW";
}

}  // namespace game
