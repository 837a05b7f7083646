// load_bench [--runs N] [--scenes A,B,...] [--repeats R]
// Each play scene (Environment0..4 and Arena, or --scenes) loaded headless to the end of
// its first frame, median of N runs (default 5), three ways:
//   cold     a fresh process (forked before anything was loaded) and an empty data folder:
//            every mesh, texture and clip is read and the navigation mesh is built;
//   cached   a fresh process with the navigation cache that the cold run wrote: what a
//            player waits for when the game starts straight into a level;
//   warm     the same scene loaded again in that process (the next match): only what
//            is per scene is paid again.
// Each figure is split into the build (files to live objects, Awake, the navigation mesh)
// and the first frame (Start, the first update). Goal: cached <= 100 ms. Then the resident
// memory after the second load and after the last of R loads in one process (default 30):
// a scene change must leave nothing behind.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
#include "engine/nav/nav_system.hpp"
#include "engine/prefs/pref_store.hpp"

namespace {

namespace fs = std::filesystem;
using bench::Median;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One load: build and first frame in ms, and whether the navigation mesh came from the cache.
struct Timing {
  double build = 0;
  double frame = 0;
  int fromCache = 0;
  int ok = 0;
  long rssKb = 0;  // resident after this load
  double total() const { return build + frame; }
};

// The game as a level's start sees it: a single mission in the first environment.
void SingleMission(eng::PrefStore& store) {
  store.SetInt("SelectMode", 1);
  store.SetString("InfiniteMode", "No");
  store.SetInt("SelectedEnvironment", 0);
}

Timing TimedLoad(bench::Game& g, const std::string& scene) {
  Timing t;
  const auto t0 = Clock::now();
  if (!g.ok || !g.Load(scene)) return t;
  const auto t1 = Clock::now();
  g.world.Frame(bench::kFrame);
  t.frame = Ms(Clock::now() - t1);
  t.build = Ms(t1 - t0);
  auto* nav = g.world.GetSystem<eng::NavSystem>();
  t.fromCache = nav && nav->stats().lastFromCache;
  t.ok = 1;
  return t;
}

long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// In a child process, so nothing the parent or an earlier run loaded is still in memory:
// the first load of `scene`, then `again` more in the same process; `second` is the first
// of those, `last` the last (its resident memory shows whether loads leak).
bool Forked(const std::string& scene, const fs::path& dataDir, int again, Timing& first,
            Timing& second, Timing& last) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    Timing out[3];
    {
      bench::Game g(dataDir, 1, SingleMission);
      if (g.ok) {
        out[0] = TimedLoad(g, scene);
        out[0].rssKb = ResidentKb();
        // The next match: the level again, as the game's replay and next-level do.
        for (int i = 0; i < again && out[0].ok; ++i) {
          out[i == 0 ? 1 : 2] = TimedLoad(g, scene);
          out[i == 0 ? 1 : 2].rssKb = ResidentKb();
        }
      }
    }
    const bool sent = write(fds[1], out, sizeof out) == static_cast<ssize_t>(sizeof out);
    close(fds[1]);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  Timing in[3];
  const bool got = read(fds[0], in, sizeof in) == static_cast<ssize_t>(sizeof in);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !in[0].ok) return false;
  first = in[0];
  second = in[1];
  last = in[2];
  return true;
}

std::vector<std::string> ParseList(const char* s) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = s;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      if (*p == '\0') break;
    } else {
      cur += *p;
    }
  }
  return out;
}

void Print(const char* label, const std::vector<Timing>& runs) {
  std::vector<double> b, f, t;
  for (const Timing& r : runs) {
    b.push_back(r.build);
    f.push_back(r.frame);
    t.push_back(r.total());
  }
  std::printf("  %-7s %8.1f ms  (build %7.1f, first frame %6.1f)\n", label, Median(t), Median(b),
              Median(f));
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, repeats = 30;
  std::vector<std::string> scenes = {"Environment0", "Environment1", "Environment2",
                                     "Environment3", "Environment4", "Arena"};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--runs" && more) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--scenes" && more) {
      scenes = ParseList(argv[++i]);
    } else if (a == "--repeats" && more) {
      repeats = std::max(2, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: load_bench [--runs N] [--scenes A,B,...] [--repeats R]\n");
      return 2;
    }
  }
  const fs::path tmp = bench::StartHeadless("load");
  std::fflush(stdout);  // the children inherit the buffer

  std::printf("scene loads headless to the end of the first frame, median of %d\n", runs);
  bool allOk = true;
  for (const std::string& scene : scenes) {
    std::vector<Timing> cold, cached, warm;
    int misses = 0;
    long rssSecond = 0, rssLast = 0;
    for (int r = 0; r < runs; ++r) {
      fs::path dir = tmp / scene;
      dir += "-";
      dir += std::to_string(r);
      fs::create_directories(dir);
      Timing a, b, again, last, none;
      // The long series once: the other runs only need the second load.
      if (!Forked(scene, dir, 0, a, none, none) ||
          !Forked(scene, dir, r == 0 ? repeats - 1 : 1, b, again, last)) {
        std::printf("%s: the load failed\n", scene.c_str());
        allOk = false;
        break;
      }
      cold.push_back(a);
      cached.push_back(b);
      warm.push_back(again);
      misses += a.fromCache + !b.fromCache + !again.fromCache;
      if (r == 0) rssSecond = again.rssKb, rssLast = last.rssKb;
    }
    if (cached.empty()) continue;
    std::vector<double> totals;
    for (const Timing& t : cached) totals.push_back(t.total());
    const double c = Median(totals);
    std::printf("%s (goal cached <= 100 ms: %s)\n", scene.c_str(), bench::Met(c <= 100));
    Print("cold", cold);
    Print("cached", cached);
    Print("warm", warm);
    std::printf("  resident after load 2 %.1f MB, after load %d %.1f MB\n", rssSecond / 1024.0,
                repeats, rssLast / 1024.0);
    if (misses) std::printf("  warning: %d load(s) used the cache the other way round\n", misses);
    allOk = allOk && c <= 100;
  }
  return bench::Finish(tmp, allOk);
}
