// Animator state hooks of the weapons: the end of the grenade throw and of the medical-kit
// injection. Controller data lists them by name on their states.
#pragma once

#include "engine/anim/state_behaviour.hpp"

namespace game {

// Present for the animator set-up; leaving the throw state does nothing.
class GrenadeStateExit : public eng::StateMachineBehaviour {};

// Leaving the injection state tells the inventory the injection is done.
class InjectionStateExit : public eng::StateMachineBehaviour {
 public:
  void OnStateExit(eng::Animator& animator, const eng::AnimatorStateInfo& state,
                   int layer) override;
};

}  // namespace game
