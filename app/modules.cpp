// Every library's Install, in dependency order: engine services first, then the game's
// subsystems, each registering its own components.
#include "app/modules.hpp"

#include "app/demo.hpp"
#include "engine/anim/module.hpp"
#include "engine/audio/module.hpp"
#include "engine/input/module.hpp"
#include "engine/nav/module.hpp"
#include "engine/physics/module.hpp"
#include "engine/render/module.hpp"
#include "engine/ui/module.hpp"
#include "engine/window/module.hpp"
#include "game/frontend/module.hpp"
#include "game/kit/module.hpp"
#include "game/match/module.hpp"
#include "game/mission/module.hpp"
#include "game/player/module.hpp"
#include "game/state/module.hpp"
#include "game/weapons/module.hpp"

namespace app {

// Gives the app layer one place to reach the engine and game libraries: one context goes through
// the Install calls in turn, and window creation and input script loading are passed on to the
// engine. Nothing is kept here between calls. A new library's Install belongs after those it
// depends on.
void InstallModules(eng::EngineContext& ctx) {
  eng::input::Install(ctx);
  eng::physics::Install(ctx);
  eng::nav::Install(ctx);
  eng::render::Install(ctx);
  eng::ui::Install(ctx);
  eng::audio::Install(ctx);
  eng::anim::Install(ctx);
  game::state::Install(ctx);
  game::frontend::Install(ctx);
  game::kit::Install(ctx);
  game::weapons::Install(ctx);
  game::player::Install(ctx);
  game::mission::Install(ctx);
  game::match::Install(ctx);
  InstallDemo(ctx);
}

// The window library's result and message reach the caller unchanged, and so do the input
// library's below.
bool CreateWindowBackend(eng::EngineContext& ctx, std::string& error) {
  return eng::window::CreateBackend(ctx, error);
}

bool LoadInputScript(const std::string& path, std::string& error) {
  return eng::input::LoadScript(path, error);
}

}  // namespace app
