// The windowed platform: an SDL2 window with an OpenGL ES 3 context (desktop GL 3.3 core when
// ES is not offered), feeding the input service and presenting the renderer's frames.
#pragma once

#include <string>

#include "engine/core/module.hpp"

namespace eng::window {

// Opens the window and sets ctx.backend. False with a message (suggesting --headless) when
// there is no display or no usable GL. Works under X11 and SDL's offscreen driver
// (SDL_VIDEODRIVER=offscreen, EGL without a display server); the offscreen driver is only
// used when asked for, so a missing display is reported rather than run invisibly.
// STRIKELINE_GL=desktop skips ES and asks for desktop GL 3.3 core (drivers with a poor ES).
// [limit: a window of at least 160 x 90; a smaller size asked for is raised, not logged]
// [limit: 1 s of time a frame; a longer stall (a debugger, a suspend) counts as 1 s, unlogged]
bool CreateBackend(EngineContext& ctx, std::string& error);

}  // namespace eng::window
