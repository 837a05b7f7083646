#include "game/frontend/module.hpp"

#include "game/frontend/sound_manager.hpp"

namespace game::frontend {
void Install(eng::EngineContext& ctx) {
  (void)ctx;
  eng::Register<ZarvoSoundManager>();
}
}  // namespace game::frontend
