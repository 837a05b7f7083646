/*
 * Declares the one call that installs the kit.
 */
#pragma once

#include "engine/core/module.hpp"

namespace game::kit {
void Install(eng::EngineContext& ctx);
}  // namespace game::kit
