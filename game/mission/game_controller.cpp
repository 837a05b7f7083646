#include "game/mission/game_controller.hpp"

#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"

namespace game {

void GameController::Reflect(eng::Reflector<GameController>& r) {
  r.Field("levelComplete", &GameController::levelComplete)
      .Method("SetLevelComplete", &GameController::SetLevelComplete);
}

void GameController::Awake() {
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
}

void GameController::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void GameController::SetLevelComplete() {
  if (levelComplete) return;
  levelComplete = true;
  eng::Debug::Log("Level complete");
}

}  // namespace game
