// bench_walker [--laps N]
// The player's walker on the arena's movement course (the Arena scene, loaded in-process),
// driven through a scripted lap: walk into the high block, crouch through the tunnel, climb
// the stairs, sprint on, ride the moving platform. Every physics step of the walker is timed
// on its own and its physics queries counted; prints the mean and worst microseconds and
// the mean and most queries per step, for each part of the lap and in all.
#include <spdlog/spdlog.h>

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
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_system.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/movement_pieces.hpp"
#include "game/kit/walker.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

namespace {

using eng::vec3;

struct Tally {
  long steps = 0;
  long crouchedSteps = 0, climbs = 0, ridingSteps = 0, sprintingSteps = 0;
  double totalUs = 0, worstUs = 0;
  long totalQueries = 0, mostQueries = 0;
  void Add(double us, long queries) {
    ++steps;
    totalUs += us;
    worstUs = std::max(worstUs, us);
    totalQueries += queries;
    mostQueries = std::max(mostQueries, queries);
  }
  void Add(const Tally& o) {
    steps += o.steps;
    crouchedSteps += o.crouchedSteps;
    climbs += o.climbs;
    ridingSteps += o.ridingSteps;
    sprintingSteps += o.sprintingSteps;
    totalUs += o.totalUs;
    worstUs = std::max(worstUs, o.worstUs);
    totalQueries += o.totalQueries;
    mostQueries = std::max(mostQueries, o.mostQueries);
  }
};

Tally* gTally = nullptr;  // where the clock writes; the part of the lap under way

// Runs the walker's callbacks in its place, timing the physics step. The walker itself is
// switched off so the world does not run it twice; contacts still reach it.
class WalkerClock : public eng::Behaviour {
  SL_COMPONENT(WalkerClock)
 public:
  eng::Ref<game::FPSRigidBodyWalker> walker;
  eng::PhysicsSystem* physics = nullptr;

  void Start() override { walker->Start(); }
  void Update() override { walker->Update(); }
  void FixedUpdate() override {
    const uint64_t q0 = physics->stats().queries;
    const auto t0 = std::chrono::steady_clock::now();
    const int climbed = walker->stepsClimbed;
    walker->FixedUpdate();
    const auto t1 = std::chrono::steady_clock::now();
    if (!gTally || eng::Time::timeScale() <= 0) return;
    gTally->Add(std::chrono::duration<double, std::micro>(t1 - t0).count(),
                static_cast<long>(physics->stats().queries - q0));
    // What the lap really did, so a figure never comes from a player stuck somewhere.
    gTally->crouchedSteps += walker->crouched;
    gTally->climbs += walker->stepsClimbed - climbed;
    gTally->ridingSteps += walker->playerParented;
    gTally->sprintingSteps += walker->canRun;
  }
  // Where the walker runs: after the water zones and ladders, before the camera.
  static void Reflect(eng::Reflector<WalkerClock>& r) { r.Order(-5); }
};

struct Part {
  const char* name;
  vec3 start;  // feet-on-floor body centre; the ride starts on the platform instead
  float yaw;
  float moveY;
  bool sprint, crouch, ride;
  float seconds;
};

const Part kLap[] = {
    {"walk", {-1.5f, 1, -26.5f}, 270, 0.75f, false, false, false, 2.5f},  // into the 0.7 block
    {"crouch", {0.5f, 1, -25.6f}, 90, 0.75f, false, true, false, 4.5f},   // the tunnel
    {"step", {7.8f, 1, -25.6f}, 90, 0.75f, false, false, false, 2.6f},    // the stairs
    {"sprint", {16, 1, -25.6f}, 90, 1, true, false, false, 2.5f},
    {"ride", {0, 0, 0}, 0, 0, false, false, true, 4},
};

}  // namespace

