#include "game/weapons/module.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/weapons/anim_hooks.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/mouse_lock.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"
#include "game/weapons/weapon_check.hpp"

namespace game::weapons {
void Install(eng::EngineContext& ctx) {
  eng::Register<InputControl>();
  eng::Register<MouseLock>();
  eng::Register<SmoothMouseLook>();
  eng::Register<WeaponBehavior>();
  eng::Register<AnimatorIK>();
  eng::Register<FPSParticleSystemScaler>();
  eng::Register<MaterialType>();
  eng::RegisterStateBehaviour<GrenadeStateExit>("GrenadeStateExit");
  eng::RegisterStateBehaviour<InjectionStateExit>("InjectionStateExit");
  static bool checkAdded = false;
  if (!checkAdded) {
    checkAdded = true;
    eng::SceneLibrary::AddContentCheck(CheckWeaponContent);
  }

  ctx.summary["input"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    InputControl* in = p ? p->GetComponent<InputControl>() : nullptr;
    if (!in) return nlohmann::json(nullptr);
    return nlohmann::json{
        {"moveX", in->moveX}, {"moveY", in->moveY}, {"sprintHold", in->sprintHold}};
  };
  // The weapon in hand at the end of the run, with its run's shot and reload counts, the
  // farthest its shot pose took the model and where the pellets of its last shot landed;
  // the medical-kit injections of the run.
  ctx.summary["weapon"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    PlayerWeapons* inv = p ? p->PlayerWeaponsComponent.get() : nullptr;
    WeaponBehavior* w = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr;
    if (!w) return nlohmann::json(nullptr);
    std::set<std::tuple<float, float, float>> points;
    for (const eng::vec3& v : w->lastShotPoints) points.insert({v.x, v.y, v.z});
    return nlohmann::json{
        {"number", w->weaponNumber},
        {"bulletsLeft", w->bulletsLeft},
        {"ammo", w->ammo},
        {"fireRate", w->fireRate},
        {"reloadTime", w->reloadTime},
        {"shots", w->shotsFired},
        {"reloads", w->reloadsDone},
        {"max_kick_offset", w->maxKickOffset},
        {"last_shot",
         {{"pellets", w->lastShotPellets}, {"distinct_points", static_cast<int>(points.size())}}},
        {"injector",
         {{"draws", inv->injectorDraws},
          {"hook_ends", inv->injectionHooks},
          {"timeouts", inv->injectionTimeouts},
          {"last_seconds", inv->lastInjectionTime}}},
    };
  };
  ctx.summary["cursor_locked"] = [] {
    return nlohmann::json(eng::Cursor::lockState() == eng::CursorLockMode::Locked);
  };
  // Where the view points at the end of the run: yaw right and pitch up from the world's
  // forward, in degrees.
  ctx.summary["look"] = [] {
    SmoothMouseLook* look = eng::World::get().FindObjectOfType<SmoothMouseLook>();
    if (!look) return nlohmann::json(nullptr);
    eng::vec3 e = look->transform().eulerAngles();
    AI* target = look->closestEnemy.get();
    return nlohmann::json{
        {"yaw", eng::math::DeltaAngle(0, e.y)},
        {"pitch", -eng::math::DeltaAngle(0, e.x)},
        {"sensitivity", look->sensitivity},
        {"assist_target",
         target ? nlohmann::json(target->gameObject()->name) : nlohmann::json(nullptr)},
    };
  };
}
}  // namespace game::weapons
