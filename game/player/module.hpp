/*
 * Declares the single entry point that installs the player module.
 */
#pragma once

#include "engine/core/module.hpp"

namespace game::player {
void Install(eng::EngineContext& ctx);
}  // namespace game::player
