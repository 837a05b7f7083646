// frontend_bench [--runs N] [--frames N]
// 1. Headless: a fresh world loads "MainMenu" and runs its first frame; the median and the
//    worst of N runs (goal: median under 150 ms).
// 2. Windowed 1280x720: the menu's busiest screen (the main panel under the first visit's
//    privacy notice and daily-reward calendar, with the top bar); median and 90th percentile
//    frame time over N frames after a warm-up (goal: median under 8 ms on Mesa's software
//    renderer).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/render_system.hpp"
#include "engine/scene/scene_manager.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

struct Game {
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  eng::EngineOptions options;
  eng::World world;
  eng::EngineContext ctx{world, options, {}, nullptr};
  bool ok = true;
  explicit Game(bool headless) {
    eng::Prefs::SetCurrent(store.get());
    options.headless = headless;
    options.contentDir = STRIKELINE_CONTENT_DIR;
    options.windowWidth = 1280;
    options.windowHeight = 720;
    std::string error;
    ok = eng::scene::Install(ctx, error);
    app::InstallModules(ctx);
    if (ok && !headless) ok = app::CreateWindowBackend(ctx, error);
    if (!ok) std::fprintf(stderr, "frontend_bench: %s\n", error.c_str());
  }
  ~Game() { eng::Prefs::SetCurrent(nullptr); }
  bool Load() {
    auto* lib = &world.GetSystem<eng::SceneSystem>()->library();
    return world.LoadSceneNow("MainMenu", lib->IndexOf("MainMenu"));
  }
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 20, frames = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[i + 1]));
  }
  eng::InitLogging({}, "off", false);

  std::vector<double> loads;
  for (int r = 0; r < runs; ++r) {
    Game g(true);
    if (!g.ok) return 1;
    auto t0 = Clock::now();
    if (!g.Load()) return 1;
    g.world.Frame(1.0f / 60);
    loads.push_back(Ms(Clock::now() - t0));
  }
  std::printf(
      "MainMenu load to first frame (headless): median %.1f ms, worst %.1f ms over %d runs"
      " (goal < 150 ms)\n",
      Percentile(loads, 0.5), Percentile(loads, 1.0), runs);

  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Game g(false);
  if (!g.ok || !g.Load()) return 1;
  eng::Application::setTargetFrameRate(0);
  auto* rs = g.world.GetSystem<eng::render::RenderSystem>();
  std::vector<double> times;
  for (int i = 0; i < frames + 30; ++i) {
    auto t0 = Clock::now();
    g.ctx.backend->PumpEvents();
    g.world.Frame(1.0f / 60);
    g.ctx.backend->Present();
    // Software GL may defer drawing past the swap of an offscreen surface: wait for it.
    if (rs) rs->device().Finish();
    if (i >= 30) times.push_back(Ms(Clock::now() - t0));
  }
  std::printf(
      "busiest menu screen, windowed 1280x720 (%s): median %.2f ms, p90 %.2f ms over %d"
      " frames (goal: median < 8 ms)\n",
      std::getenv("SDL_VIDEODRIVER"), Percentile(times, 0.5), Percentile(times, 0.9), frames);
  return 0;
}
