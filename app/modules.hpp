#pragma once

#include <string>

#include "engine/core/module.hpp"

namespace app {

// Registers every library's components and systems with the world.
void InstallModules(eng::EngineContext& ctx);
// The SDL window backend; false with a message when there is none or it fails.
bool CreateWindowBackend(eng::EngineContext& ctx, std::string& error);
bool LoadInputScript(const std::string& path, std::string& error);

}  // namespace app
