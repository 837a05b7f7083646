#include "game/weapons/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/weapons/anim_hooks.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/mouse_lock.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"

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

  ctx.summary["input"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    InputControl* in = p ? p->GetComponent<InputControl>() : nullptr;
    if (!in) return nlohmann::json(nullptr);
    return nlohmann::json{
        {"moveX", in->moveX}, {"moveY", in->moveY}, {"sprintHold", in->sprintHold}};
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
