/*
 * Counts a match total up on screen, credits it, and can credit it a second time as a doubling.
 * Enabling the counter takes the total from the match controller's fixed payout, or parses it from
 * the text when there is none, then hands it to the Count coroutine. The controller's paid flags
 * decide whether money moves, so both components ask Payer first and credit directly only without
 * it.
 */
#include "game/match/coin_animate.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"
#include "engine/ui/text.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {
void SetText(const eng::Ref<eng::ui::Text>& t, const std::string& s) {
  if (t) t->text = s;
}
void ShowSaved(const eng::Ref<eng::ui::Text>& t) {
  SetText(t, std::to_string(std::max(0, GameConfiguration::getTotalCash())));
}
// The match controller whose completion fixed a total, if any.
GameStat* Payer() {
  GameStat* g = GameStat::instance.get();
  return g && g->payout.fixed ? g : nullptr;
}
}  // namespace

void CoinAnimate::Reflect(eng::Reflector<CoinAnimate>& r) {
  r.Field("totalCashText", &CoinAnimate::totalCashText)
      .Field("mainCoinsText", &CoinAnimate::mainCoinsText)
      .Coroutine("Count", &CoinAnimate::Count);
}

int CoinAnimate::Step(int a) {
  int s;
  // The step is not monotonic: 2999 gives 59, 3000 gives 330, 4999 gives 49 and 5000 gives 350.
  if (a < 1000)
    s = a / 30;
  else if (a < 3000)
    s = a / 50;
  else if (a == 3000)
    s = a / 100 + 300;
  else if (a < 5000)
    s = a / 100;
  else
    s = a / 100 + 300;
  // Small totals would step by 0 and never pass the total.
  return std::max(1, s);
}

std::optional<int> CoinAnimate::ParseTotal(const std::string& s) {
  int v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars accepts a leading minus but not a plus, so the plus is skipped by hand.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  // Trailing characters fail on p != e, and a number too large for int fails on ec.
  if (ec != std::errc() || p != e || b == e) return std::nullopt;
  return v;
}

void CoinAnimate::OnEnable() {
  ShowSaved(mainCoinsText);
  std::optional<int> total;
  if (GameStat* g = Payer())
    total = g->payout.total;
  else if (totalCashText)
    total = ParseTotal(totalCashText->text);
  if (!total) {
    eng::Debug::LogWarning("CoinAnimate: the total \"" +
                           (totalCashText ? totalCashText->text : std::string()) +
                           "\" is not a whole number; nothing to count");
    return;
  }
  StartCoroutine(Count(std::max(0, *total)), "Count");
}

eng::Routine CoinAnimate::Count(int a) {
  co_await eng::NextFrame{};
  const int s = Step(a);
  // The total arrives as an argument because the text it may have been parsed from is cleared
  // here.
  SetText(totalCashText, "");
  co_await eng::WaitForSecondsRealtime(0.8f);
  long long shown = 0;
  // A total of 0 shows 0 at once; there is nothing to count or pay.
  while (a > 0 && shown <= a) {
    // The 64-bit counter cannot overflow when the last step passes a total near the int limit.
    shown += s;
    SetText(totalCashText, std::to_string(shown));
    if (ZarvoSoundManager* snd = ZarvoSoundManager::_instance.get())
      snd->PlaySound("typewriter-key");
    co_await eng::WaitForSecondsRealtime(0.01f);
  }
  // The loop overshoots: a total of 1000 steps by 20 and ends at 1020, so the exact figure is
  // written back.
  SetText(totalCashText, std::to_string(a));
  // The match's payout credits once; a replay of the count only shows it.
  if (GameStat* g = Payer())
    g->PayLevelTotal();
  else
    GameStat::CreditCash(a);
  ShowSaved(mainCoinsText);
}

// ---- DoubleCoin ----

void DoubleCoin::Reflect(eng::Reflector<DoubleCoin>& r) {
  r.Field("TotalCash", &DoubleCoin::TotalCash)
      .Method("GetDoubleReward", &DoubleCoin::GetDoubleReward)
      .Method("WatchVideo", &DoubleCoin::WatchVideo);
}

void DoubleCoin::Awake() {
  if (!instance) instance = this;
}

void DoubleCoin::GetDoubleReward() {
  long long b = 0;
  if (GameStat* g = Payer()) {
    b = g->PayDouble();
  } else if (!paid_ && TotalCash) {
    // No match total: the text is read once, never its doubled self.
    if (auto t = CoinAnimate::ParseTotal(TotalCash->text); t && *t > 0) {
      paid_ = true;
      b = *t;
      GameStat::CreditCash(b);
    }
  }
  // A repeated call leaves b at 0 and the text alone. With a total of 900 and a paid bonus of 135,
  // b is 1035 and the text becomes 2070.
  if (b > 0) SetText(TotalCash, std::to_string(2 * b));
}

}  // namespace game
