// The renderer's entry point for the app.
#pragma once

#include "engine/core/module.hpp"

namespace eng::render {

// Registers the renderer's components and adds the render service with the null device;
// the window layer swaps in the GL device once it has a context. Applies --quality.
void Install(EngineContext& ctx);

}  // namespace eng::render
