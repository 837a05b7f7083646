#include "game/weapons/module.hpp"

#include "game/weapons/anim_hooks.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game::weapons {
void Install(eng::EngineContext& ctx) {
  (void)ctx;
  eng::Register<InputControl>();
  eng::Register<SmoothMouseLook>();
  eng::Register<WeaponBehavior>();
  eng::RegisterStateBehaviour<GrenadeStateExit>("GrenadeStateExit");
  eng::RegisterStateBehaviour<InjectionStateExit>("InjectionStateExit");
}
}  // namespace game::weapons
