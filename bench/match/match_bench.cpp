// match_bench [--seconds S] [--runs N] [--env E] [--counts A,B,...]
// 1. A team match headless in Environment E (default 0), the game's own team mode: the
//    objective panel's OK, the versus count, then the wave manager spawning half the soldiers
//    as team mates and half as enemies from the level's spawn points onto its routes. They
//    see, chase, shoot and die, and the wave manager replaces the dead. Once every soldier is
//    in play, S game seconds (default 60) at 1/60 are timed, counting only frames of a match
//    still in play (a match that ends is loaded again, its warm-up untimed). Per count
//    (default 0, 10, 20, 40): game seconds per CPU second (one core's worth, so other load on
//    the machine does not count), CPU ms per game second, worst frame; then the slope per
//    soldier (least squares over the counts) beside the goals, and the store's reads: the
//    most one frame made, timed again over the match's store (goal: under 10 us).
//    Run it under `taskset -c 0` for the one-core figures.
// 2. Each mission environment loaded to its first frame, cold (an empty data folder: the
//    navigation mesh is built) and with the navigation cache, median of N runs (default 5).
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_game.hpp"
#include "engine/core/time.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/npc.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/objectives.hpp"
#include "game/mission/wave_manager.hpp"

namespace {

namespace fs = std::filesystem;
using bench::kEnvironments;
using bench::kFrame;
using bench::Median;
using bench::Met;
using bench::SceneOf;

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The team mode in environment `env`, as the game's menus leave the store.
struct Game : bench::Game {
  Game(const fs::path& dataDir, int env, uint32_t seed)
      : bench::Game(dataDir, seed, [env](eng::PrefStore& s) {
          s.SetInt("SelectMode", 1);
          s.SetString("InfiniteMode", "No");
          s.SetInt("SelectedEnvironment", env);
        }) {}
};

int AliveSoldiers(const eng::World& world) {
  int alive = 0;
  for (game::AI* ai : world.FindObjectsOfType<game::AI>())
    if (!ai->CharacterDamageComponent || !ai->CharacterDamageComponent->isDead) ++alive;
  return alive;
}

bool InPlay() {
  game::GameStat* stat = game::GameStat::instance;
  return stat && !stat->isGameOver && !stat->isGameComplete;
}

struct MatchRun {
  double gameSeconds = 0;
  double cpuSeconds = 0;
  double wallSeconds = 0;
  double worstCpuMs = 0;
  double worstWallMs = 0;
  double soldierSeconds = 0;  // alive soldiers times game seconds
  int shots = 0;
  int matches = 0;
  uint64_t storeReads = 0;      // over the timed frames
  uint64_t mostStoreReads = 0;  // in one frame
  double storeFrameUs = 0;      // the most reads of a frame, timed over the match's own store
  bool ok = true;
};

// `reads` store reads spread over the store's keys, as the game reads them (each by its
// kind): the median time of that many, in microseconds.
double TimeStoreReads(const eng::PrefStore& store, uint64_t reads) {
  const std::vector<eng::PrefStore::Entry> keys = store.List();
  if (keys.empty() || reads == 0) return 0;
  std::vector<double> us;
  int64_t sink = 0;
  for (int rep = 0; rep < 501; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < reads; ++i) {
      const eng::PrefStore::Entry& e = keys[i % keys.size()];
      switch (e.kind) {
        case eng::PrefStore::Kind::Int:
          sink += store.GetInt(e.key);
          break;
        case eng::PrefStore::Kind::Float:
          sink += int64_t(store.GetFloat(e.key));
          break;
        case eng::PrefStore::Kind::String:
          sink += int64_t(store.GetString(e.key).size());
          break;
      }
    }
    us.push_back(1e6 * Seconds(std::chrono::steady_clock::now() - t0));
  }
  if (sink == 42) std::printf(" ");  // keeps the reads from being optimised away
  return Median(us);
}

// Loads the team match and plays it until `soldiers` are in play (untimed).
bool StartMatch(Game& g, int env, int soldiers) {
  if (!g.Load(SceneOf(env))) return false;
  g.world.Frame(kFrame);  // Start: the wave manager has read its level
  game::MyNPCWaveManager* waves = game::MyNPCWaveManager::instance;
  game::OnObjectives* panel = g.world.FindObjectOfType<game::OnObjectives>(true);
  if (!waves || !panel) {
    std::fprintf(stderr, "match_bench: %s has no wave manager or objective panel\n",
                 SceneOf(env).c_str());
    return false;
  }
  // Each side spawns this many at the start and replaces its dead one for one; the level's
  // interval between the first spawns is shortened so a large crowd is in before the
  // match can end (it only spaces out the opening wave).
  waves->activeEnvironment_Logic.enemies_PerLevel_AtStart = soldiers / 2;
  waves->time_BTW_NPC_Spawn = 0.1f;
  panel->OkButtonWork();
  // The versus count (real-time waits), then the spawn delay and the opening wave.
  double played = 0;
  for (int f = 0; f < 60 * 60 && InPlay(); ++f) {
    g.world.Frame(kFrame);
    if (eng::Time::timeScale() > 0) played += kFrame;
    if (played > 4 + 0.1 * soldiers && AliveSoldiers(g.world) >= soldiers) break;
    if (played > 10 + 0.1 * soldiers) break;  // some died on the way in: play on
  }
  return InPlay();
}

