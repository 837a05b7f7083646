// engine_audio: SDL2 output with our own mixer, clips, sources, the listener, the audio
// clock and the recorder (--audio-out).
#pragma once

#include "engine/core/module.hpp"

namespace eng::audio {

// Registers AudioSource and AudioListener and adds the AudioSystem: the SDL device when
// windowed (falling back to the null device with one log line), the null device headless
// and in windowed runs with a fixed frame time (`--frame-time`), so that the audio clock
// keeps to game frames there too; records to options.audioOut when set. Adds "audio" to the
// headless summary.
void Install(EngineContext& ctx);

}  // namespace eng::audio
