/*
 * Turns the settings of audio sources into commands for the mixer reached through the world's
 * AudioSystem. A source takes a channel in Awake and gives it back in OnDestroy; calls in between
 * leave the mixer alone when system or channel is absent. Starting a sound looks up its clip,
 * pushes fresh parameters, then plays it, and Sync repeats the push later.
 */
#include "engine/audio/audio.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.hpp"

namespace eng {

using audio::AudioSystem;

namespace {
AudioSystem* SystemOf(const Component& c) {
  return c.world().GetSystem<AudioSystem>();
}
}  // namespace

const AudioClip* AudioClip::Find(const std::string& name) {
  AudioSystem* sys = audio::Current();
  return sys ? sys->clips().Get(name) : nullptr;
}

double AudioSettings::dspTime() {
  AudioSystem* sys = audio::Current();
  return sys ? sys->dspTime() : 0.0;
}

// ---- AudioSource ---------------------------------------------------------------

void AudioSource::Awake() {
  if (AudioSystem* sys = SystemOf(*this)) {
    channel_ = sys->mixer().CreateChannel();
    sys->AddSource(this);
  }
}

void AudioSource::OnEnable() {
  if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
  Stop();
  // PlayOneShot does not clear the pause, so a flag left set would carry over to one-shots after
  // re-enabling.
  paused_ = false;
}

void AudioSource::OnDestroy() {
  if (AudioSystem* sys = SystemOf(*this)) {
    sys->RemoveSource(this);
    if (channel_) sys->mixer().DestroyChannel(channel_);
  }
  channel_ = 0;
}

audio::ChannelParams AudioSource::ComputeParams(const AudioListener* listener) const {
  audio::ChannelParams p;
  p.volume = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  p.pitch = std::clamp(pitch, 0.0f, 3.0f);
  p.loop = loop;
  p.paused = paused_;
  const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
  float gain3d = 1, pan3d = 0;
  if (listener && blend > 0) {
    const vec3 d = transform().position() - listener->transform().position();
    const float dist = glm::length(d);
    if (rolloffMode == kLogarithmic) {
      // The floor of 0.001 keeps a minDistance of 0 from dividing by zero. With minDistance 2 and
      // maxDistance 100, distance 8 gives 2 / 8 = 0.25, and anything past 100 stays at 0.02.
      const float near = std::max(minDistance, 1e-3f);
      gain3d = near / std::clamp(dist, near, std::max(near, maxDistance));
    } else if (dist >= maxDistance) {
      // A distance that passes this test and the next lies strictly between the two limits, so the
      // division below cannot be by zero, even when maxDistance is not above minDistance.
      gain3d = dist <= minDistance ? 1.0f : 0.0f;
    } else if (dist > minDistance) {
      gain3d = 1.0f - (dist - minDistance) / (maxDistance - minDistance);
    }
    // Right on top of the listener there is no direction, so the pan stays centred.
    if (dist > 1e-4f) {
      const vec3 local = glm::inverse(listener->transform().rotation()) * d;
      pan3d = std::clamp(local.x / dist, -1.0f, 1.0f);
    }
  }
  // A blend of 0.5 with a 3D gain of 0.2 gives 0.6; a pan of 0.5 then yields 0.3 left and 0.6
  // right.
  const float gain = 1.0f + (gain3d - 1.0f) * blend;
  const float pan = std::clamp(panStereo, -1.0f, 1.0f) * (1.0f - blend) + pan3d * blend;
  p.gainLeft = gain * (pan > 0 ? 1.0f - pan : 1.0f);
  p.gainRight = gain * (pan < 0 ? 1.0f + pan : 1.0f);
  return p;
}

void AudioSource::Sync(const AudioListener* listener) {
  AudioSystem* sys = SystemOf(*this);
  if (!sys || !channel_) return;
  audio::Mixer& m = sys->mixer();
  // A new clip name stops the old clip, as a changed clip would.
  if (const AudioClip* playing = m.CurrentClip(channel_); playing && playing->name != clip)
    m.Play(channel_, nullptr, 0);
  m.SetParams(channel_, ComputeParams(listener));
}

void AudioSource::StartOwn(uint64_t startFrame, const char* kind) {
  AudioSystem* sys = SystemOf(*this);
  if (!sys || !channel_) return;
  if (!isActiveAndEnabled()) {
    spdlog::debug("audio: {} on the disabled source of \"{}\" ignored", kind, name());
    return;
  }
  const AudioClip* c = sys->clips().Get(clip);
  if (!c) {
    // A name that finds no clip still ends the one that was playing, and leaves the pause flag as
    // it was.
    sys->mixer().Play(channel_, nullptr, 0);
    return;
  }
  paused_ = false;
  // Pushed first, so the clip starts with the current volume and pan, not those of the last push.
  sys->mixer().SetParams(channel_, ComputeParams(sys->ActiveListener()));
  sys->mixer().Play(channel_, c, startFrame);
  double now = sys->dspTime();
  sys->Record({now, std::max(now, double(startFrame) / audio::kOutputRate), clip, name(), kind});
}

void AudioSource::Play() {
  StartOwn(0, "play");
}

void AudioSource::PlayScheduled(double dspTime) {
  // Rounds to the nearest output frame; zero and negative times become frame 0, as a negative
  // value does not fit the unsigned type.
  double frame = std::round(dspTime * audio::kOutputRate);
  StartOwn(frame > 0 ? uint64_t(frame) : 0, "scheduled");
}

void AudioSource::PlayDelayed(float seconds) {
  PlayScheduled(AudioSettings::dspTime() + std::max(0.0f, seconds));
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
  AudioSystem* sys = SystemOf(*this);
  if (!sys || !channel_ || !isActiveAndEnabled()) return;
  const AudioClip* c = sys->clips().Get(clipName);
  if (!c) return;
  sys->mixer().SetParams(channel_, ComputeParams(sys->ActiveListener()));
  sys->mixer().PlayOneShot(channel_, c, std::max(0.0f, volumeScale));
  double now = sys->dspTime();
  sys->Record({now, now, clipName, name(), "oneshot"});
}

void AudioSource::Stop() {
  if (AudioSystem* sys = SystemOf(*this); sys && channel_) sys->mixer().Stop(channel_);
}

void AudioSource::Pause() {
  // Set before ComputeParams, which copies it into the pushed parameters, so the mixer hears of it
  // without waiting for Sync.
  paused_ = true;
  if (AudioSystem* sys = SystemOf(*this); sys && channel_)
    sys->mixer().SetParams(channel_, ComputeParams(sys->ActiveListener()));
}

void AudioSource::UnPause() {
  paused_ = false;
  if (AudioSystem* sys = SystemOf(*this); sys && channel_)
    sys->mixer().SetParams(channel_, ComputeParams(sys->ActiveListener()));
}

bool AudioSource::isPlaying() const {
  AudioSystem* sys = SystemOf(*this);
  return sys && channel_ && sys->mixer().IsPlaying(channel_);
}

float AudioSource::time() const {
  AudioSystem* sys = SystemOf(*this);
  if (!sys || !channel_) return 0;
  return float(sys->mixer().PlaybackFrames(channel_) / audio::kOutputRate);
}

// ---- AudioListener -------------------------------------------------------------

void AudioListener::Awake() {
  if (AudioSystem* sys = SystemOf(*this)) sys->AddListener(this);
}

// Awake hands the system a plain pointer, so it must be withdrawn before the listener goes away.
void AudioListener::OnDestroy() {
  if (AudioSystem* sys = SystemOf(*this)) sys->RemoveListener(this);
}

}  // namespace eng
