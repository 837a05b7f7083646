// Game-facing audio: sources, the listener and the audio clock.
//
//   auto* src = go->AddComponent<eng::AudioSource>();
//   src->clip = "shot_rifle";
//   src->PlayScheduled(eng::AudioSettings::dspTime() + 0.05);   // sample-exact
//   src->PlayOneShot("reload_magazine", 0.8f);                  // keeps src->clip
//
// Clips are named by their file name in <content>/audio without ".wav", exactly (case
// matters). A source plays through the world's AudioSystem (engine/audio/audio_system.hpp);
// without one it stays silent and never reports playing.
//
// Spatial sound: the gain is 1 up to minDistance from the listener. With the linear
// rolloff it falls to 0 at maxDistance; with the logarithmic one it is minDistance /
// distance (inverse distance, as loudness falls in the open), held at its maxDistance
// value beyond that, so a far gunfight stays faint but audible. The stereo pan follows the source's
// side of the listener (+X is right). spatialBlend mixes that with the plain 2D sound (volume 1,
// panStereo). Changing `clip` while the source plays stops it (at the end of the frame), as does
// disabling the source or its object.
#pragma once

#include <string>

#include "engine/audio/mixer.hpp"
#include "engine/core/component.hpp"

namespace eng {

class AudioListener;

class AudioSource : public Behaviour {
  SL_COMPONENT(AudioSource)
 public:
  std::string clip;  // clip name; empty = none
  float volume = 1;
  float pitch = 1;  // resampled; 0 holds the sound silent
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;  // plays `clip` each time the source becomes enabled
  float spatialBlend = 0;   // 0 = 2D, 1 = fully positional
  float panStereo = 0;      // -1 left .. 1 right, for the 2D part
  float minDistance = 1;
  float maxDistance = 500;
  enum Rolloff { kLogarithmic = 0, kLinear = 1 };
  int rolloffMode = kLinear;
  // Accepted for scene data written for richer engines; we have no Doppler or effects.
  float dopplerLevel = 1;
  bool bypassEffects = false;
  bool bypassListenerEffects = false;
  bool bypassReverbZones = false;

  void Play();
  // Starts at audio-clock time `dspTime` (seconds), exactly on that sample; a time
  // already past starts at once. Replaces what the source was playing.
  void PlayScheduled(double dspTime);
  void PlayDelayed(float seconds);
  // Plays `clipName` once on top of whatever plays; the source's `clip` is unchanged.
  void PlayOneShot(const std::string& clipName, float volumeScale = 1);
  void Stop();  // the source's clip and its one-shots
  void Pause();
  void UnPause();
  bool isPlaying() const;
  // Seconds into the playing clip.
  float time() const;

  // Called by the audio system each frame (and by Play) to push volume, pitch and gains.
  void Sync(const AudioListener* listener);
  audio::ChannelParams ComputeParams(const AudioListener* listener) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Reflect(Reflector<AudioSource>& r) {
    r.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("panStereo", &AudioSource::panStereo)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Field("rolloffMode", &AudioSource::rolloffMode)
        .Field("dopplerLevel", &AudioSource::dopplerLevel)
        .Field("bypassEffects", &AudioSource::bypassEffects)
        .Field("bypassListenerEffects", &AudioSource::bypassListenerEffects)
        .Field("bypassReverbZones", &AudioSource::bypassReverbZones)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause)
        .Method("PlayOneShot", &AudioSource::PlayOneShotBound);
  }

 private:
  void PlayOneShotBound(std::string clipName) { PlayOneShot(clipName, 1); }
  void StartOwn(uint64_t startFrame, const char* kind);
  audio::Mixer::ChannelId channel_ = 0;
  bool paused_ = false;
};

// Where the player hears from. The first enabled, active listener is used.
class AudioListener : public Behaviour {
  SL_COMPONENT(AudioListener)
 public:
  // Master volume of everything, 0..1; 0 mutes all sound. Kept across scenes.
  static inline float volume = 1;

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(Reflector<AudioListener>&) {}
};

struct AudioSettings {
  // The audio clock: seconds of mixed output. With a device it runs with the device;
  // headless it advances with the frame clock (unscaled), at the end of each frame.
  static double dspTime();
  static int outputSampleRate() { return audio::kOutputRate; }
};

}  // namespace eng
