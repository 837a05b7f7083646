// A small level built in code: the player rig (body, camera, weapon holder and one rifle),
// soldiers with a head and a body zone, a match controller, a HUD counter, a wave manager
// and the object pool, over an in-memory store and a physics world.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_system.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace kit_test {

using eng::GameObject;
using eng::vec3;

// Plain handles to the parts of one soldier, filled by MakeSoldier. The world holds the objects,
// so none of these pointers may be used once the root has been destroyed.
struct Soldier {
  GameObject* root = nullptr;
  game::AI* ai = nullptr;
  game::CharacterDamage* body = nullptr;
  game::LocationDamage* head = nullptr;
  game::LocationDamage* torso = nullptr;
};

// Construction gives a test only the store, the world and physics. A test writes any settings it
// needs, calls BuildLevel, then Begin to get the clock running, and adds soldiers with
// MakeSoldier. Settings come before BuildLevel because the player wakes at its end.
class KitWorld : public ::testing::Test {
 protected:
  // Declared before the world so that it is destroyed after it: members go in reverse order, and
  // objects torn down with the world still have a store in memory.
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  eng::World world;
  eng::PhysicsSystem* phys = nullptr;

  // The player rig.
  game::FPSPlayer* player = nullptr;
  game::InputControl* input = nullptr;
  game::CameraControl* rig = nullptr;
  game::SmoothMouseLook* look = nullptr;
  game::PlayerWeapons* weapons = nullptr;
  game::WeaponBehavior* rifle = nullptr;
  eng::ui::Image* crosshair = nullptr;
  eng::ui::Button* autoFireButton = nullptr;
  eng::ui::Button* targetAssistButton = nullptr;
  GameObject* autoFireTick = nullptr;
  GameObject* targetAssistTick = nullptr;
  // Level services.
  game::GameStat* stat = nullptr;
  game::EnemyCounter* counter = nullptr;
  game::MyNPCWaveManager* waves = nullptr;
  game::NPCRegistry* registry = nullptr;

  // The current store, the recorded analytics events and the three score counters are static and
  // outlive a single test, so each is set afresh here. Otherwise a score or an event from one test
  // could satisfy the next.
  KitWorld() {
    eng::Prefs::SetCurrent(store.get());
    phys = world.AddSystem(std::make_unique<eng::PhysicsSystem>(world));
    eng::Analytics::ClearMemory();
    game::GameStat::playerPoints = game::GameStat::myPoints = game::GameStat::oponentsPoints = 0;
  }
  // The destructor body runs before the members are destroyed, so the global pointer is cleared
  // while the store it names still exists.
  ~KitWorld() override { eng::Prefs::SetCurrent(nullptr); }

  // Everything but the soldiers; the player stands at the origin looking along +Z.
  void BuildLevel() {
    GameObject* npcManager = world.CreateObject("NPC Manager");
    registry = npcManager->AddComponent<game::NPCRegistry>();
    npcManager->AddComponent<game::OrvObjectPool>();

    GameObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<eng::ui::Canvas>();
    crosshair = UiImage(canvas, "Crosshair");
    autoFireButton = UiButton(canvas, "AutoFireBtn");
    targetAssistButton = UiButton(canvas, "TargetAssistBtn");
    autoFireTick = world.CreateObject("AutoFireTick", &canvas->transform());
    targetAssistTick = world.CreateObject("TargetAssistTick", &canvas->transform());

    // The player wakes last, with its fields set, as a loaded scene would have it.
    GameObject* body = world.CreateObject("Player");
    body->SetActive(false);
    body->tag = "Player";
    body->layer = 11;
    auto* capsule = body->AddComponent<eng::CapsuleCollider>();
    capsule->height = 2;
    auto* rb = body->AddComponent<eng::Rigidbody>();
    rb->freezeRotation = true;
    // The level has no floor. Without gravity the player keeps his height, and the view line stays
    // where the tests expect it.
    rb->useGravity = false;
    input = body->AddComponent<game::InputControl>();
    body->AddComponent<game::FPSRigidBodyWalker>();
    player = body->AddComponent<game::FPSPlayer>();
    player->crosshairUiObj = crosshair->gameObject();
    player->crosshairUiImage = crosshair;
    player->aimingReticle = "ui/kit/reticle";
    player->aimingReticle2 = "ui/kit/reticle_enemy";
    player->autoFireBtn = autoFireButton;
    player->targetAssistBtn = targetAssistButton;
    player->autoFireTick = autoFireTick;
    player->targetAssistTick = targetAssistTick;

    GameObject* cam = world.CreateObject("Main Camera");
    // The same height as the centre of a soldier's torso zone, so a soldier standing at x = 0 has
    // his torso straight ahead of the camera.
    cam->transform().setPosition({0, 0.9f, 0});
    rig = cam->AddComponent<game::CameraControl>();
    rig->playerObj = body;
    look = cam->AddComponent<game::SmoothMouseLook>();
    GameObject* holder = world.CreateObject("Weapons", &cam->transform());
    weapons = holder->AddComponent<game::PlayerWeapons>();
    holder->AddComponent<game::Ironsights>();
    rig->weaponObj = holder;
    GameObject* gun = world.CreateObject("Rifle", &holder->transform());
    rifle = gun->AddComponent<game::WeaponBehavior>();
    rifle->weaponNumber = 1;
    rifle->haveWeapon = true;
    rifle->bulletsLeft = 30;
    // Twice the 100 hit points a soldier starts with, so one unscaled hit kills. Tests that
    // measure damage lower this first.
    rifle->damage = 200;
    // The index in this list has to match weaponNumber: slot 0 stays empty and the rifle, number
    // 1, sits in slot 1.
    weapons->weaponOrder = {nullptr, gun};

    GameObject* match = world.CreateObject("GameStat");
    GameObject* headShotImage = world.CreateObject("HeadShotImage", &canvas->transform());
    headShotImage->SetActive(false);
    stat = match->AddComponent<game::GameStat>();
    stat->headShotImage = headShotImage;
    stat->fpsPlayer = player;
    stat->playerWeapons = weapons;
    counter = match->AddComponent<game::EnemyCounter>();
    waves = match->AddComponent<game::MyNPCWaveManager>();
    // The static instance must point at this test's controller before the player is activated
    // below, as one from an earlier test died with its world.
    game::GameStat::instance = stat;
    body->SetActive(true);
  }