int main(int argc, char** argv) {
  int laps = 20;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--laps") == 0) laps = std::max(1, std::atoi(argv[i + 1]));
  spdlog::set_level(spdlog::level::off);

  auto store = eng::PrefStore::InMemory();
  eng::Prefs::SetCurrent(store.get());
  eng::World world;
  eng::EngineOptions options;
  eng::EngineContext ctx{world, options, {}, nullptr};
  app::InstallModules(ctx);
  eng::Register<WalkerClock>();
  eng::SceneLibrary library(world, STRIKELINE_CONTENT_DIR);
  world.SetSceneLoader(&library);
  std::vector<std::string> errors;
  if (!world.LoadSceneNow("Arena", library.IndexOf("Arena"), &errors)) {
    std::fprintf(stderr, "bench_walker: cannot load the arena: %s\n",
                 errors.empty() ? "" : errors[0].c_str());
    return 1;
  }
  world.Frame(1.0f / 60);
  eng::Time::setTimeScale(1);  // past the frozen start

  auto* walker = world.FindObjectOfType<game::FPSRigidBodyWalker>();
  auto* platform = world.FindObjectOfType<game::MovingPlatform>();
  auto* physics = world.GetSystem<eng::PhysicsSystem>();
  if (!walker || !platform || !physics || !walker->MouseLookComponent) {
    std::fprintf(stderr, "bench_walker: the arena has no walker, platform or physics\n");
    return 1;
  }
  game::InputControl* input = walker->InputComponent;
  game::SmoothMouseLook* look = walker->MouseLookComponent;
  eng::Rigidbody* body = walker->GetComponent<eng::Rigidbody>();
  input->SetEnabled(false);  // the lap drives the record itself
  look->SetEnabled(false);   // and turns the camera itself
  auto* clock = walker->gameObject()->AddComponent<WalkerClock>();
  clock->walker = walker;
  clock->physics = physics;
  walker->SetEnabled(false);
  for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60);

  const size_t kParts = sizeof(kLap) / sizeof(kLap[0]);
  std::vector<Tally> byPart(kParts);
  for (int lap = 0; lap < laps; ++lap) {
    for (size_t p = 0; p < kParts; ++p) {
      const Part& part = kLap[p];
      input->moveX = 0;
      walker->crouched = walker->prone = false;
      vec3 at = part.ride ? platform->transform().position() + vec3(0, 1.15f, 0) : part.start;
      walker->transform().setPosition(at);
      body->setVelocity(vec3(0));
      look->transform().setRotation(eng::math::Euler(0, part.yaw, 0));
      eng::Physics::SyncTransforms();
      gTally = &byPart[p];
      int frames = static_cast<int>(part.seconds * 60);
      for (int f = 0; f < frames; ++f) {
        input->moveY = f > 15 ? part.moveY : 0;
        input->sprintHold = part.sprint;
        input->crouchHold = part.crouch && f < 6;  // one press
        world.Frame(1.0f / 60);
      }
      gTally = nullptr;
    }
  }

  Tally all;
  std::printf(
      "walker physics step on the movement course, %d laps (release build goal: mean "
      "<= 20 us, no step over 10 queries)\n",
      laps);
  std::printf("%-8s %8s %10s %10s %12s %12s   %s\n", "part", "steps", "mean us", "worst us",
              "queries/step", "most queries", "crouched/sprinting/riding steps, climbs");
  auto row = [](const char* name, const Tally& t) {
    double n = std::max<long>(t.steps, 1);
    std::printf("%-8s %8ld %10.2f %10.2f %12.2f %12ld   %ld/%ld/%ld, %ld\n", name, t.steps,
                t.totalUs / n, t.worstUs, t.totalQueries / n, t.mostQueries, t.crouchedSteps,
                t.sprintingSteps, t.ridingSteps, t.climbs);
  };
  for (size_t p = 0; p < kParts; ++p) {
    row(kLap[p].name, byPart[p]);
    all.Add(byPart[p]);
  }
  row("all", all);
  double mean = all.totalUs / std::max<long>(all.steps, 1);
  std::printf("goal %s: mean %.2f us, most queries in a step %ld\n",
              mean <= 20 && all.mostQueries <= 10 ? "met" : "missed", mean, all.mostQueries);
  world.SetSceneLoader(nullptr);
  eng::Prefs::SetCurrent(nullptr);
  return 0;
}
