// Team mode's result sequence on its end screen: heading, emblems, the scores counted up ten
// a kill, the stamp, the win or loss icon, then the buttons. Real-time waits: the game is
// frozen behind it.
#pragma once

#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Text;
}

namespace game {

class LevelComplete : public eng::Behaviour {
  SL_COMPONENT(LevelComplete)
 public:
  eng::Ref<eng::GameObject> heading, gorillaz, pantherx, vsIcon, stemp, winIcon, lossIcon;
  eng::Ref<eng::ui::Text> playerScore, oponentScore;
  std::vector<eng::Ref<eng::GameObject>> btns;

  void Start() override;
  eng::Routine Sequence();
  // The side with strictly more kills wins; a draw loses, as the NEXT button decides.
  static bool Won(int myPoints, int oponentsPoints) { return oponentsPoints < myPoints; }

  static void Reflect(eng::Reflector<LevelComplete>& r);
};

}  // namespace game
