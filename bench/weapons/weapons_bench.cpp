// Hit resolution of the player's weapons (a rifle, an 8-pellet shotgun) held by 1, 8 and 32
// players firing into a 200-object scene of props and immortal soldiers, against the same
// rays cast raw through the engine. Each pellet casts two rays (the aim point and the shot);
// the raw side casts those two rays per pellet and nothing else. Prints ns per shot of each
// and their ratio (goal: 1.2 or less).
// Then a rifle shot with every effect (flash, light, smoke, tracer, case, impact burst, mark)
// into a wall, one frame a shot: µs per shot, and the heap in use after 100 and after 10,000
// shots (goal: equal; the pools are warm after the first few).
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_system.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/render/light.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/object_pool.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace {

using eng::GameObject;
using eng::vec3;
using Clock = std::chrono::steady_clock;

// Plain pointers to one rig's camera and weapon, which belong to the world they were made in; a
// Shooter must not be used after that world is gone.
struct Shooter {
  GameObject* cam = nullptr;
  game::WeaponBehavior* weapon = nullptr;
};

// Fills the world with 1 ground box, 150 props and 49 soldiers, 200 objects in all. The fixed seed
// gives each row of the table the same scene, so rows differ only in weapon and player count.
void BuildScene(eng::World& world) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> xz(-30, 30), s(0.5f, 2.5f);
  GameObject* ground = world.CreateObject("Ground");
  ground->transform().setPosition({0, -0.5f, 0});
  ground->AddComponent<eng::BoxCollider>()->size = {120, 1, 120};
  for (int i = 0; i < 150; ++i) {
    GameObject* prop = world.CreateObject("Prop");
    // Even props go on layer 0 and odd ones on layer 1, 75 on each.
    prop->layer = i % 2;
    // The values in a braced list are evaluated left to right, so the random draws come in a fixed
    // order; reordering them, or adding one, changes the scene. The height drawn here is separate
    // from the box height below, so a prop may float or sink a little.
    prop->transform().setPosition({xz(rng), s(rng) * 0.5f, xz(rng)});
    prop->AddComponent<eng::BoxCollider>()->size = {s(rng), s(rng), s(rng)};
  }
  for (int i = 0; i < 49; ++i) {
    GameObject* soldier = world.CreateObject("Soldier");
    soldier->layer = 13;
    soldier->tag = "Flesh";
    // The ground's top is at y = 0 (centre -0.5, height 1), so a capsule 1.8 high stands on it
    // with its centre at 0.9.
    soldier->transform().setPosition({xz(rng), 0.9f, xz(rng)});
    auto* capsule = soldier->AddComponent<eng::CapsuleCollider>();
    capsule->height = 1.8f;
    capsule->radius = 0.4f;
    auto* ai = soldier->AddComponent<game::AI>();
    ai->factionNum = 2;
    ai->standWatch = true;
    auto* body = soldier->AddComponent<game::CharacterDamage>();
    body->hitPoints = 1e30f;  // immortal: every hit resolves the same way
    // The soldier and its damage component point at each other, and both links are set by hand
    // here.
    body->AIComponent = ai;
    ai->CharacterDamageComponent = body;
  }
}

// Makes n rigs, each a body with a camera at 0.9 and a gun below the camera. Every rig takes three
// draws from a generator seeded afresh, so the single player of the first row is also the first of
// the 8 and of the 32. The bodies have no collider, so players add nothing for the rays to hit.
std::vector<Shooter> MakeShooters(eng::World& world, int n, bool shotgun) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> xz(-40, 40), yaw(0, 360);
  std::vector<Shooter> out;
  for (int i = 0; i < n; ++i) {
    Shooter s;
    GameObject* body = world.CreateObject("Player");
    body->transform().setPosition({xz(rng), 0, xz(rng)});
    s.cam = world.CreateObject("Camera", &body->transform());
    s.cam->transform().setLocalPosition({0, 0.9f, 0});
    s.cam->transform().setEulerAngles({5, yaw(rng), 0});
    GameObject* gun = world.CreateObject("Gun", &s.cam->transform());
    s.weapon = gun->AddComponent<game::WeaponBehavior>();
    s.weapon->mainCamObj = s.cam;
    s.weapon->playerObj = body;
    // About a billion rounds, far more than the shots of any run, so the magazine never decides
    // what a shot costs.
    s.weapon->bulletsLeft = 1 << 30;
    s.weapon->bulletsPerClip = 1 << 30;
    s.weapon->useWeaponKick = false;
    s.weapon->useTracers = false;
    s.weapon->damage = 10;
    s.weapon->range = 100;
    // Measure reads this count from the first shooter and uses it for all, so the shooters of one
    // call must share the same weapon setup.
    s.weapon->projectileCount = shotgun ? 8 : 1;
    s.weapon->shotSpread = shotgun ? 0.06f : 0.01f;
    out.push_back(s);
  }
  return out;
}

// Mean nanoseconds per shot of one shooter, all its pellets included.
struct Result {
  double weaponNs, rawNs;
};

