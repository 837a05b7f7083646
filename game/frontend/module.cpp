#include "game/frontend/module.hpp"

#include "game/frontend/boot.hpp"
#include "game/frontend/level_manager.hpp"
#include "game/frontend/level_selection.hpp"
#include "game/frontend/loading.hpp"
#include "game/frontend/mode_selection.hpp"
#include "game/frontend/placeholders.hpp"
#include "game/frontend/sound_manager.hpp"

namespace game::frontend {
void Install(eng::EngineContext& ctx) {
  SplashScreen::commandLineQuality = ctx.options.quality;
  eng::Register<LoadSplash>();
  eng::Register<SplashScreen>();
  eng::Register<StartGame>();
  eng::Register<LoadingScene>();
  eng::Register<Loading>();
  eng::Register<ZarvoSoundManager>();
  eng::Register<StartEvents>();
  eng::Register<MenuPlaceholder>();
  eng::Register<LevelPlaceholder>();
  eng::Register<IntroCard>();
  eng::Register<ModeSelection>();
  eng::Register<NewLevelSelection>();
  eng::Register<LevelManager>();
  AddLevelSelectionChecks();
}
}  // namespace game::frontend
