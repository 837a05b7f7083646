// Writes the output mix to a WAV file (32-bit float, 48 kHz, stereo).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace eng::audio {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::string& path, int rate, int channels, std::string& error);
  // `frames` frames of interleaved samples.
  void Write(const float* samples, size_t frames);
  // Fixes the header's sizes and closes the file.
  void Close();
  bool isOpen() const { return f_ != nullptr; }
  uint64_t framesWritten() const { return frames_; }

 private:
  void WriteHeader();
  std::FILE* f_ = nullptr;
  int rate_ = 0, channels_ = 0;
  uint64_t frames_ = 0;
  uint64_t sinceHeader_ = 0;
};

}  // namespace eng::audio
