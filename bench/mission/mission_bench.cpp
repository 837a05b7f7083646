// mission_bench [--runs N] [--soldiers N] [--match-seconds S] [--strikeline PATH]
// 1. Each mission environment ("Environment0".."Environment4") loaded headless into a fresh
//    world through its first frame: cold (an empty data folder, so the navigation mesh is
//    built) and cached (the mesh read back); median and worst of N runs each (goal: cached
//    median under 100 ms).
// 2. Soldier spawns through the wave manager of Environment0: a wave of N enemies from the
//    level's spawn points, one frame at a time. A spawn's cost is its frame less the median
//    frame without one (goal: median spawn under 0.5 ms); no frame of the wave over 4 ms.
// 3. A team match in each environment played by the simple player (`strikeline --headless
//    --autoplay`, team mode, the environment's own level) for S seconds, short of its end,
//    so every second is in play: real seconds per wall second (goal: 300x).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/common/bench_game.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/log.hpp"
#include "game/mission/wave_manager.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::kEnvironments;
using bench::kFrame;
using bench::Met;
using bench::SceneOf;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

// A single mission, so the wave manager keeps its kill target.
struct Game : bench::Game {
  explicit Game(const fs::path& dataDir)
      : bench::Game(dataDir, 1, [](eng::PrefStore& s) { s.SetString("InfiniteMode", "No"); }) {}
};

bool TimedLoad(const std::string& scene, const fs::path& dataDir, double& ms, bool& fromCache) {
  Game g(dataDir);
  return bench::TimedLoad(g, scene, ms, fromCache);
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  q += "'";
  return q;
}

// Runs the game and returns its last line of output.
std::string Run(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "";
  std::string line, last;
  std::array<char, 4096> buf;
  while (fgets(buf.data(), buf.size(), p)) {
    line += buf.data();
    if (line.back() != '\n') continue;
    if (line.size() > 1) last = line;
    line.clear();
  }
  return pclose(p) == 0 ? last : "";
}

