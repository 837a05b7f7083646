#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/module.hpp"
#include "engine/core/world.hpp"

namespace app {

class WorldHash;
enum class AutoplayMode;

// The whole program: parses the command line and runs the chosen mode.
// Exit codes: 0 done, 1 a prefs key was absent, 2 usage or content error, 3 a prefs command
// could not use the store, 4 another game is running on the data folder, 5 an autoplay
// match crashed or hung.
int RunApp(const std::vector<std::string>& args);

// Loads the scene a name or build index names; false with a message listing the scenes.
bool StartScene(eng::World& world, const std::string& wanted, std::string& error);
// The frame source of a run with no window: a fixed step, as fast as the machine goes.
std::unique_ptr<eng::PlatformBackend> MakeHeadlessBackend(float frameTime);

// What every run does to a fresh world before anything of its own: the analytics log on the
// world's clock, the scene loader, every module, and the frame source (a window, or the
// headless clock when ctx.options says so). False with a message.
bool PrepareWorld(eng::EngineContext& ctx, const std::filesystem::path& dataDir,
                  std::string& error);
// The systems that follow the modules': the autoplayer (unless off), then the world hash,
// which runs once the frame is over.
WorldHash* AddRunSystems(eng::World& world, AutoplayMode autoplay, int skill, uint64_t seed);

}  // namespace app
