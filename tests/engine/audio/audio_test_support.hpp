// Helpers for the audio tests: synthetic clips, reading recordings back and finding where
// sounds start in them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/clip.hpp"
#include "tests/support/test_support.hpp"

namespace eng::test {

// The audio tests' name for the shared scratch folder.
using TempDir = ScratchDir;

// A mono clip of `frames` samples at `level` (a flat block: its start is unmistakable).
inline AudioClip FlatClip(const std::string& name, int frames, float level) {
  AudioClip c;
  c.name = name;
  c.channels = 1;
  c.samples.assign(size_t(frames), level);
  return c;
}

// Stereo interleaved float samples of a 32-bit float WAV written by our recorder.
struct Recording {
  int rate = 0, channels = 0;
  std::vector<float> samples;
  size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
  float left(size_t i) const { return samples[i * size_t(channels)]; }
};

inline bool ReadFloatWav(const std::filesystem::path& file, Recording& out) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
  };
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
    return false;
  if (u16(20) != 3 || u16(34) != 32) return false;  // IEEE float, 32 bits
  out.channels = u16(22);
  out.rate = int(u32(24));
  uint32_t bytes = u32(40);
  if (std::memcmp(b.data() + 36, "data", 4) || 44 + size_t(bytes) > b.size()) return false;
  out.samples.resize(bytes / 4);
  std::memcpy(out.samples.data(), b.data() + 44, bytes);
  return true;
}

// Writes a 16-bit mono PCM WAV (what our content tool produces).
inline void WritePcm16Wav(const std::filesystem::path& file, int rate,
                          const std::vector<int16_t>& s) {
  std::ofstream o(file, std::ios::binary);
  auto p32 = [&](uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto p16 = [&](uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = uint32_t(s.size() * 2);
  o.write("RIFF", 4);
  p32(36 + bytes);
  o.write("WAVEfmt ", 8);
  p32(16);
  p16(1);
  p16(1);
  p32(uint32_t(rate));
  p32(uint32_t(rate * 2));
  p16(2);
  p16(16);
  o.write("data", 4);
  p32(bytes);
  o.write(reinterpret_cast<const char*>(s.data()), std::streamsize(bytes));
}

// Frames where a sound starts after silence (for flat test clips that do not overlap).
inline std::vector<size_t> RisingEdges(const Recording& r, float threshold = 1e-6f) {
  std::vector<size_t> out;
  bool on = false;
  for (size_t i = 0; i < r.frames(); ++i) {
    bool now = std::fabs(r.left(i)) > threshold;
    if (now && !on) out.push_back(i);
    on = now;
  }
  return out;
}

// Starts of repeated copies of one sound that may overlap: the first copy (after
// silence) is the template; candidates from jumps in block energy are refined to the
// sample by normalised correlation with that template.
inline std::vector<size_t> ShotOnsets(const Recording& r, size_t templateLen = 256) {
  // On the first difference: a shot's low thump ringing on under the next one would
  // otherwise spoil both the energy jump and the match; the crack at the start stands out.
  std::vector<float> x(r.frames());
  for (size_t i = 0; i < x.size(); ++i) x[i] = r.left(i) - (i ? r.left(i - 1) : 0.0f);
  size_t first = 0;
  while (first < x.size() && std::fabs(x[first]) < 1e-6f) ++first;
  std::vector<size_t> out;
  if (first + templateLen >= x.size()) return out;
  const float* t = x.data() + first;
  double tn = 0;
  for (size_t k = 0; k < templateLen; ++k) tn += double(t[k]) * t[k];
  auto corr = [&](size_t n) {
    double s = 0, e = 0;
    for (size_t k = 0; k < templateLen; ++k) {
      s += double(t[k]) * x[n + k];
      e += double(x[n + k]) * x[n + k];
    }
    return e > 0 ? s / std::sqrt(tn * e) : 0.0;
  };
  const size_t block = 64;
  double prevE = 0;
  for (size_t b = 0; (b + 1) * block + templateLen < x.size(); ++b) {
    double e = 0;
    for (size_t k = 0; k < block; ++k) e += double(x[b * block + k]) * x[b * block + k];
    if (e > 4 * prevE + 1e-4) {
      size_t lo = b * block > 2 * block ? b * block - 2 * block : 0;
      size_t hi = std::min(b * block + 2 * block, x.size() - templateLen - 1);
      size_t best = lo;
      double bc = -1;
      for (size_t n = lo; n <= hi; ++n)
        if (double c = corr(n); c > bc) bc = c, best = n;
      if (bc > 0.8 && (out.empty() || best > out.back() + templateLen)) out.push_back(best);
    }
    prevE = e;
  }
  return out;
}

}  // namespace eng::test
