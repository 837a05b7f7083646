/*
 * Declares the entry point that registers the mission's components and summary entries.
 */
#pragma once

#include "engine/core/module.hpp"

namespace game::mission {
void Install(eng::EngineContext& ctx);
}  // namespace game::mission
