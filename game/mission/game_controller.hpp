// The simple level flow's controller, as far as the player's triggers need it: reaching the
// level's final destination completes the level. The rest of the flow fills it in.
#pragma once

#include "engine/core/component.hpp"

namespace game {

class GameController : public eng::Behaviour {
  SL_COMPONENT(GameController)
 public:
  static inline eng::Ref<GameController> instance;

  bool levelComplete = false;

  // Marks the level complete (once) and logs it.
  void SetLevelComplete();

  void Awake() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<GameController>& r);
};

}  // namespace game