// Times the weapon side first and the raw side after it, over the same shooters and number of
// shots. The list must not be empty, as the pellet count and the layer mask come from its first
// entry.
Result Measure(eng::World& world, std::vector<Shooter>& shooters, int shots) {
  int pellets = shooters.front().weapon->projectileCount;
  // The raw side: the same two rays per pellet, from the same cameras, with the same spread.
  auto t0 = Clock::now();
  for (int k = 0; k < shots; ++k)
    for (Shooter& s : shooters) s.weapon->GunShot();
  auto t1 = Clock::now();
  eng::RaycastHit hit;
  // Volatile, so the compiler has to keep each count and the ray results it depends on; otherwise
  // the raw loop could lose work that it is meant to time.
  volatile int hits = 0;
  eng::LayerMask mask = shooters.front().weapon->bulletMask;
  for (int k = 0; k < shots; ++k)
    for (Shooter& s : shooters) {
      eng::Transform& cam = s.cam->transform();
      vec3 pos = cam.position(), fwd = cam.forward();
      for (int p = 0; p < pellets; ++p) {
        // The spread is drawn by the weapon's own method, so its cost falls on the raw side too
        // and the ratio does not charge it to the weapon alone.
        vec3 d = s.weapon->SprayDirection();
        vec3 aim = glm::normalize(fwd + d);
        // The length of 100 repeats the range set in MakeShooters; change the two together, or the
        // sides cast rays of different length.
        if (eng::Physics::Raycast(pos + fwd * 0.1f, aim, hit, 100, mask)) hits = hits + 1;
        if (eng::Physics::Raycast(pos, glm::normalize(d), hit, 100, mask)) hits = hits + 1;
      }
    }
  auto t2 = Clock::now();
  (void)world;
  // Shots times shooters: 625 rounds by 32 players are divided by 20,000. Pellets are not counted,
  // so a shotgun figure covers 8 of them.
  double n = double(shots) * double(shooters.size());
  return {std::chrono::duration<double, std::nano>(t1 - t0).count() / n,
          std::chrono::duration<double, std::nano>(t2 - t1).count() / n};
}