  // The position is that of the feet; the zones hang above it as children and move with the root.
  // Faction 1 is the player's side and sets IsFriend, other numbers leave it false.
  Soldier MakeSoldier(const std::string& name, int faction, vec3 at) {
    Soldier s;
    s.root = world.CreateObject(name);
    s.root->transform().setPosition(at);
    s.root->layer = 13;
    s.ai = s.root->AddComponent<game::AI>();
    s.ai->factionNum = faction;
    s.ai->IsFriend = faction == 1;
    s.ai->standWatch = true;
    s.body = s.root->AddComponent<game::CharacterDamage>();
    // The link runs both ways: the AI knows its health component and the health component knows
    // its AI. Replacing one side means replacing the other as well.
    s.ai->CharacterDamageComponent = s.body;
    s.body->AIComponent = s.ai;
    // Zone copies s.ai into the new zone, so the AI has to exist by now. The head spans heights
    // 1.35 to 1.85 and counts double; the torso below it spans 0.45 to 1.35.
    s.head = Zone(s, "Head", {0, 1.6f, 0}, 0.25f, 2);
    s.head->headShot = "headshot";
    s.torso = Zone(s, "Body", {0, 0.9f, 0}, 0.45f, 1);
    // Hands the new positions to physics at once, so a raycast made before the next frame already
    // finds the zones.
    phys->SyncTransforms();
    return s;
  }

  // Frames of 1/60 s.
  void Run(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Frame(1.0f / 60);
  }
  // Adding a half rounds to the nearest frame. The cast alone cuts off, so a product that comes
  // out just under 66 would run 65 frames.
  void RunSeconds(float s) { Run(static_cast<int>(s * 60 + 0.5f)); }
  // Past the frozen start (the opening sequence would do this).
  void Begin() {
    // These frames let the components start while the clock still stands at 0. The scale is set
    // afterwards, so that nothing done at start can freeze it again.
    Run(2);
    eng::Time::setTimeScale(1);
  }
  static int Cash() { return game::GameConfiguration::getTotalCash(); }

 private:
  eng::ui::Image* UiImage(GameObject* parent, const std::string& name) {
    GameObject* go = world.CreateObject(name, &parent->transform());
    go->AddComponent<eng::ui::RectTransform>();
    return go->AddComponent<eng::ui::Image>();
  }
  eng::ui::Button* UiButton(GameObject* parent, const std::string& name) {
    eng::ui::Image* face = UiImage(parent, name);
    return face->gameObject()->AddComponent<eng::ui::Button>();
  }
  // Collider and damage zone share one object, so the object a raycast reports is also the one
  // that carries the zone.
  game::LocationDamage* Zone(Soldier& s, const std::string& name, vec3 at, float radius,
                             float multiplier) {
    GameObject* go = world.CreateObject(name, &s.root->transform());
    go->transform().setLocalPosition(at);
    go->tag = "Flesh";
    go->layer = 13;
    go->AddComponent<eng::SphereCollider>()->radius = radius;
    auto* z = go->AddComponent<game::LocationDamage>();
    z->AIComponent = s.ai;
    z->damageMultiplier = multiplier;
    return z;
  }
};

}  // namespace kit_test
