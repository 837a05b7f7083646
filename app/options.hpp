// The strikeline command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/module.hpp"

namespace app {

enum class Mode { Play, Prefs, CheckContent, Help };

struct Options {
  Mode mode = Mode::Play;
  eng::EngineOptions engine;
  std::string dataDirOverride;
  std::string scene;  // name or build index; empty = build index 0
  std::string inputScript;
  std::optional<long> frames;
  std::optional<double> seconds;
  std::string logLevel = "info";
  std::vector<std::string> prefsArgs;
  bool headlessSet = false;
  bool contentSet = false;
};

// Parses argv; false with a message in `error` for a nonsense command line.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
const char* UsageText();

}  // namespace app
