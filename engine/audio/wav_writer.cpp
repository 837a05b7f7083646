#include "engine/audio/wav_writer.hpp"

#include <cerrno>
#include <cstring>

namespace eng::audio {

namespace {
void Put32(std::FILE* f, uint32_t v) {
  unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
void Put16(std::FILE* f, uint16_t v) {
  unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
}  // namespace

WavWriter::~WavWriter() {
  Close();
}

bool WavWriter::Open(const std::string& path, int rate, int channels, std::string& error) {
  Close();
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    error = std::strerror(errno);
    return false;
  }
  rate_ = rate;
  channels_ = channels;
  frames_ = 0;
  WriteHeader();
  return true;
}

// RIFF/WAVE with an IEEE-float "fmt " chunk; sizes reflect what is written so far, so
// a file cut short by a crash still opens.
void WavWriter::WriteHeader() {
  const uint32_t dataBytes = uint32_t(frames_ * uint64_t(channels_) * 4);
  std::fseek(f_, 0, SEEK_SET);
  std::fwrite("RIFF", 1, 4, f_);
  Put32(f_, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f_);
  Put32(f_, 16);
  Put16(f_, 3);  // IEEE float
  Put16(f_, uint16_t(channels_));
  Put32(f_, uint32_t(rate_));
  Put32(f_, uint32_t(rate_ * channels_ * 4));
  Put16(f_, uint16_t(channels_ * 4));
  Put16(f_, 32);
  std::fwrite("data", 1, 4, f_);
  Put32(f_, dataBytes);
  std::fseek(f_, 0, SEEK_END);
  sinceHeader_ = 0;
}

void WavWriter::Write(const float* samples, size_t frames) {
  if (!f_ || frames == 0) return;
  std::fwrite(samples, sizeof(float), frames * size_t(channels_), f_);
  frames_ += frames;
  sinceHeader_ += frames;
  if (sinceHeader_ >= uint64_t(rate_)) WriteHeader();
}

void WavWriter::Close() {
  if (!f_) return;
  WriteHeader();
  std::fclose(f_);
  f_ = nullptr;
}

}  // namespace eng::audio