// A team match in environment e for `seconds`: the summary line, or null.
nlohmann::json TeamMatch(const std::string& exe, int e, const fs::path& data, double seconds) {
  const std::string env = std::to_string(e);
  const std::string dir = " --data-dir " + Quote(data.string());
  const std::string tail = dir + " --log-level off 2>/dev/null";
  for (std::string set : {std::string("SelectMode int 1"), std::string("InfiniteMode string No"),
                          "SelectedEnvironment int " + env, env + "Level_Num int " + env})
    Run(Quote(exe) + " prefs set " + set + dir + " >/dev/null 2>&1");
  std::string line = Run(Quote(exe) + " --headless --scene " + SceneOf(e) +
                         " --autoplay --seed 1 --seconds " + std::to_string(seconds) + tail);
  nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  return j.is_discarded() ? nlohmann::json(nullptr) : j;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10, soldiers = 12;
  double matchSeconds = 45;
  std::string exe = STRIKELINE_EXE;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--soldiers")) soldiers = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--match-seconds")) matchSeconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--strikeline")) exe = argv[i + 1];
  }
  eng::InitLogging({}, "off", false);
  eng::Application::SetHeadless(true);
  const fs::path tmp =
      fs::temp_directory_path() / ("strikeline-bench-mission-" + std::to_string(getpid()));

  // ---- loads ----
  for (int e = 0; e < kEnvironments; ++e) {
    const std::string scene = SceneOf(e);
    std::vector<double> cold, cached;
    int cacheMisses = 0, coldHits = 0;
    for (int r = 0; r < runs; ++r) {
      const fs::path dir = tmp / (scene + "-run" + std::to_string(r));
      fs::create_directories(dir);
      double ms = 0;
      bool fromCache = false;
      if (!TimedLoad(scene, dir, ms, fromCache)) return 1;
      cold.push_back(ms);
      coldHits += fromCache;
      if (!TimedLoad(scene, dir, ms, fromCache)) return 1;
      cached.push_back(ms);
      cacheMisses += !fromCache;
    }
    const double cachedMedian = Percentile(cached, 0.5);
    std::printf(
        "%s load to first frame: cold (nav mesh built) median %.1f ms, worst %.1f ms; nav cache"
        " median %.1f ms, worst %.1f ms over %d runs (goal < 100 ms: %s)\n",
        scene.c_str(), Percentile(cold, 0.5), Percentile(cold, 1.0), cachedMedian,
        Percentile(cached, 1.0), runs, Met(cachedMedian < 100));
    if (cacheMisses || coldHits)
      std::printf("  warning: %d cached load(s) rebuilt the mesh, %d cold load(s) found a cache\n",
                  cacheMisses, coldHits);
  }

  // ---- spawns ----
  Game g(tmp / "Environment0-run0");
  if (!g.ok || !g.Load("Environment0")) return 1;
  game::MyNPCWaveManager* waves = game::MyNPCWaveManager::instance;
  if (!waves) {
    std::fprintf(stderr, "mission_bench: Environment0 has no wave manager\n");
    return 1;
  }
  // The level's own templates when it names them; the game's soldiers otherwise.
  auto& lib = g.world.GetSystem<eng::SceneSystem>()->library();
  if (waves->typesOfNPC.size() < 2 || !waves->typesOfNPC[1])
    waves->typesOfNPC = {lib.Prefab("SoldierTeam"), lib.Prefab("SoldierEnemy")};
  waves->time_BTW_NPC_Spawn = 0.25f;
  g.world.Frame(kFrame);
  // Past the objective panel's freeze, without its OK: only this wave spawns.
  eng::Time::setTimeScale(1);
  for (int i = 0; i < 30; ++i) g.world.Frame(kFrame);  // settle the level first

  std::vector<double> spawnFrames, quietFrames;
  double worst = 0;
  int spawned = 0;
  const int before = waves->totalEnemies_Spawned;
  waves->StartCoroutine(waves->SpawnEnemies(soldiers), "SpawnEnemies");
  // The wave's opening delay (3 s) and then one soldier an interval, with a margin.
  const int frames = static_cast<int>((4 + (soldiers + 2) * waves->time_BTW_NPC_Spawn) / kFrame);
  for (int i = 0; i < frames; ++i) {
    int had = waves->totalEnemies_Spawned;
    auto t0 = Clock::now();
    g.world.Frame(kFrame);
    double ms = Ms(Clock::now() - t0);
    worst = std::max(worst, ms);
    int now = waves->totalEnemies_Spawned;
    if (now > had) {
      spawnFrames.push_back(ms / (now - had));
      spawned += now - had;
    } else {
      quietFrames.push_back(ms);
    }
  }
  // The level's own spawns (a replacement for a soldier killed meanwhile) count too.
  if (waves->totalEnemies_Spawned - before < soldiers)
    std::printf("  warning: %d of %d soldiers spawned\n", waves->totalEnemies_Spawned - before,
                soldiers);
  const double quiet = Percentile(quietFrames, 0.5);
  std::vector<double> costs;
  for (double f : spawnFrames) costs.push_back(std::max(0.0, f - quiet));
  const double spawnMedian = Percentile(costs, 0.5);
  std::printf(
      "soldier spawn through the wave manager: median %.3f ms, worst %.3f ms over %d spawns"
      " (frame without a spawn: median %.3f ms) (goal < 0.5 ms: %s)\n",
      spawnMedian, Percentile(costs, 1.0), spawned, quiet, Met(spawned > 0 && spawnMedian < 0.5));
  std::printf("wave frames: worst %.3f ms over %d frames (goal: none over 4 ms: %s)\n", worst,
              frames, Met(worst <= 4));

  // ---- team matches ----
  for (int e = 0; e < kEnvironments; ++e) {
    const fs::path data = tmp / ("match" + std::to_string(e));
    nlohmann::json m = TeamMatch(exe, e, data, matchSeconds);
    if (m.is_null() || !m.contains("wall_time")) {
      std::printf("%s team match: the run failed\n", SceneOf(e).c_str());
      continue;
    }
    const double wall = std::max(1e-9, m["wall_time"].get<double>());
    const double multiple = m["real_time"].get<double>() / wall;
    std::printf(
        "%s team match, %.0f s with the simple player: %.0fx real time (%.2f s wall, %d : %d,"
        " %s) (goal 300x: %s)\n",
        SceneOf(e).c_str(), matchSeconds, multiple, wall, m.value("my_points", 0),
        m.value("opponents_points", 0), m.value("match_state", std::string("?")).c_str(),
        Met(multiple >= 300));
  }

  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
