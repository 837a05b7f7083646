/*
 * Keeps the playing voices and turns them into stereo output. Main-thread calls edit channels and
 * voices under the mutex, while Mix or Advance steps the voices under the same mutex, drops
 * finished ones and moves the clock. Both go through StepVoices and differ only in the per-voice
 * step: MixVoice adds samples and AdvanceVoice just moves the position. The two steps must agree
 * on position and ending, so a change to one needs the same change in the other. The private
 * lookup helpers take no lock and expect the caller to hold it.
 */
#include "engine/audio/mixer.hpp"

#include <algorithm>
#include <cmath>

namespace eng::audio {

Mixer::Mixer() {
  channels_.reserve(64);
  voices_.reserve(256);
}

Mixer::Channel* Mixer::Find(ChannelId id) {
  // Ids start at 1, so 0 can stand for no channel; destroyed channels are not found either.
  if (id == 0 || id > channels_.size() || !channels_[id - 1].live) return nullptr;
  return &channels_[id - 1];
}
const Mixer::Channel* Mixer::Find(ChannelId id) const {
  return const_cast<Mixer*>(this)->Find(id);
}

const Mixer::Voice* Mixer::OwnVoice(ChannelId id) const {
  for (const Voice& v : voices_)
    if (v.channel == id && v.own) return &v;
  return nullptr;
}

void Mixer::RemoveVoices(ChannelId id) {
  std::erase_if(voices_, [id](const Voice& v) { return v.channel == id; });
}

Mixer::ChannelId Mixer::CreateChannel() {
  std::lock_guard lock(mu_);
  ChannelId id;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
  } else {
    channels_.emplace_back();
    id = ChannelId(channels_.size());
  }
  // Resets the parameters, so a reused id does not inherit the volume or pause flag of its
  // previous owner.
  channels_[id - 1] = Channel{{}, true};
  return id;
}

void Mixer::DestroyChannel(ChannelId id) {
  std::lock_guard lock(mu_);
  if (!Find(id)) return;
  // Voices must go before the id is freed, or they would play on with the next owner's parameters.
  RemoveVoices(id);
  channels_[id - 1].live = false;
  freeIds_.push_back(id);
}

void Mixer::SetParams(ChannelId id, const ChannelParams& p) {
  std::lock_guard lock(mu_);
  if (Channel* c = Find(id)) c->params = p;
}

void Mixer::Play(ChannelId id, const AudioClip* clip, uint64_t startFrame, double offsetFrames) {
  std::lock_guard lock(mu_);
  if (!Find(id)) return;
  // The old own voice goes even when the new clip is null or empty, so such a call silences it.
  // One-shots keep sounding.
  std::erase_if(voices_, [id](const Voice& v) { return v.channel == id && v.own; });
  if (!clip || clip->frames() == 0) return;
  // A start in the past is moved to now, not skipped into: at clock 1,000, a start of 0 becomes
  // 1,000 and the clip still begins at its offset.
  uint64_t now = clock_.load(std::memory_order_relaxed);
  voices_.push_back(
      Voice{id, clip, std::max(0.0, offsetFrames), std::max(startFrame, now), 1.0f, true});
  ++started_;
}

void Mixer::PlayOneShot(ChannelId id, const AudioClip* clip, float volumeScale) {
  std::lock_guard lock(mu_);
  // Empty clips must not become voices: wrapping a looping position divides by the clip length.
  if (!Find(id) || !clip || clip->frames() == 0) return;
  voices_.push_back(
      Voice{id, clip, 0.0, clock_.load(std::memory_order_relaxed), volumeScale, false});
  ++started_;
}

void Mixer::Stop(ChannelId id) {
  std::lock_guard lock(mu_);
  RemoveVoices(id);
}

bool Mixer::IsPlaying(ChannelId id) const {
  std::lock_guard lock(mu_);
  const Channel* c = Find(id);
  // A voice still waiting for its start frame counts as playing.
  return c && !c->params.paused && OwnVoice(id);
}

double Mixer::PlaybackFrames(ChannelId id) const {
  std::lock_guard lock(mu_);
  const Voice* v = OwnVoice(id);
  return v ? v->pos : 0.0;
}

const AudioClip* Mixer::CurrentClip(ChannelId id) const {
  std::lock_guard lock(mu_);
  const Voice* v = OwnVoice(id);
  return v ? v->clip : nullptr;
}

void Mixer::SetMasterVolume(float v) {
  std::lock_guard lock(mu_);
  master_ = std::clamp(v, 0.0f, 1.0f);
}

int Mixer::voiceCount() const {
  std::lock_guard lock(mu_);
  return int(voices_.size());
}

uint64_t Mixer::voicesStarted() const {
  std::lock_guard lock(mu_);
  return started_;
}

