/*
 * Declares the entry point that registers the state module's component.
 */
#pragma once

#include "engine/core/module.hpp"

namespace game::state {
void Install(eng::EngineContext& ctx);
}  // namespace game::state
