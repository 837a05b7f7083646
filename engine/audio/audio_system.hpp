// The audio service: the mixer, the clip library, the device (or the null device) and
// the recorder.
//
// Headless (or when the device cannot open) the null device mixes at the end of every
// frame exactly as many frames as the unscaled frame clock has advanced, so the audio
// clock runs with the frame clock and a recording is the same on every run.
// With a device, the device's callback mixes and the clock follows the hardware.
//
// Tests build it directly: `world.AddSystem(std::make_unique<eng::audio::AudioSystem>(
// world, eng::audio::AudioOptions{contentDir}))`.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/clip.hpp"
#include "engine/audio/device.hpp"
#include "engine/audio/mixer.hpp"
#include "engine/audio/wav_writer.hpp"
#include "engine/core/world.hpp"

namespace eng {
class AudioSource;
class AudioListener;
}  // namespace eng

namespace eng::audio {

struct AudioOptions {
  std::string contentDir = "content";
  bool useDevice = false;  // open the SDL device (windowed runs)
  std::string recordPath;  // write the mix to this WAV file
};

// One started sound, kept for tests and the headless summary.
struct PlayRecord {
  double at = 0;     // audio clock when it was asked for
  double start = 0;  // audio clock at which it starts
  std::string clip;
  std::string object;
  std::string kind;  // "play", "scheduled", "oneshot"
};

class AudioSystem : public System {
 public:
  AudioSystem(World& world, AudioOptions options);
  ~AudioSystem() override;
  const char* name() const override { return "audio"; }
  void EndFrame() override;

  Mixer& mixer() { return mixer_; }
  ClipLibrary& clips() { return clips_; }
  double dspTime() const { return double(mixer_.clock()) / kOutputRate; }
  bool deviceOpen() const { return device_ != nullptr; }
  std::string deviceName() const;
  uint64_t framesRecorded() const { return writer_.framesWritten(); }

  // The most recent started sounds, oldest first.
  // [limit: 4096 records; older ones drop off as new ones come, not logged]
  const std::deque<PlayRecord>& history() const { return history_; }
  void Record(PlayRecord r);

  void AddSource(AudioSource* s);
  void RemoveSource(AudioSource* s);
  void AddListener(AudioListener* l);
  void RemoveListener(AudioListener* l);
  const AudioListener* ActiveListener() const;

  // Mixes `frames` frames now on the null device (and records them). Tests may call it;
  // with a device open it does nothing.
  void MixNull(uint64_t frames);

 private:
  World& world_;
  AudioOptions options_;
  // Declared before the device: the device's callback uses them until it closes.
  ClipLibrary clips_;
  Mixer mixer_;
  std::unique_ptr<SampleRing> ring_;
  WavWriter writer_;
  std::unique_ptr<SdlDevice> device_;
  std::vector<float> scratch_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  std::deque<PlayRecord> history_;
  uint64_t nullFrames_ = 0;  // frames the null device has mixed
};

AudioSystem* Current();

}  // namespace eng::audio
