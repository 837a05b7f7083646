// infinite_bench [--rounds N]
// Environment0 in the infinite mode, headless, 60 frames a second: rounds of 10 hunters,
// each killed by code the frame it arrives. Prints the world's objects and the resident
// memory as round 1, 10 and N (50) begin. Goal: no growth after round 2 (dead hunters
// go after 5 s, so the count as a round begins is the same every round).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/random.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/kit/damage.hpp"
#include "game/mission/automate_level_manager.hpp"
#include "game/mission/objectives.hpp"

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60;

// The second number in statm is the resident set in pages, so the first is read only to get past
// it. With 4096-byte pages each page counts as 4 KiB, and 500 pages give 2000. If the read fails,
// the result is 0.
long ResidentKiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 50;
  // At least 2 rounds, because round 2 is the baseline the last round is compared with.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(2, std::atoi(argv[i + 1]));

  // The process id in the name keeps benches running at the same time in separate folders.
  fs::path data = fs::temp_directory_path() / ("infinite_bench_" + std::to_string(getpid()));
  fs::create_directories(data);
  auto store = eng::PrefStore::InMemory();
  eng::Prefs::SetCurrent(store.get());
  store->SetString("InfiniteMode", "Yes");
  eng::Random::InitState(1);
  eng::EngineOptions options;
  options.headless = true;
  options.contentDir = STRIKELINE_CONTENT_DIR;
  options.dataDir = data.string();
  int rc = 0;
  {
    // The world lives in this inner block so that it is destroyed while the store is still current
    // and the data folder still exists.
    eng::World world;
    eng::EngineContext ctx{world, options, {}, nullptr};
    std::string error;
    if (!eng::scene::Install(ctx, error)) {
      std::fprintf(stderr, "infinite_bench: %s\n", error.c_str());
      return 1;
    }
    app::InstallModules(ctx);
    auto* lib = &world.GetSystem<eng::SceneSystem>()->library();
    if (!world.LoadSceneNow("Environment0", lib->IndexOf("Environment0"))) {
      std::fprintf(stderr, "infinite_bench: Environment0 did not load\n");
      return 1;
    }
    game::AutomateLevelManager* m = game::AutomateLevelManager::instance;
    if (!m) {
      std::fprintf(stderr, "infinite_bench: no infinite group in Environment0\n");
      return 1;
    }
    // Ten a round; the pause before a round outlasts the 5 s a body lies.
    m->total_Enemies_Per_Level = {10};
    m->time_Before_Start_Spawning = 5.5f;
    m->time_BTW_NPC_Spawns = 0.1f;
    // One frame runs before the panel's OK is pressed, with the shortened timings already set.
    world.Frame(kFrame);
    if (auto* ok = world.FindObjectOfType<game::OnObjectives>(true)) ok->OkButtonWork();

    size_t objectsAt2 = 0;
    long rssAt2 = 0;
    size_t objectsLast = 0;
    long rssLast = 0;
    int seen = 0;
    // A cap of 20 game seconds a round, 60000 frames for 50 rounds, so a stalled spawner cannot
    // keep the loop going forever.
    const long maxFrames = static_cast<long>(rounds) * 20 * 60;
    for (long f = 0; f < maxFrames && seen <= rounds; ++f) {
      world.Frame(kFrame);
      for (auto* d : world.FindObjectsOfType<game::CharacterDamage>()) {
        // Hunters already dead are skipped, so a body still lying there is not hit again.
        if (!d->isDead && d->gameObject()->activeInHierarchy())
          d->ApplyDamage(1e6f, eng::vec3(0, 0, 1), eng::vec3(0), nullptr, true, false, nullptr, 0,
                         false);
      }
      // Samples are taken only on the frame where the round number changes, after that frame's
      // kills.
      if (m->rounds == seen) continue;
      seen = m->rounds;
      const size_t objects = world.objectCount();
      const long rss = ResidentKiB();
      if (seen == 2) {
        objectsAt2 = objects;
        rssAt2 = rss;
      }
      if (seen == 1 || seen == 2 || seen == 10 || seen == rounds) {
        std::printf("round %3d: %zu objects, %ld KiB resident, %d hunters spawned\n", seen, objects,
                    rss, m->spawned);
        // Overwritten at each printed round, so after a full run these hold round N.
        objectsLast = objects;
        rssLast = rss;
      }
    }
    if (seen < rounds) {
      std::printf("only %d rounds began\n", seen);
      rc = 1;
    } else {
      // Only the object count decides the goal. The memory change is printed for information, and
      // a missed goal leaves the exit code at 0.
      const bool flat = objectsLast <= objectsAt2;
      std::printf("objects round 2 -> %d: %zu -> %zu (%s); resident %+ld KiB\n", rounds, objectsAt2,
                  objectsLast, flat ? "goal met" : "goal NOT met", rssLast - rssAt2);
    }
  }
  eng::Prefs::SetCurrent(nullptr);
  std::error_code ec;
  // The error code overload keeps a failed delete from throwing, so the bench's own result is
  // still returned.
  fs::remove_all(data, ec);
  return rc;
}
