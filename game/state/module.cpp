/*
 * Registers the saved-state component type with the engine; the context goes unused.
 */
#include "game/state/module.hpp"

#include "game/state/game_configuration.hpp"

namespace game::state {
void Install(eng::EngineContext& ctx) {
  (void)ctx;
  eng::Register<GameConfiguration>();
}
}  // namespace game::state
