#include "engine/audio/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/scene/scene_library.hpp"

namespace eng::audio {

void Install(EngineContext& ctx) {
  Register<AudioSource>();
  Register<AudioListener>();
  AudioOptions o;
  o.contentDir = ctx.options.contentDir;
  // A fixed step is not wall time: the device's clock would run apart from the game's,
  // and the weapons' rhythm with it. The null device mixes by frames instead.
  o.useDevice = !ctx.options.headless && !ctx.options.fixedFrameTime;
  o.recordPath = ctx.options.audioOut;
  if (AudioSystem* old = ctx.world.GetSystem<AudioSystem>()) ctx.world.RemoveSystem(old);
  AudioSystem* sys = ctx.world.AddSystem(std::make_unique<AudioSystem>(ctx.world, o));
  ctx.summary["audio"] = [sys] {
    return nlohmann::json{{"device", sys->deviceName()},
                          {"dsp_time", sys->dspTime()},
                          {"sounds_started", sys->mixer().voicesStarted()},
                          {"frames_recorded", sys->framesRecorded()}};
  };
  static bool checkAdded = false;
  if (!checkAdded) {
    checkAdded = true;
    SceneLibrary::AddContentCheck([](const std::filesystem::path& dir) { return CheckClips(dir); });
  }
}

}  // namespace eng::audio
