// Hit resolution of the player's weapons (a rifle, an 8-pellet shotgun) held by 1, 8 and 32
// players firing into a 200-object scene of props and immortal soldiers, against the same
// rays cast raw through the engine. Each pellet casts two rays (the aim point and the shot);
// the raw side casts those two rays per pellet and nothing else. Prints ns per shot of each
// and their ratio (goal: 1.2 or less).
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
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/npc.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace {

using eng::GameObject;
using eng::vec3;
using Clock = std::chrono::steady_clock;

struct Shooter {
  GameObject* cam = nullptr;
  game::WeaponBehavior* weapon = nullptr;
};

void BuildScene(eng::World& world) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> xz(-30, 30), s(0.5f, 2.5f);
  GameObject* ground = world.CreateObject("Ground");
  ground->transform().setPosition({0, -0.5f, 0});
  ground->AddComponent<eng::BoxCollider>()->size = {120, 1, 120};
  for (int i = 0; i < 150; ++i) {
    GameObject* prop = world.CreateObject("Prop");
    prop->layer = i % 2;
    prop->transform().setPosition({xz(rng), s(rng) * 0.5f, xz(rng)});
    prop->AddComponent<eng::BoxCollider>()->size = {s(rng), s(rng), s(rng)};
  }
  for (int i = 0; i < 49; ++i) {
    GameObject* soldier = world.CreateObject("Soldier");
    soldier->layer = 13;
    soldier->tag = "Flesh";
    soldier->transform().setPosition({xz(rng), 0.9f, xz(rng)});
    auto* capsule = soldier->AddComponent<eng::CapsuleCollider>();
    capsule->height = 1.8f;
    capsule->radius = 0.4f;
    auto* ai = soldier->AddComponent<game::AI>();
    ai->factionNum = 2;
    ai->standWatch = true;
    auto* body = soldier->AddComponent<game::CharacterDamage>();
    body->hitPoints = 1e30f;  // immortal: every hit resolves the same way
    body->AIComponent = ai;
    ai->CharacterDamageComponent = body;
  }
}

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
    s.weapon->bulletsLeft = 1 << 30;
    s.weapon->bulletsPerClip = 1 << 30;
    s.weapon->useWeaponKick = false;
    s.weapon->useTracers = false;
    s.weapon->damage = 10;
    s.weapon->range = 100;
    s.weapon->projectileCount = shotgun ? 8 : 1;
    s.weapon->shotSpread = shotgun ? 0.06f : 0.01f;
    out.push_back(s);
  }
  return out;
}

struct Result {
  double weaponNs, rawNs;
};

Result Measure(eng::World& world, std::vector<Shooter>& shooters, int shots) {
  int pellets = shooters.front().weapon->projectileCount;
  // The raw side: the same two rays per pellet, from the same cameras, with the same spread.
  auto t0 = Clock::now();
  for (int k = 0; k < shots; ++k)
    for (Shooter& s : shooters) s.weapon->GunShot();
  auto t1 = Clock::now();
  eng::RaycastHit hit;
  volatile int hits = 0;
  eng::LayerMask mask = shooters.front().weapon->bulletMask;
  for (int k = 0; k < shots; ++k)
    for (Shooter& s : shooters) {
      eng::Transform& cam = s.cam->transform();
      vec3 pos = cam.position(), fwd = cam.forward();
      for (int p = 0; p < pellets; ++p) {
        vec3 d = s.weapon->SprayDirection();
        vec3 aim = glm::normalize(fwd + d);
        if (eng::Physics::Raycast(pos + fwd * 0.1f, aim, hit, 100, mask)) hits = hits + 1;
        if (eng::Physics::Raycast(pos, glm::normalize(d), hit, 100, mask)) hits = hits + 1;
      }
    }
  auto t2 = Clock::now();
  (void)world;
  double n = double(shots) * double(shooters.size());
  return {std::chrono::duration<double, std::nano>(t1 - t0).count() / n,
          std::chrono::duration<double, std::nano>(t2 - t1).count() / n};
}

}  // namespace

int main() {
  eng::InitLogging({}, "error", true);  // the rigs have no sound sources; no warnings
  std::printf("%-8s %-8s %12s %12s %7s\n", "players", "weapon", "ns/shot", "raw ns/shot", "ratio");
  for (bool shotgun : {false, true}) {
    for (int players : {1, 8, 32}) {
      eng::World world;
      world.AddSystem(std::make_unique<eng::PhysicsSystem>(world));
      BuildScene(world);
      std::vector<Shooter> shooters = MakeShooters(world, players, shotgun);
      world.Frame(1.0f / 60);
      eng::Physics::SyncTransforms();
      int shots = std::max(200, 20000 / players / (shotgun ? 8 : 1));
      Measure(world, shooters, shots / 10);  // warm up
      // The best of five runs of each side: the least disturbed by the shared machine.
      Result best = Measure(world, shooters, shots);
      for (int rep = 1; rep < 5; ++rep) {
        Result r = Measure(world, shooters, shots);
        best.weaponNs = std::min(best.weaponNs, r.weaponNs);
        best.rawNs = std::min(best.rawNs, r.rawNs);
      }
      std::printf("%-8d %-8s %12.0f %12.0f %7.2f\n", players, shotgun ? "shotgun" : "rifle",
                  best.weaponNs, best.rawNs, best.weaponNs / best.rawNs);
    }
  }
  return 0;
}
