// How an engine or game library plugs into the executable.
//
// Each library that has components or services provides
//   namespace eng::<lib> { void Install(eng::EngineContext& ctx); }
// declared in "<folder>/module.hpp". Install registers the library's component classes
// with the ClassRegistry, adds its System to the world, and may add fields to the
// headless summary line. The app calls every Install in dependency order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/world.hpp"

namespace eng {

struct EngineOptions {
  bool headless = true;
  std::string contentDir = "content";
  std::string dataDir;  // resolved data folder
  uint64_t seed = 1;
  float frameTime = 1.0f / 60.0f;  // headless fixed frame time
  // Windowed runs step by `frameTime` too, however long a frame really takes, so a
  // screenshot at a given time shows the same moment on any machine.
  bool fixedFrameTime = false;
  std::string audioOut;     // record the mix to this WAV file
  std::string screenshot;   // windowed: write a PNG of the framebuffer
  float screenshotAt = -1;  // seconds of real time
  int windowWidth = 1280;
  int windowHeight = 720;
  int quality = -1;  // -1 = chosen by the game
};

// A platform backend drives the loop: events, frame timing and presentation.
class PlatformBackend {
 public:
  virtual ~PlatformBackend() = default;
  // Handles platform events; false when the user closed the game.
  virtual bool PumpEvents() = 0;
  // Unscaled seconds for the next frame (fixed when headless; measured and capped to
  // the target frame rate when windowed).
  virtual float NextFrameTime() = 0;
  // After World::Frame: swap buffers, screenshots.
  virtual void Present() {}
};

struct EngineContext {
  World& world;
  EngineOptions& options;
  // Fields added to the headless summary JSON line.
  std::map<std::string, std::function<nlohmann::json()>> summary;
  // Replaced by a window backend; the app installs the headless one by default.
  std::unique_ptr<PlatformBackend> backend;
};

}  // namespace eng
