// The UI's entry point for the app.
#pragma once

#include "engine/core/module.hpp"

namespace eng::ui {

// Registers the UI components and adds the UI service (event system and drawing). Needs the
// input service; draws through the renderer's UI frame when there is one.
void Install(EngineContext& ctx);

}  // namespace eng::ui
