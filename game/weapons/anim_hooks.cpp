#include "game/weapons/anim_hooks.hpp"

#include "game/kit/player_weapons.hpp"
#include "game/match/game_stat.hpp"

namespace game {

void InjectionStateExit::OnStateExit(eng::Animator&, const eng::AnimatorStateInfo&, int) {
  if (GameStat* stat = GameStat::instance) {
    if (PlayerWeapons* inv = stat->playerWeapons) inv->SetInjectedValue();
  }
}

}  // namespace game
