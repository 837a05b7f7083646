// A real window on SDL's offscreen driver with the input, render and UI services.
#pragma once

#include <stdlib.h>

#include "engine/core/module.hpp"
#include "engine/input/module.hpp"
#include "engine/render/module.hpp"
#include "engine/ui/module.hpp"
#include "engine/window/module.hpp"

namespace eng::testing {

struct WindowFixture {
  World world;
  EngineOptions options;
  // Built from the world and the options, so both must be declared above it.
  EngineContext ctx{world, options, {}, nullptr};
  std::string error;

  explicit WindowFixture(const char* profile = "es", int w = 320, int h = 180) {
    // SDL reads this when its video subsystem starts, so it must be set before Open.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("STRIKELINE_GL", profile, 1);
    options.headless = false;
    options.contentDir = STRIKELINE_SOURCE_DIR_PATH "/content";
    options.windowWidth = w;
    options.windowHeight = h;
    input::Install(ctx);
    render::Install(ctx);
    ui::Install(ctx);
  }
  bool Open() { return window::CreateBackend(ctx, error); }
  // A quit event makes this false, but the world still runs and presents that frame.
  bool Frame() {
    bool running = ctx.backend->PumpEvents();
    world.Frame(ctx.backend->NextFrameTime());
    ctx.backend->Present();
    return running;
  }
  // The backend goes first, while the world it was created for is still whole.
  ~WindowFixture() { ctx.backend.reset(); }
};

}  // namespace eng::testing
