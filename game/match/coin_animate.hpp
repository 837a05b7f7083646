// The completion panel's coin counter and its rewarded-video doubling.
//
// Both go through the match controller's payout when there is one, so a panel shown again
// replays the count for show and the doubling pays once.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.hpp"

namespace eng::ui {
class Text;
}

namespace game {

class CoinAnimate : public eng::Behaviour {
  SL_COMPONENT(CoinAnimate)
 public:
  eng::Ref<eng::ui::Text> totalCashText;  // the total to pay, a decimal integer
  eng::Ref<eng::ui::Text> mainCoinsText;  // the saved coin total

  // The counting step for a total: bigger totals count in bigger steps, never below 1.
  static int Step(int total);
  // A whole decimal number (an optional sign, digits, nothing else), or nothing.
  static std::optional<int> ParseTotal(const std::string& s);

  void OnEnable() override;
  eng::Routine Count(int total);

  static void Reflect(eng::Reflector<CoinAnimate>& r);
};

class DoubleCoin : public eng::Behaviour {
  SL_COMPONENT(DoubleCoin)
 public:
  static inline eng::Ref<DoubleCoin> instance;  // the first one created

  eng::Ref<eng::ui::Text> TotalCash;

  void Awake() override;
  // The rewarded video's notification: the first credits the total once more.
  void GetDoubleReward();
  // No video service: the button does nothing of its own.
  void WatchVideo() {}

  static void Reflect(eng::Reflector<DoubleCoin>& r);

 private:
  bool paid_ = false;  // without a match controller
};

}  // namespace game
