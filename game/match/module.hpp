#pragma once

#include "engine/core/module.hpp"

namespace game::match {
// Registers the match controller and the kill-feed entry, and reports `match_state`.
void Install(eng::EngineContext& ctx);
}  // namespace game::match