// Adds one voice into `out`; false once the voice has ended.
bool Mixer::MixVoice(Voice& v, const ChannelParams& p, float master, float* out, int frames,
                     uint64_t clock) {
  // With the clock at 1,000 and 512 frames to mix, a start at 1,200 gives a first frame of 200; a
  // start at 1,512 leaves the voice for the next call.
  int first = 0;
  if (v.start > clock) {
    if (v.start - clock >= uint64_t(frames)) return true;
    first = int(v.start - clock);
  }
  const double step = p.pitch;
  // Written as a negation so that NaN is held too, along with zero and negative pitch.
  if (!(step > 0)) return true;  // held: neither sounds nor moves
  const bool loop = v.own && p.loop;
  const float g = p.volume * v.scale * master;
  const float gl = g * p.gainLeft, gr = g * p.gainRight;
  const float* s = v.clip->samples.data();
  const int64_t n = v.clip->frames();
  const bool stereo = v.clip->channels == 2;
  double pos = v.pos;
  for (int i = first; i < frames; ++i) {
    if (pos >= double(n)) {
      if (!loop) {
        v.pos = pos;
        return false;
      }
      // Wrapping keeps the overshoot: in a 100-frame loop, position 100.5 becomes 0.5, so the loop
      // point adds no timing error.
      pos = std::fmod(pos, double(n));
    }
    const int64_t a = int64_t(pos);
    const float t = float(pos - double(a));
    // The neighbour to blend with: a loop's last frame blends into frame 0, while at the end of
    // other clips -1 stands for silence.
    const int64_t b = a + 1 < n ? a + 1 : (loop ? 0 : -1);
    float l, r;
    if (stereo) {
      float l0 = s[2 * a], r0 = s[2 * a + 1];
      float l1 = b >= 0 ? s[2 * b] : 0.0f, r1 = b >= 0 ? s[2 * b + 1] : 0.0f;
      l = l0 + (l1 - l0) * t;
      r = r0 + (r1 - r0) * t;
    } else {
      float x0 = s[a], x1 = b >= 0 ? s[b] : 0.0f;
      // Linear interpolation: position 10.25 gives three quarters of frame 10 and one quarter of
      // frame 11.
      l = r = x0 + (x1 - x0) * t;
    }
    out[2 * i] += l * gl;
    out[2 * i + 1] += r * gr;
    pos += step;
  }
  v.pos = pos;
  // A looping voice may be stored at or past the end; the next call wraps it.
  return loop || pos < double(n);
}

template <class Step>
void Mixer::StepVoices(int frames, Step step) {
  std::lock_guard lock(mu_);
  const uint64_t clock = clock_.load(std::memory_order_relaxed);
  size_t keep = 0;
  for (size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    const ChannelParams& p = channels_[v.channel - 1].params;
    // A paused voice is kept without being stepped, so its position stands still while the clock
    // runs. If its start frame passes meanwhile, it begins once unpaused.
    if (p.paused || step(v, p, clock)) voices_[keep++] = v;
  }
  voices_.resize(keep);
  clock_.store(clock + uint64_t(frames), std::memory_order_release);
}

void Mixer::Mix(float* out, int frames) {
  // MixVoice adds to the buffer, so it must start at zero.
  std::fill(out, out + size_t(frames) * 2, 0.0f);
  StepVoices(frames, [&](Voice& v, const ChannelParams& p, uint64_t clock) {
    return MixVoice(v, p, master_, out, frames, clock);
  });
  // Clamped after summing, not per voice: two voices at 0.8 sum to 1.6 and come out as 1.0.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// MixVoice's walk through the clip without reading it. Whole-frame steps from a whole
// frame are exact in a double, so they jump; any other pitch takes the same additions one
// frame at a time, so the position comes out bit for bit as mixing leaves it.
bool Mixer::AdvanceVoice(Voice& v, const ChannelParams& p, int frames, uint64_t clock) {
  int first = 0;
  if (v.start > clock) {
    if (v.start - clock >= uint64_t(frames)) return true;
    first = int(v.start - clock);
  }
  const double step = p.pitch;
  if (!(step > 0)) return true;
  const bool loop = v.own && p.loop;
  const double n = double(v.clip->frames());
  double pos = v.pos;
  int64_t left = frames - first;
  constexpr double kExact = 9007199254740992.0;  // 2^53
  // Whole numbers below 2^53 add without rounding, so one multiplication equals the repeated
  // additions. Pitch 2 from frame 0 can jump; pitch 1.5 takes the loop below.
  if (step == std::floor(step) && pos == std::floor(pos) && n + step * double(left) < kExact) {
    while (left > 0) {
      if (pos >= n) {
        if (!loop) break;
        pos = std::fmod(pos, n);
      }
      // Steps until the position reaches the end. With n = 100, pos = 90 and step = 3 it is 4,
      // which lands on 102; a loop then wraps to 2.
      const int64_t toEnd = int64_t(std::ceil((n - pos) / step));
      const int64_t k = std::min(left, std::max<int64_t>(1, toEnd));
      pos += step * double(k);
      left -= k;
    }
  } else {
    for (; left > 0; --left) {
      if (pos >= n) {
        // Stops without moving further, leaving the position where MixVoice would.
        if (!loop) break;
        pos = std::fmod(pos, n);
      }
      pos += step;
    }
  }
  v.pos = pos;
  return loop || pos < n;
}

void Mixer::Advance(int frames) {
  StepVoices(frames, [frames](Voice& v, const ChannelParams& p, uint64_t clock) {
    return AdvanceVoice(v, p, frames, clock);
  });
}

}  // namespace eng::audio
