/*
 * Makes animation available to a world, replacing any AnimSystem it already has on a repeated
 * install.
 */
#include "engine/anim/module.hpp"

#include "engine/anim/anim_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/scene_library.hpp"

namespace eng::anim {

void Install(EngineContext& ctx) {
  Register<Animator>();
  if (AnimSystem* old = ctx.world.GetSystem<AnimSystem>()) ctx.world.RemoveSystem(old);
  ctx.world.AddSystem(std::make_unique<AnimSystem>(ctx.options.contentDir));
  // Static, so later installs, even for other contexts, do not add the check twice.
  static bool checkAdded = false;
  if (!checkAdded) {
    checkAdded = true;
    SceneLibrary::AddContentCheck(
        [](const std::filesystem::path& dir) { return CheckControllers(dir); });
  }
}

}  // namespace eng::anim