// The allocator's count of bytes in allocated blocks, a glibc call. Large blocks that it maps on
// their own are counted in another field and do not show here.
size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// The rifle with every effect on, firing into a stone wall from a level with its pools.
void EffectsCase() {
  eng::World world;
  world.AddSystem(std::make_unique<eng::PhysicsSystem>(world));
  GameObject* wall = world.CreateObject("Wall");
  wall->tag = "Stone";
  wall->transform().setPosition({0, 1, 15});
  wall->AddComponent<eng::BoxCollider>()->size = {30, 10, 1};
  GameObject* ground = world.CreateObject("Ground");
  ground->tag = "Dirt";
  ground->transform().setPosition({0, -0.5f, 0});
  ground->AddComponent<eng::BoxCollider>()->size = {60, 1, 60};
  auto* pool = world.CreateObject("Pool")->AddComponent<game::OrvObjectPool>();
  // Adds one pool of inactive objects to the registry. The order of the fill calls fixes the pool
  // numbers: 0 sounds, 1 shell cases, 2 stone, 3 dirt, 4 marks, 5 tracers. The effects and the
  // rifle below use these numbers, so a fill inserted in between shifts them.
  auto fill = [&](int size, auto make) {
    game::PoolEntry e;
    for (int i = 0; i < size; ++i) {
      GameObject* go = world.CreateObject("Pooled", &pool->transform());
      // Read before the entry is pushed, so the size is the index this pool is about to get.
      make(go, static_cast<int>(pool->objRegistry.size()));
      go->SetActive(false);
      e.pooledObjs.emplace_back(go);
    }
    e.poolSize = size;
    pool->objRegistry.push_back(std::move(e));
  };
  fill(1, [](GameObject*, int) {});  // sounds: none here
  fill(24, [](GameObject* go, int i) {
    go->AddComponent<eng::BoxCollider>()->size = {0.012f, 0.03f, 0.012f};
    go->AddComponent<eng::Rigidbody>()->mass = 0.02f;
    go->AddComponent<game::ShellEjection>()->RBPoolIndex = i;
  });
  auto burst = [](GameObject* go, int i) {
    auto* ps = go->AddComponent<eng::ParticleSystem>();
    ps->Stop(true);
    go->AddComponent<game::ImpactBurst>()->poolIndex = i;
  };
  fill(8, burst);  // stone
  fill(8, burst);  // dirt
  fill(40, [](GameObject* go, int i) {
    go->AddComponent<eng::Decal>();
    go->AddComponent<game::FadeOutDecals>()->poolIndex = i;
  });
  fill(12, [](GameObject* go, int i) {
    go->AddComponent<eng::LineRenderer>();
    go->AddComponent<game::TracerStreak>()->poolIndex = i;
  });

  GameObject* body = world.CreateObject("Player");
  GameObject* cam = world.CreateObject("Camera", &body->transform());
  cam->transform().setLocalPosition({0, 1.6f, 0});
  GameObject* holder = world.CreateObject("Weapons", &cam->transform());
  auto* fx = holder->AddComponent<game::WeaponEffects>();
  // The tags of the wall and the ground, each with the number of its burst pool.
  fx->surfaces = {{"Stone", 2, ""}, {"Dirt", 3, ""}};
  fx->bulletMarkPoolIndex = 4;
  fx->tracerPoolIndex = 5;
  GameObject* gun = world.CreateObject("Rifle", &holder->transform());
  auto* w = gun->AddComponent<game::WeaponBehavior>();
  w->mainCamObj = cam;
  w->playerObj = body;
  w->bulletsLeft = w->bulletsPerClip = 1 << 30;
  w->useWeaponKick = false;
  w->shotSpread = 0.01f;
  w->tracerDist = 60;
  w->spawnShell = true;
  w->shellRBPoolIndex = 1;
  w->WeaponEffectsComponent = fx;
  GameObject* muzzle = world.CreateObject("Muzzle", &gun->transform());
  GameObject* flash = world.CreateObject("Flash", &muzzle->transform());
  auto* quad = flash->AddComponent<eng::MeshRenderer>();
  quad->material().SetColor("_TintColor", eng::Color(1, 1, 1, 0));
  auto* light = world.CreateObject("Light", &muzzle->transform())->AddComponent<eng::Light>();
  auto* smoke =
      world.CreateObject("Smoke", &muzzle->transform())->AddComponent<eng::ParticleSystem>();
  smoke->Stop(true);
  smoke->material().SetColor("_TintColor", eng::Color(1, 1, 1, 0));
  w->muzzleFlash = flash;
  w->muzzleLightObj = light->gameObject();
  w->muzzleSmokeParticles = smoke->gameObject();
  world.Frame(1.0f / 60);
  eng::Physics::SyncTransforms();

  size_t heap100 = 0;
  auto t0 = Clock::now();
  auto tStart = t0;
  const int kShots = 10000;
  // Each round starts the flash and the shell coroutines itself, fires, and steps the world one
  // frame. The figure is therefore the cost of a whole frame with a shot in it, not of GunShot
  // alone.
  for (int k = 1; k <= kShots; ++k) {
    ++w->bulletsJustFired;
    w->StartCoroutine(w->MuzzFlash(), "MuzzFlash");
    w->StartCoroutine(w->SpawnShell(), "SpawnShell");
    w->GunShot();
    world.Frame(1.0f / 60);
    // The first 100 shots only warm up. The heap is read before the clock starts, so the reading
    // is not timed, and the mean divides by the remaining 9,900.
    if (k == 100) {
      heap100 = HeapInUse();
      tStart = Clock::now();
    }
  }
  auto t1 = Clock::now();
  size_t heapEnd = HeapInUse();
  (void)t0;
  double us = std::chrono::duration<double, std::micro>(t1 - tStart).count() / (kShots - 100);
  std::printf("\nrifle shot with every effect, one frame a shot: %.1f us/shot\n", us);
  std::printf("heap in use after 100 shots: %zu bytes, after %d: %zu bytes (%+lld)\n", heap100,
              kShots, heapEnd, static_cast<long long>(heapEnd) - static_cast<long long>(heap100));
  std::printf("marks %d, tracers %d, impacts %d\n", fx->marksMade, fx->tracersMade,
              fx->impactsMade);
}

}  // namespace

int main() {
  eng::InitLogging({}, "error", true);  // the rigs have no sound sources; no warnings
  std::printf("%-8s %-8s %12s %12s %7s\n", "players", "weapon", "ns/shot", "raw ns/shot", "ratio");
  for (bool shotgun : {false, true}) {
    for (int players : {1, 8, 32}) {
      // A new world for each row, so shooters and state of the row before do not weigh on this
      // one.
      eng::World world;
      world.AddSystem(std::make_unique<eng::PhysicsSystem>(world));
      BuildScene(world);
      std::vector<Shooter> shooters = MakeShooters(world, players, shotgun);
      world.Frame(1.0f / 60);
      eng::Physics::SyncTransforms();
      // More players fire fewer rounds each, to keep the total near 20,000 pellets: 20,000 rounds
      // for one rifle, 625 for 32 rifles, 312 for 8 shotguns. For 32 shotguns the division gives
      // 78, and the floor raises it to 200.
      int shots = std::max(200, 20000 / players / (shotgun ? 8 : 1));
      Measure(world, shooters, shots / 10);  // warm up
      // The best of five runs of each side: the least disturbed by the shared machine.
      Result best = Measure(world, shooters, shots);
      for (int rep = 1; rep < 5; ++rep) {
        Result r = Measure(world, shooters, shots);
        // Each side keeps its own minimum, so the printed ratio may pair runs from different
        // repetitions.
        best.weaponNs = std::min(best.weaponNs, r.weaponNs);
        best.rawNs = std::min(best.rawNs, r.rawNs);
      }
      std::printf("%-8d %-8s %12.0f %12.0f %7.2f\n", players, shotgun ? "shotgun" : "rifle",
                  best.weaponNs, best.rawNs, best.weaponNs / best.rawNs);
    }
  }
  EffectsCase();
  return 0;
}
