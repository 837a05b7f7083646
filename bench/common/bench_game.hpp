// What the game benchmarks share: a headless game on an in-memory store, its scenes by
// environment, and a scene's load timed to the end of its first frame.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/core/world.hpp"
#include "engine/nav/nav_system.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"

namespace bench {

inline constexpr int kEnvironments = 5;
inline constexpr float kFrame = 1.0f / 60;

inline std::string SceneOf(int e) {
  std::string s = "Environment";
  s += std::to_string(e);
  return s;
}

inline const char* Met(bool ok) {
  return ok ? "met" : "NOT met";
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Removes the run's scratch folder and prints the verdict; the benchmark's exit code.
inline int Finish(const std::filesystem::path& scratch, bool allOk) {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  std::printf("%s\n", allOk ? "all within the goals" : "SOME FIGURES OUTSIDE THE GOALS");
  return allOk ? 0 : 1;
}

// Quiet logs and no window, as a headless run has; returns a scratch folder for this run,
// "strikeline-bench-<name>-<pid>" under the system's temporary folder (not created).
inline std::filesystem::path StartHeadless(const char* name) {
  eng::InitLogging({}, "off", false);
  eng::Application::SetHeadless(true);
  std::string base = "strikeline-bench-";
  base += name;
  base += '-';
  base += std::to_string(getpid());
  return std::filesystem::temp_directory_path() / base;
}

// The game as the headless runner builds it, with the content of this source tree. `prefs`
// fills the store before anything installs (the modules read it as they start).
struct Game {
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  eng::EngineOptions options;
  eng::World world;
  eng::EngineContext ctx{world, options, {}, nullptr};
  bool ok = true;
  Game(const std::filesystem::path& dataDir, uint32_t seed,
       const std::function<void(eng::PrefStore&)>& prefs = {}) {
    eng::Prefs::SetCurrent(store.get());
    if (prefs) prefs(*store);
    eng::Random::InitState(seed);
    options.headless = true;
    options.contentDir = STRIKELINE_CONTENT_DIR;
    options.dataDir = dataDir.string();
    std::string error;
    ok = eng::scene::Install(ctx, error);
    app::InstallModules(ctx);
    if (!ok) std::fprintf(stderr, "bench: %s\n", error.c_str());
  }
  ~Game() { eng::Prefs::SetCurrent(nullptr); }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  bool Load(const std::string& scene) {
    auto* lib = &world.GetSystem<eng::SceneSystem>()->library();
    return world.LoadSceneNow(scene, lib->IndexOf(scene));
  }
};

// Loads `scene` through its first frame: the milliseconds and whether the navigation mesh
// came from the cache.
inline bool TimedLoad(Game& g, const std::string& scene, double& ms, bool& fromCache) {
  if (!g.ok) return false;
  const auto t0 = std::chrono::steady_clock::now();
  if (!g.Load(scene)) return false;
  g.world.Frame(kFrame);
  ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  auto* nav = g.world.GetSystem<eng::NavSystem>();
  fromCache = nav && nav->stats().lastFromCache;
  return true;
}

}  // namespace bench