MatchRun PlayTeam(const fs::path& dataDir, int env, int soldiers, double seconds, uint32_t seed) {
  MatchRun r;
  Game g(dataDir, env, seed);
  if (!g.ok) return MatchRun{.ok = false};
  bool loaded = false;
  while (r.gameSeconds < seconds) {
    if (!loaded) {
      if (!StartMatch(g, env, soldiers)) return MatchRun{.ok = false};
      loaded = true;
      ++r.matches;
    }
    const int shots0 = game::NPCAttack::totalShots;  // a new level counts from 0 again
    const uint64_t reads0 = g.store->reads();
    const double c0 = CpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    g.world.Frame(kFrame);
    const double cpu = CpuSeconds() - c0;
    const double wall = Seconds(std::chrono::steady_clock::now() - w0);
    if (!InPlay()) {  // the frame that ended the match is not play
      loaded = false;
      continue;
    }
    r.cpuSeconds += cpu;
    r.wallSeconds += wall;
    r.worstCpuMs = std::max(r.worstCpuMs, 1000 * cpu);
    r.worstWallMs = std::max(r.worstWallMs, 1000 * wall);
    r.gameSeconds += kFrame;
    r.shots += game::NPCAttack::totalShots - shots0;
    r.soldierSeconds += AliveSoldiers(g.world) * static_cast<double>(kFrame);
    const uint64_t reads = g.store->reads() - reads0;
    r.storeReads += reads;
    r.mostStoreReads = std::max(r.mostStoreReads, reads);
  }
  r.storeFrameUs = TimeStoreReads(*g.store, r.mostStoreReads);
  return r;
}

// Load to the end of the first frame; whether the mesh came from the cache.
bool TimedLoad(const std::string& scene, const fs::path& dataDir, int env, double& ms,
               bool& fromCache) {
  Game g(dataDir, env, 1);
  return bench::TimedLoad(g, scene, ms, fromCache);
}

