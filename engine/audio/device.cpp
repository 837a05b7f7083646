/*
 * Opens the SDL output and carries mixed sound from its callback thread to the main thread. The
 * callback asks the mixer for samples, writes them to SDL's stream and, if there is a tap, pushes
 * the same samples into the ring for the main thread to pop. The ring works without locks because
 * each side stores just its own counter: Push moves the head and Pop moves the tail. The mixer and
 * the tap must outlive the device.
 */
#include "engine/audio/device.hpp"

#include <SDL.h>

#include <algorithm>

namespace eng::audio {

SampleRing::SampleRing(size_t frames) : buf_(frames * kOutputChannels), cap_(frames) {}

void SampleRing::Push(const float* samples, size_t frames) {
  const uint64_t head = head_.load(std::memory_order_relaxed);
  const uint64_t tail = tail_.load(std::memory_order_acquire);
  // Head and tail count frames since the start and are reduced by the capacity only for indexing.
  // With capacity 100, head 130 and tail 50, 80 frames are waiting and 20 fit.
  const size_t space = cap_ - size_t(head - tail);
  const size_t n = std::min(frames, space);
  for (size_t i = 0; i < n; ++i) {
    const size_t at = size_t((head + i) % cap_) * kOutputChannels;
    buf_[at] = samples[2 * i];
    buf_[at + 1] = samples[2 * i + 1];
  }
  if (n < frames) dropped_.fetch_add(frames - n);
  // Published after the samples are written; the release pairs with the acquire in Pop, so the
  // consumer does not see a frame before its data.
  head_.store(head + n, std::memory_order_release);
}

size_t SampleRing::Pop(float* samples, size_t maxFrames) {
  const uint64_t tail = tail_.load(std::memory_order_relaxed);
  const uint64_t head = head_.load(std::memory_order_acquire);
  const size_t n = std::min(maxFrames, size_t(head - tail));
  for (size_t i = 0; i < n; ++i) {
    const size_t at = size_t((tail + i) % cap_) * kOutputChannels;
    samples[2 * i] = buf_[at];
    samples[2 * i + 1] = buf_[at + 1];
  }
  // Frees the slots only once they are copied out, so Push cannot overwrite frames still being
  // read.
  tail_.store(tail + n, std::memory_order_release);
  return n;
}

std::unique_ptr<SdlDevice> SdlDevice::Open(Mixer& mixer, SampleRing* tap, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // Built before the device opens, because SDL needs its address as the callback's user data.
  std::unique_ptr<SdlDevice> d(new SdlDevice(mixer, tap));
  SDL_AudioSpec want{}, have{};
  want.freq = kOutputRate;
  want.format = AUDIO_F32SYS;
  want.channels = kOutputChannels;
  // 512 frames at 48 kHz are about 10.7 ms per callback.
  want.samples = 512;
  want.callback = &SdlDevice::Callback;
  want.userdata = d.get();
  // No changes allowed: SDL converts if the hardware wants another format, so the
  // mixer's clock stays in 48 kHz frames.
  d->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d->device_ == 0) {
    error = SDL_GetError();
    d.reset();  // the destructor does not quit the subsystem when nothing was opened
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  const char* drv = SDL_GetCurrentAudioDriver();
  d->driver_ = drv ? drv : "";
  d->silent_ = d->driver_ == "dummy" && !tap;
  // SDL opens devices paused. Starting last means the callback first runs when `silent_` is
  // already set.
  SDL_PauseAudioDevice(d->device_, 0);
  return d;
}

SdlDevice::~SdlDevice() {
  if (device_ == 0) return;
  // Once this returns the callback no longer runs, so the members it uses can go.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlDevice::Callback(void* self, uint8_t* stream, int len) {
  auto* d = static_cast<SdlDevice*>(self);
  // `len` is in bytes: 4,096 bytes at 8 per stereo frame are 512 frames.
  const int frames = len / int(sizeof(float) * kOutputChannels);
  auto* out = reinterpret_cast<float*>(stream);
  if (d->silent_) {
    std::fill(out, out + size_t(frames) * kOutputChannels, 0.0f);
    d->mixer_.Advance(frames);
    return;
  }
  d->mixer_.Mix(out, frames);
  if (d->tap_) d->tap_->Push(out, size_t(frames));
}

}  // namespace eng::audio
