/*
 * Declares the one call that registers the front end's components.
 */
#pragma once

#include "engine/core/module.hpp"

namespace game::frontend {
void Install(eng::EngineContext& ctx);
}  // namespace game::frontend