std::vector<int> ParseCounts(const char* s) {
  std::vector<int> out;
  for (const char* p = s; *p;) {
    out.push_back(std::max(0, std::atoi(p)));
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  int runs = 5, env = 0;
  std::vector<int> counts = {0, 10, 20, 40};
  bool loads = true, match = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--seconds" && more) {
      seconds = std::max(1.0, std::atof(argv[++i]));
    } else if (a == "--runs" && more) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--env" && more) {
      env = std::clamp(std::atoi(argv[++i]), 0, kEnvironments - 1);
    } else if (a == "--counts" && more) {
      counts = ParseCounts(argv[++i]);
    } else if (a == "--no-loads") {
      loads = false;
    } else if (a == "--no-match") {
      match = false;
    } else {
      std::fprintf(stderr,
                   "usage: match_bench [--seconds S] [--runs N] [--env E] [--counts A,B,...]"
                   " [--no-loads] [--no-match]\n");
      return 2;
    }
  }
  const fs::path tmp = bench::StartHeadless("match");
  bool allOk = true;

  if (match) {
    std::printf("team match in %s, %.0f game s per count at 60 frames/s (CPU time, one core)\n",
                SceneOf(env).c_str(), seconds);
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1)
      std::printf("  (not pinned: run it under `taskset -c 0` for the one-core figures)\n");
    std::printf(
        "soldiers  x real time (wall)  CPU ms/game-s  ms/soldier/game-s  worst frame ms (cpu,"
        " wall)  shots  matches\n");
    std::vector<double> xs, ys;
    double base0 = -1, multipleAt20 = -1, perSoldierAt20 = -1, worst = 0;
    MatchRun readsRun;  // the store's reads, from the count nearest 20
    int readsDistance = 1 << 30;
    for (int n : counts) {
      const fs::path dir = tmp / ("match" + std::to_string(n));
      fs::create_directories(dir);
      MatchRun r = PlayTeam(dir, env, n, seconds, 1);
      if (!r.ok) {
        std::printf("%8d  the match did not start\n", n);
        allOk = false;
        continue;
      }
      const double perGameSecond = 1000 * r.cpuSeconds / r.gameSeconds;
      const double multiple = r.gameSeconds / std::max(1e-9, r.cpuSeconds);
      const double meanAlive = r.soldierSeconds / r.gameSeconds;
      if (n == 0) base0 = perGameSecond;
      if (n == 20) {
        multipleAt20 = multiple;
        perSoldierAt20 = perGameSecond / std::max(1e-9, meanAlive);
      }
      if (std::abs(n - 20) < readsDistance) readsRun = r, readsDistance = std::abs(n - 20);
      worst = std::max(worst, r.worstCpuMs);
      xs.push_back(meanAlive);
      ys.push_back(perGameSecond);
      char per[32] = "-";
      if (base0 >= 0 && meanAlive > 0)
        std::snprintf(per, sizeof per, "%.4f", (perGameSecond - base0) / meanAlive);
      // Wall figures include whatever else the machine runs meanwhile.
      const double wallMultiple = r.gameSeconds / std::max(1e-9, r.wallSeconds);
      std::printf("%8d  %11.0f (%4.0f)  %13.3f  %17s  %14.3f, %.3f  %5d  %7d\n", n, multiple,
                  wallMultiple, perGameSecond, per, r.worstCpuMs, r.worstWallMs, r.shots,
                  r.matches);
    }
    // The slope against the soldiers actually alive, so the dying moments do not flatter it.
    double slope = 0;
    if (xs.size() >= 2) {
      double mx = 0, my = 0;
      for (size_t i = 0; i < xs.size(); ++i) mx += xs[i], my += ys[i];
      mx /= double(xs.size());
      my /= double(ys.size());
      double sxy = 0, sxx = 0;
      for (size_t i = 0; i < xs.size(); ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
      }
      slope = sxx > 0 ? sxy / sxx : 0;
    }
    const bool multipleOk = multipleAt20 >= 300;
    const bool slopeOk = xs.size() < 2 || slope <= 0.5;  // one count has no slope
    const bool worstOk = worst <= 4;
    const bool perSoldierOk = perSoldierAt20 >= 0 && perSoldierAt20 <= 0.5;
    std::printf("real time with 20 soldiers: %.0fx (goal >= 300x: %s)\n", multipleAt20,
                Met(multipleOk));
    std::printf(
        "CPU with 20 soldiers: %.4f ms per soldier per game second, all of the frame (goal <="
        " 0.5: %s)\n",
        perSoldierAt20, Met(perSoldierOk));
    if (xs.size() >= 2)
      std::printf("slope: %.4f ms CPU per soldier per game second (goal <= 0.5: %s)\n", slope,
                  Met(slopeOk));
    std::printf("worst frame: %.3f ms CPU (goal <= 4 ms: %s)\n", worst, Met(worstOk));
    const bool readsOk = readsRun.storeFrameUs < 10;
    std::printf(
        "store reads: at most %llu in a frame (mean %.1f); that many take %.2f us (goal < 10 us:"
        " %s)\n",
        static_cast<unsigned long long>(readsRun.mostStoreReads),
        double(readsRun.storeReads) / std::max(1.0, readsRun.gameSeconds / kFrame),
        readsRun.storeFrameUs, Met(readsOk));
    allOk = allOk && multipleOk && perSoldierOk && slopeOk && worstOk && readsOk;
  }

  if (loads) {
    std::printf("scene loads to the first frame, median of %d (goal <= 100 ms cached)\n", runs);
    for (int e = 0; e < kEnvironments; ++e) {
      const std::string scene = SceneOf(e);
      std::vector<double> cold, cached;
      int misses = 0;
      for (int r = 0; r < runs; ++r) {
        fs::path dir = tmp / scene;
        dir += "-";
        dir += std::to_string(r);
        fs::create_directories(dir);
        double ms = 0;
        bool fromCache = false;
        if (!TimedLoad(scene, dir, e, ms, fromCache)) return 1;
        cold.push_back(ms);
        misses += fromCache;
        if (!TimedLoad(scene, dir, e, ms, fromCache)) return 1;
        cached.push_back(ms);
        misses += !fromCache;
      }
      const double c = Median(cached);
      std::printf("%s  cold %7.1f ms  cached %6.1f ms  (goal <= 100 ms: %s)\n", scene.c_str(),
                  Median(cold), c, Met(c <= 100));
      if (misses) std::printf("  warning: %d load(s) used the cache the other way round\n", misses);
      allOk = allOk && c <= 100;
    }
  }

  return bench::Finish(tmp, allOk);
}
