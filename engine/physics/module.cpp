#include "engine/physics/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/physics/physics_system.hpp"

namespace eng::physics {

void Install(EngineContext& ctx) {
  Register<BoxCollider>();
  Register<SphereCollider>();
  Register<CapsuleCollider>();
  Register<MeshCollider>();
  Register<Rigidbody>();
  if (!ctx.world.GetSystem<PhysicsSystem>())
    ctx.world.AddSystem(std::make_unique<PhysicsSystem>(ctx.world));
  World* w = &ctx.world;
  ctx.summary["physics_steps"] = [w]() -> nlohmann::json {
    auto* s = w->GetSystem<PhysicsSystem>();
    return s ? s->stats().steps : 0;
  };
  ctx.summary["trigger_events"] = [w]() -> nlohmann::json {
    auto* s = w->GetSystem<PhysicsSystem>();
    if (!s) return {{"enter", 0}, {"exit", 0}};
    return {{"enter", s->stats().triggerEnters}, {"exit", s->stats().triggerExits}};
  };
}

}  // namespace eng::physics
