#pragma once

#include "engine/core/module.hpp"

namespace eng::physics {
// Registers the collider and body components, adds the PhysicsSystem, and adds
// "physics_steps" and "trigger_events" ({"enter": n, "exit": n}) to the summary line.
void Install(EngineContext& ctx);
}  // namespace eng::physics
