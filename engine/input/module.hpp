// The input service's entry points for the app.
#pragma once

#include <string>

#include "engine/core/module.hpp"

namespace eng::input {

// Adds the input service, with the player's mapping (DATA/bindings.json when present, else
// CONTENT/input/bindings.json, else the built-in one; a refused file is logged and skipped).
void Install(EngineContext& ctx);

// Plays a scripted input file in the current world (format: engine/input/script.hpp).
bool LoadScript(const std::string& path, std::string& error);

}  // namespace eng::input
