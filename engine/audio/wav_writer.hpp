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
  // False once opening, a write or the close has failed (a full disk, a device that takes
  // nothing); nothing more is written then. `error()` says what happened.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // What the first recording failure in this process was ("" none), and clears it: the recorder
  // lives inside the world, so the app asks here once the world is gone and the file closed.
  static std::string TakeFailure();

 private:
  void WriteHeader();
  void Fail(const std::string& what);
  std::FILE* f_ = nullptr;
  std::string path_;
  std::string error_;
  int rate_ = 0, channels_ = 0;
  uint64_t frames_ = 0;
  uint64_t sinceHeader_ = 0;
};

}  // namespace eng::audio
