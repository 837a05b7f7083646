// engine_anim: animator controllers as data, the Animator, state hooks, keyframed child
// motion, animation events, the IK pass; and the audio-and-animation demo component.
#pragma once

#include "engine/core/module.hpp"

namespace eng::anim {

// Registers Animator and the demo component, adds the AnimSystem (controllers from
// <content>/anim) and the controller content check.
void Install(EngineContext& ctx);

}  // namespace eng::anim
