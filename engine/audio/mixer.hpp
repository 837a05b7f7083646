// The software mixer: voices on channels, summed into interleaved stereo float.
//
// One channel per audio source. A channel has its own voice (Play / PlayScheduled: one at
// a time, replaced by the next) and any number of one-shot voices, and shares its volume,
// pitch, gains and pause flag with all of them. The clock counts mixed output frames;
// a voice scheduled for frame F starts exactly at output frame F (or at once when F has
// already been mixed). Mix() is deterministic: the same calls give the same samples.
//
// Thread-safety: every call takes one short mutex, so the main thread may change voices
// while the device callback mixes. Nothing allocates inside Mix().
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/clip.hpp"

namespace eng::audio {

struct ChannelParams {
  float volume = 1;  // source volume, 0 when muted
  float pitch = 1;   // playback rate; 0 holds the voices silent
  float gainLeft = 1;
  float gainRight = 1;
  bool loop = false;  // the channel's own voice only
  bool paused = false;
};

class Mixer {
 public:
  using ChannelId = uint32_t;

  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  ChannelId CreateChannel();
  // Stops every voice of the channel; the id may be handed out again.
  void DestroyChannel(ChannelId id);
  void SetParams(ChannelId id, const ChannelParams& p);
  // The channel's own voice: starts `clip` at output frame `startFrame` (0 or a frame
  // already mixed: at the next mixed frame), from `offsetFrames` into the clip.
  void Play(ChannelId id, const AudioClip* clip, uint64_t startFrame, double offsetFrames = 0);
  void PlayOneShot(ChannelId id, const AudioClip* clip, float volumeScale);
  // Stops the own voice and the one-shots.
  void Stop(ChannelId id);
  // The own voice is scheduled or sounding, and the channel is not paused.
  bool IsPlaying(ChannelId id) const;
  // Frames into the own voice's clip (0 before it starts or when there is none).
  double PlaybackFrames(ChannelId id) const;
  const AudioClip* CurrentClip(ChannelId id) const;

  void SetMasterVolume(float v);
  // Mixes the next `frames` output frames into `out` (2 floats per frame, overwritten)
  // and advances the clock.
  void Mix(float* out, int frames);
  // What Mix does to the voices and the clock, without the samples: for a run no one
  // listens to. Every voice ends, loops and reports its position exactly as under Mix.
  void Advance(int frames);
  uint64_t clock() const { return clock_.load(std::memory_order_acquire); }
  int voiceCount() const;
  uint64_t voicesStarted() const;

 private:
  struct Voice {
    ChannelId channel;
    const AudioClip* clip;
    double pos;      // frames into the clip
    uint64_t start;  // output frame at which it starts
    float scale;     // one-shot volume scale
    bool own;        // the channel's own voice (may loop)
  };
  struct Channel {
    ChannelParams params;
    bool live = false;
  };

  Channel* Find(ChannelId id);
  const Channel* Find(ChannelId id) const;
  const Voice* OwnVoice(ChannelId id) const;
  void RemoveVoices(ChannelId id);
  static bool MixVoice(Voice& v, const ChannelParams& p, float master, float* out, int frames,
                       uint64_t clock);
  static bool AdvanceVoice(Voice& v, const ChannelParams& p, int frames, uint64_t clock);
  // Under the lock: `step(voice, params, clock)` for each unpaused voice, dropping the ones
  // it reports finished, then the clock moves on by `frames`.
  template <class Step>
  void StepVoices(int frames, Step step);

  mutable std::mutex mu_;
  std::vector<Channel> channels_;  // index = id - 1
  std::vector<ChannelId> freeIds_;
  std::vector<Voice> voices_;
  float master_ = 1;
  uint64_t started_ = 0;
  std::atomic<uint64_t> clock_{0};
};

}  // namespace eng::audio
