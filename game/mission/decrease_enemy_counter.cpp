/*
 * Keeps one shared instance and, on each call, moves the HUD's enemy count by one in the direction
 * the stored mode gives.
 */
#include "game/mission/decrease_enemy_counter.hpp"

#include "game/mission/mission_hud.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

void DecreaseEnemyCounter::Reflect(eng::Reflector<DecreaseEnemyCounter>& r) {
  r.Method("DecreaseCounter", &DecreaseEnemyCounter::DecreaseCounter);
}

void DecreaseEnemyCounter::Awake() {
  if (!instance) instance = this;
}

void DecreaseEnemyCounter::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void DecreaseEnemyCounter::DecreaseCounter() {
  EnemyCounter* c = EnemyCounter::instance;
  if (!c) return;
  // Any value other than the two below leaves the count as it is.
  const std::string mode = GameConfiguration::GetStringKeyValue("InfiniteMode");
  if (mode == "No")
    c->RemainingEnemies -= 1;
  else if (mode == "Yes")
    c->RemainingEnemies += 1;
}

}  // namespace game
