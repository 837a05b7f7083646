/*
 * Registers the navigation components, adds a NavSystem unless the world has one, and reports its
 * arrivals, looked up anew at each call, or 0.
 */
#include "engine/nav/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/nav/nav_system.hpp"

namespace eng::nav {

void Install(EngineContext& ctx) {
  Register<NavMeshStatic>();
  Register<NavMeshAgent>();
  if (!ctx.world.GetSystem<NavSystem>())
    ctx.world.AddSystem(std::make_unique<NavSystem>(ctx.world, ctx.options.dataDir));
  World* w = &ctx.world;
  ctx.summary["agent_arrivals"] = [w]() -> nlohmann::json {
    auto* s = w->GetSystem<NavSystem>();
    return s ? s->stats().arrivals : 0;
  };
}

}  // namespace eng::nav
