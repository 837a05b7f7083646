/*
 * Records interleaved float samples to a WAV file whose header is rewritten as the file grows.
 * Open writes a header for zero frames, Write appends samples and refreshes the header about once
 * per second of audio, and Close sets the final sizes. The first error goes through Fail and stops
 * further writing. Fail also keeps it in a process-wide slot, which outlives the writer.
 */
#include "engine/audio/wav_writer.hpp"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace eng::audio {

namespace {

// The 32-bit RIFF sizes cap a file at 4 GiB (about 3 hours of the mix).
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

std::mutex failureMutex;
std::string firstFailure;

// Lowest byte first, as RIFF wants, whatever the machine's order: 384036 goes out as 24 DC 05 00.
bool Put32(std::FILE* f, uint32_t v) {
  unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return std::fwrite(b, 1, 4, f) == 4;
}
bool Put16(std::FILE* f, uint16_t v) {
  unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return std::fwrite(b, 1, 2, f) == 2;
}
bool Put(std::FILE* f, const char* s) {
  return std::fwrite(s, 1, std::strlen(s), f) == std::strlen(s);
}

}  // namespace

WavWriter::~WavWriter() {
  Close();
}

std::string WavWriter::TakeFailure() {
  std::lock_guard lock(failureMutex);
  return std::exchange(firstFailure, std::string());
}

void WavWriter::Fail(const std::string& what) {
  if (!error_.empty()) return;
  error_ = what;
  spdlog::error("audio: recording to {} failed: {}; the rest is not recorded", path_, what);
  std::lock_guard lock(failureMutex);
  if (firstFailure.empty()) firstFailure = what;
}

bool WavWriter::Open(const std::string& path, int rate, int channels, std::string& error) {
  Close();
  path_ = path;
  error_.clear();
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    error = std::strerror(errno);
    Fail(error);
    return false;
  }
  rate_ = rate;
  channels_ = channels;
  frames_ = 0;
  // frames_ must be zero by now, since the header's sizes are computed from it.
  WriteHeader();
  return true;
}

// RIFF/WAVE with an IEEE-float "fmt " chunk; sizes reflect what is written so far, so
// a file cut short by a crash still opens.
void WavWriter::WriteHeader() {
  if (!ok()) return;
  // One second of 48 kHz stereo is 48000 * 2 * 4 = 384000 bytes; the RIFF size adds the 36 header
  // bytes that follow that field.
  const uint32_t dataBytes = uint32_t(frames_ * uint64_t(channels_) * 4);
  // stdio may fail without setting errno, so a stale value would name the wrong cause.
  errno = 0;
  bool good = std::fseek(f_, 0, SEEK_SET) == 0;
  good = good && Put(f_, "RIFF") && Put32(f_, 36 + dataBytes) && Put(f_, "WAVEfmt ") &&
         Put32(f_, 16) && Put16(f_, 3)  // IEEE float
         && Put16(f_, uint16_t(channels_)) && Put32(f_, uint32_t(rate_)) &&
         Put32(f_, uint32_t(rate_ * channels_ * 4)) && Put16(f_, uint16_t(channels_ * 4)) &&
         Put16(f_, 32) && Put(f_, "data") && Put32(f_, dataBytes);
  // Back to the end, or the next samples would overwrite the audio already there.
  good = good && std::fseek(f_, 0, SEEK_END) == 0;
  if (!good) Fail(errno ? std::strerror(errno) : "the header could not be written");
  sinceHeader_ = 0;
}

void WavWriter::Write(const float* samples, size_t frames) {
  if (!f_ || frames == 0 || !ok()) return;
  if ((frames_ + frames) * uint64_t(channels_) * 4 > kMaxDataBytes)
    return Fail("the recording is longer than a WAV file holds (4 GiB)");
  const size_t n = frames * size_t(channels_);
  errno = 0;
  if (std::fwrite(samples, sizeof(float), n, f_) != n)
    return Fail(errno ? std::strerror(errno) : "a write failed");
  frames_ += frames;
  sinceHeader_ += frames;
  if (sinceHeader_ >= uint64_t(rate_)) WriteHeader();
}

void WavWriter::Close() {
  if (!f_) return;
  WriteHeader();
  errno = 0;
  // A full disk often shows only here, when the last buffer goes out.
  bool flushed = std::fflush(f_) == 0;
  // Kept now because fclose may change errno.
  int flushErr = errno;
  bool closed = std::fclose(f_) == 0;
  f_ = nullptr;
  if (!flushed || !closed)
    Fail(flushErr ? std::strerror(flushErr) : errno ? std::strerror(errno) : "closing failed");
}

}  // namespace eng::audio
