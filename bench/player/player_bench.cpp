// bench_player [--seconds S] [--plain]
// The player's trigger work in the arena (the Arena fixture, loaded in-process) with 200 extra
// items and 10 flags, the player standing in 8 zones at once (3 flags, 2 medical-kit
// crates, 2 grenade crates and the gift box). The flags fill too slowly to be captured, so
// the overlap lasts the whole run. Prints:
//   - the trigger controller's and the items' callbacks per physics step (mean and worst
//     microseconds) and the allocations made inside them;
//   - the frame rate of the same arena without the extra items ("bare") and with them.
// --plain puts bare trigger spheres in place of the 200 extra items: the same physics load
// without the items' components.
// Release build goals: under 10 us of trigger work a step, at least 95 % of the bare
// frame rate, no allocation in the trigger work.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/fps_player.hpp"
#include "game/match/game_stat.hpp"
#include "game/player/pickups.hpp"
#include "game/player/trigger_controller.hpp"

namespace {

std::atomic<long> gAllocations{0};
bool gCounting = false;

}  // namespace

void* operator new(std::size_t n) {
  if (gCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Kept out of line: inlined into a caller, GCC (for arm64 at least) pairs the free() with
// the new-expression it sees there and reports a mismatch that isn't one.
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using eng::vec3;
using Clock = std::chrono::steady_clock;

struct StepTally {
  double stepUs = 0;  // trigger work in the step under way
  long steps = 0;
  double totalUs = 0, worstUs = 0;
  long allocations = 0;
  long stays = 0;
  void EndStep() {
    if (stepUs <= 0) return;
    ++steps;
    totalUs += stepUs;
    worstUs = std::max(worstUs, stepUs);
    stepUs = 0;
  }
};
StepTally gTally;
bool gMeasuring = false;

// Times a callback and counts what it allocates.
template <class F>
void Timed(F&& f) {
  if (!gMeasuring) {
    f();
    return;
  }
  long before = gAllocations.load();
  gCounting = true;
  auto t0 = Clock::now();
  f();
  auto t1 = Clock::now();
  gCounting = false;
  gTally.allocations += gAllocations.load() - before;
  gTally.stepUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// The scene's controller with its trigger callbacks timed.
class TimedController : public game::CustomCharacterController {
  SL_COMPONENT(TimedController)
 public:
  void OnTriggerEnter(eng::Collider& o) override {
    Timed([&] { CustomCharacterController::OnTriggerEnter(o); });
  }
  void OnTriggerStay(eng::Collider& o) override {
    ++gTally.stays;
    Timed([&] { CustomCharacterController::OnTriggerStay(o); });
  }
  void OnTriggerExit(eng::Collider& o) override {
    Timed([&] { CustomCharacterController::OnTriggerExit(o); });
  }
  void OnCollisionEnter(const eng::Collision& c) override {
    Timed([&] { CustomCharacterController::OnCollisionEnter(c); });
  }
  static void Reflect(eng::Reflector<TimedController>& r) {
    r.Base<game::CustomCharacterController>();
  }
};

// Closes each physics step's tally; runs first in every step.
class StepMarker : public eng::Behaviour {
  SL_COMPONENT(StepMarker)
 public:
  void FixedUpdate() override { gTally.EndStep(); }
  static void Reflect(eng::Reflector<StepMarker>& r) { r.Order(-1000); }
};

struct Arena {
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  eng::World world;
  eng::EngineOptions options;
  eng::EngineContext ctx{world, options, {}, nullptr};
  eng::SceneLibrary library{world, STRIKELINE_CONTENT_DIR};
  game::FPSPlayer* player = nullptr;

  bool Load() {
    eng::Prefs::SetCurrent(store.get());
    app::InstallModules(ctx);
    world.SetSceneLoader(&library);
    std::vector<std::string> errors;
    if (!world.LoadSceneNow("Arena", 15, &errors)) {
      std::fprintf(stderr, "bench_player: cannot load the arena: %s\n",
                   errors.empty() ? "" : errors[0].c_str());
      return false;
    }
    world.Frame(1.0f / 60);
    eng::Time::setTimeScale(1);
    player = game::FPSPlayer::Find();
    if (!player || !game::GameStat::instance) {
      std::fprintf(stderr, "bench_player: the arena has no player or match controller\n");
      return false;
    }
    player->invulnerable = true;  // the soldiers keep shooting; the run must not end
    return true;
  }
  ~Arena() {
    world.SetSceneLoader(nullptr);
    eng::Prefs::SetCurrent(nullptr);
  }

  eng::GameObject* Place(const char* prefab, vec3 at) {
    eng::GameObject* p = library.Prefab(prefab);
    return p ? world.Instantiate(p, at, eng::math::Identity()) : nullptr;
  }

  // The extra items on a grid away from the player, and the zones around him.
  bool Populate(bool plainZones) {
    const char* kinds[] = {"PickupMedicalCrate", "PickupGrenadeCrate", "PickupHealthKit",
                           "PickupCoinToken"};
    int made = 0;
    for (int i = 0; made < 200; ++i) {
      vec3 at(-28 + 4.0f * (i % 15), 0, 6 + 3.0f * (i / 15));
      if (plainZones) {
        // The control: bare trigger spheres, no item components, to tell the items' own
        // cost from the physics world's per-collider one.
        eng::GameObject* go = world.CreateObject("Zone");
        go->transform().setPosition(at);
        go->layer = 2;
        auto* zone = go->AddComponent<eng::SphereCollider>();
        zone->isTrigger = true;
        zone->radius = 1.4f;
        ++made;
      } else if (Place(kinds[i % 4], at)) {
        ++made;
      }
      if (i > 400) return false;
    }
    vec3 here = player->transform().position();
    here.y -= 1;
    for (int f = 0; f < 10; ++f) {
      vec3 at = f < 3 ? here + vec3(0.3f * f, 0, 0) : vec3(-26 + 5.0f * f, 0, -10);
      if (!Place("Flag", at)) return false;
    }
    for (const char* zone : {"PickupMedicalCrate", "PickupMedicalCrate", "PickupGrenadeCrate",
                             "PickupGrenadeCrate", "GiftBox"})
      if (!Place(zone, here + vec3(0.2f, 0, 0.2f))) return false;
    // Slow enough that no flag is captured while the run lasts.
    game::GameStat::instance->flagFillImageSpeed = 1e-6f;
    return true;
  }

  void UseTimedController() {
    game::CustomCharacterController* old = game::CustomCharacterController::instance;
    // The new one claims the instance on waking; a live other one would make it remove
    // the player.
    game::CustomCharacterController::instance.reset();
    auto* timed = player->gameObject()->AddComponent<TimedController>();
    timed->fpSPlayer = old->fpSPlayer;
    timed->playerWeapons = old->playerWeapons;
    timed->pickupHealthBtn = old->pickupHealthBtn;
    timed->pickupGrenadeBtn = old->pickupGrenadeBtn;
    timed->pickUpWeaponBtn = old->pickUpWeaponBtn;
    timed->medicKitText = old->medicKitText;
    world.Destroy(old);
    world.Frame(1.0f / 60);
    player->gameObject()->AddComponent<StepMarker>();
  }

  // Frames a second of wall time over `seconds` of game time.
  double FrameRate(float seconds) {
    int frames = static_cast<int>(seconds * 60);
    auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) world.Frame(1.0f / 60);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return frames / s;
  }
};

}  // namespace

int main(int argc, char** argv) {
  float seconds = 30;
  bool plain = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--plain") == 0) plain = true;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::max(1.0f, static_cast<float>(std::atof(argv[i + 1])));
  spdlog::set_level(spdlog::level::off);
  eng::Register<TimedController>();
  eng::Register<StepMarker>();

  double bare = 0;
  {
    Arena a;
    if (!a.Load()) return 1;
    a.FrameRate(2);
    bare = a.FrameRate(seconds);
  }
  Arena a;
  if (!a.Load() || !a.Populate(plain)) {
    std::fprintf(stderr, "bench_player: cannot place the items\n");
    return 1;
  }
  a.UseTimedController();
  a.FrameRate(2);
  gMeasuring = true;
  double loaded = a.FrameRate(seconds);
  gMeasuring = false;

  auto* timed = static_cast<TimedController*>(game::CustomCharacterController::instance.get());
  double mean = gTally.totalUs / std::max<long>(gTally.steps, 1);
  double share = loaded / bare;
  std::printf(
      "player triggers in the arena, 200 extra items and 10 flags, the player in 8 zones, "
      "%.0f s of game time\n",
      static_cast<double>(seconds));
  std::printf(
      "trigger work: %ld steps, %.1f zone stays a step, mean %.2f us, worst %.2f us, "
      "%ld allocations; flags captured %d\n",
      gTally.steps, gTally.stays / static_cast<double>(std::max<long>(gTally.steps, 1)), mean,
      gTally.worstUs, gTally.allocations, timed ? timed->flagsCaptured : -1);
  std::printf("frame rate: bare %.0f, with the items %.0f (%.1f %%)\n", bare, loaded, 100 * share);
  bool met = mean < 10 && share >= 0.95 && gTally.allocations == 0;
  std::printf("goal %s: under 10 us a step, >= 95 %% of the bare frame rate, no allocation\n",
              met ? "met" : "missed");
  return 0;
}
