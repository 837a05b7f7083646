// The infinite mode's result panel: this run's kills and flags beside the best run's, and the
// best kept in the store. It fills when it first shows.
#pragma once

#include "engine/core/component.hpp"

namespace eng::ui {
class Text;
}

namespace game {

class FailPanelInfinitMode : public eng::Behaviour {
  SL_COMPONENT(FailPanelInfinitMode)
 public:
  eng::Ref<eng::ui::Text> previousEnemyKillsText;
  eng::Ref<eng::ui::Text> currentEnemyKillsText;
  eng::Ref<eng::ui::Text> previousFlagsCapturedText;
  eng::Ref<eng::ui::Text> currentFlagsCapturedText;

  // This run's figures: the HUD counter's kills and the trigger controller's flags.
  static int RunKills();
  static int RunFlags();
  // Flags captured in this run when the trigger controller reports them itself.
  static inline int flagsCaptured = 0;
  static void FlagCaptured() { ++flagsCaptured; }

  void Start() override;
  void UpdateText();

  static void Reflect(eng::Reflector<FailPanelInfinitMode>& r);

 private:
  int previousEnemyKills = 0;
  int currentEnemyKills = 0;
  int previousFlagCaptured = 0;
  int currentFlagCaptured = 0;
};

}  // namespace game
