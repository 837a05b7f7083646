/*
 * Entry point that registers the weapon components, content check and run summaries.
 */
#pragma once

#include "engine/core/module.hpp"

namespace game::weapons {
void Install(eng::EngineContext& ctx);
}  // namespace game::weapons
