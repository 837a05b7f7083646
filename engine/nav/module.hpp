#pragma once

#include "engine/core/module.hpp"

namespace eng::nav {
// Registers NavMeshStatic, NavMeshAgent and the patrol demo, adds the NavSystem (its cache
// in <data folder>/navcache/) and "agent_arrivals" to the summary line.
void Install(EngineContext& ctx);
}  // namespace eng::nav
