// The SDL audio device: its callback pulls from the mixer. What it plays can be copied
// into a ring that the main thread drains into the recorder.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer.hpp"

namespace eng::audio {

// One producer (the callback), one consumer (the main thread); no locks.
class SampleRing {
 public:
  explicit SampleRing(size_t frames);
  // Whole frames only; what does not fit is dropped and counted.
  void Push(const float* samples, size_t frames);
  size_t Pop(float* samples, size_t maxFrames);
  uint64_t droppedFrames() const { return dropped_.load(); }

 private:
  std::vector<float> buf_;
  size_t cap_;  // frames
  std::atomic<uint64_t> head_{0}, tail_{0};
  std::atomic<uint64_t> dropped_{0};
};

class SdlDevice {
 public:
  // Opens the default output at 48 kHz stereo float; nullptr with `error` when it fails.
  static std::unique_ptr<SdlDevice> Open(Mixer& mixer, SampleRing* tap, std::string& error);
  ~SdlDevice();
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;
  std::string driverName() const { return driver_; }

 private:
  SdlDevice(Mixer& mixer, SampleRing* tap) : mixer_(mixer), tap_(tap) {}
  static void Callback(void* self, uint8_t* stream, int len);
  Mixer& mixer_;
  SampleRing* tap_;
  uint32_t device_ = 0;
  std::string driver_;
  bool silent_ = false;  // SDL's dummy driver with no recording: nothing to mix for
};

}  // namespace eng::audio
