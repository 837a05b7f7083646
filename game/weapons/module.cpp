#include "game/weapons/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/input/input.hpp"
#include "game/kit/fps_player.hpp"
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
}
}  // namespace game::weapons
