// Every library's Install, in dependency order. CMake defines STRIKELINE_HAS_<TARGET>
// for the libraries this build has.
#include "app/modules.hpp"

#include "app/demo.hpp"

#ifdef STRIKELINE_HAS_ENGINE_INPUT
#include "engine/input/module.hpp"
#endif
#ifdef STRIKELINE_HAS_ENGINE_PHYSICS
#include "engine/physics/module.hpp"
#endif
#ifdef STRIKELINE_HAS_ENGINE_NAV
#include "engine/nav/module.hpp"
#endif
#ifdef STRIKELINE_HAS_ENGINE_RENDER
#include "engine/render/module.hpp"
#endif
#ifdef STRIKELINE_HAS_ENGINE_UI
#include "engine/ui/module.hpp"
#endif
#ifdef STRIKELINE_HAS_ENGINE_AUDIO
#include "engine/audio/module.hpp"
#endif
#ifdef STRIKELINE_HAS_ENGINE_ANIM
#include "engine/anim/module.hpp"
#endif
#ifdef STRIKELINE_HAS_ENGINE_WINDOW
#include "engine/window/module.hpp"
#endif
#ifdef STRIKELINE_HAS_GAME_STATE
#include "game/state/module.hpp"
#endif
#ifdef STRIKELINE_HAS_GAME_FRONTEND
#include "game/frontend/module.hpp"
#endif
#ifdef STRIKELINE_HAS_GAME_KIT
#include "game/kit/module.hpp"
#endif
#ifdef STRIKELINE_HAS_GAME_WEAPONS
#include "game/weapons/module.hpp"
#endif
#ifdef STRIKELINE_HAS_GAME_PLAYER
#include "game/player/module.hpp"
#endif
#ifdef STRIKELINE_HAS_GAME_MISSION
#include "game/mission/module.hpp"
#endif
#ifdef STRIKELINE_HAS_GAME_MATCH
#include "game/match/module.hpp"
#endif

namespace app {

void InstallModules(eng::EngineContext& ctx) {
#ifdef STRIKELINE_HAS_ENGINE_INPUT
  eng::input::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_ENGINE_PHYSICS
  eng::physics::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_ENGINE_NAV
  eng::nav::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_ENGINE_RENDER
  eng::render::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_ENGINE_UI
  eng::ui::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_ENGINE_AUDIO
  eng::audio::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_ENGINE_ANIM
  eng::anim::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_GAME_STATE
  game::state::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_GAME_FRONTEND
  game::frontend::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_GAME_KIT
  game::kit::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_GAME_WEAPONS
  game::weapons::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_GAME_PLAYER
  game::player::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_GAME_MISSION
  game::mission::Install(ctx);
#endif
#ifdef STRIKELINE_HAS_GAME_MATCH
  game::match::Install(ctx);
#endif
  InstallDemo(ctx);
}

bool CreateWindowBackend(eng::EngineContext& ctx, std::string& error) {
#ifdef STRIKELINE_HAS_ENGINE_WINDOW
  return eng::window::CreateBackend(ctx, error);
#else
  (void)ctx;
  error = "this build has no window backend; run with --headless";
  return false;
#endif
}

bool LoadInputScript(const std::string& path, std::string& error) {
#ifdef STRIKELINE_HAS_ENGINE_INPUT
  return eng::input::LoadScript(path, error);
#else
  error = "this build has no input service; --input is unavailable";
  (void)path;
  return false;
#endif
}

}  // namespace app
