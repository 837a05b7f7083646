/*
 * Chooses one key and controller mapping at start-up and hands it to a new input system. The
 * candidates are tried in order and the first that loads is used whole; when none does, the
 * built-in mapping set beforehand stays.
 */
#include "engine/input/module.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <string>

#include "engine/input/input_system.hpp"

namespace eng::input {

void Install(EngineContext& ctx) {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  if (!ctx.options.dataDir.empty())
    candidates.push_back(fs::path(ctx.options.dataDir) / "bindings.json");
  candidates.push_back(fs::path(ctx.options.contentDir) / "input" / "bindings.json");
  Bindings bindings = DefaultBindings();
  bool found = false;
  for (const fs::path& p : candidates) {
    std::error_code ec;
    // With an error_code the lookup answers false instead of throwing, so an absent file is passed
    // over without a warning.
    if (!fs::is_regular_file(p, ec)) continue;
    std::vector<std::string> errors;
    // A fresh object for each try, so a refused file cannot leave half its entries in `bindings`.
    Bindings b;
    if (LoadBindingsFile(p.string(), b, errors)) {
      bindings = std::move(b);
      found = true;
      break;
    }
    // One line: the player's own file is only a preference, the next mapping still plays.
    std::string why = errors.empty() ? "unreadable" : errors.front();
    if (errors.size() > 1) why += " (and " + std::to_string(errors.size() - 1) + " more)";
    spdlog::warn("input: {} was refused, falling back to the next mapping: {}", p.string(), why);
  }
  if (!found) spdlog::info("input: using the built-in key and controller mapping");
  auto* sys = ctx.world.AddSystem(std::make_unique<InputSystem>(ctx.world, std::move(bindings)));
  sys->SetScreenSize(ctx.options.windowWidth, ctx.options.windowHeight);
}

}  // namespace eng::input
