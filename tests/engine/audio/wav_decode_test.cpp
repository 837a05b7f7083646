/*
 * Checks audio::DecodeWav by writing WAV files into a temporary directory and decoding them.
 * WavSpec describes one file, and WriteWav turns it into a 44-byte header plus patterned samples,
 * with a false size field or a changed file length where a case asks for it. The test walks a
 * table: a row without an error text must decode with the expected channel count and length, and
 * the other rows must fail with a message that starts with the file's path. A text file and a
 * missing file, both outside the table, end the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/audio/clip.hpp"
#include "tests/engine/audio/audio_test_support.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;

struct WavSpec {
  uint32_t rate = 44100;
  uint16_t channels = 1;
  uint16_t bits = 16;
  uint32_t dataBytes = 4410 * 2;                        // 0.1 s of 16-bit mono
  std::optional<uint32_t> declaredData = std::nullopt;  // the data chunk's size field, when it lies
  size_t fileBytes = 0;  // grow (sparse zeros) or cut the file to this
};

void WriteWav(const fs::path& file, const WavSpec& w) {
  std::string b;
  auto p32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  auto p16 = [&](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
  b += "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36.
  p32(36 + w.dataBytes);
  b += "WAVEfmt ";
  p32(16);
  p16(1);
  p16(w.channels);
  p32(w.rate);
  p32(w.rate * w.channels * w.bits / 8);
  p16(static_cast<uint16_t>(w.channels * w.bits / 8));
  p16(w.bits);
  b += "data";
  p32(w.declaredData.value_or(w.dataBytes));
  // Low byte 0 and high byte 0x10 give each 16-bit little-endian sample the value 0x1000, so the
  // audio is not silence.
  for (uint32_t i = 0; i < w.dataBytes; ++i) b += static_cast<char>(i % 2 ? 0x10 : 0);
  std::ofstream(file, std::ios::binary).write(b.data(), std::streamsize(b.size()));
  // The temporary stream above is closed at the end of its statement, so the file is complete on
  // disk before it is resized.
  if (w.fileBytes) fs::resize_file(file, w.fileBytes);
}

TEST(DecodeWav, RefusesAbsurdFilesWithAnErrorNamingThem) {
  test::TempDir dir;
  struct Case {
    const char* name;
    WavSpec wav;
    const char* error;  // nullptr: decodes
    int channels = 1;
  };
  const Case cases[] = {
      {"44.1 kHz mono", {}, nullptr, 1},
      {"8 kHz stereo", {.rate = 8000, .channels = 2, .dataBytes = 800 * 4}, nullptr, 2},
      {"192 kHz", {.rate = 192000}, nullptr, 1},
      {"six channels mixed to two", {.channels = 6, .dataBytes = 441 * 12}, nullptr, 2},
      {"1 Hz", {.rate = 1}, "sample rate 1 Hz is outside 8000..192000 Hz"},
      {"0 Hz", {.rate = 0}, "sample rate 0 Hz"},
      {"just under 8 kHz", {.rate = 7999}, "sample rate 7999 Hz"},
      {"just over 192 kHz", {.rate = 192001}, "sample rate 192001 Hz"},
      {"no channels", {.channels = 0}, "0 channels"},
      {"nine channels", {.channels = 9, .dataBytes = 9 * 2 * 100}, "9 channels"},
      {"no samples", {.dataBytes = 0}, "holds no samples"},
      {"less than one frame", {.channels = 2, .dataBytes = 2}, "holds no samples"},
      {"data chunk past the end",
       {.declaredData = 0xfffffff0u},
       "chunk \"data\" runs past the end"},
      {"cut inside the format", {.fileBytes = 20}, "chunk \"fmt \" runs past the end"},
      {"eleven minutes",
       {.rate = 8000, .bits = 8, .dataBytes = 8000 * 660, .fileBytes = 0},
       "longer than the 600 s allowed"},
      {"over 64 MiB", {.fileBytes = (64u << 20) + 1}, "larger than the 64 MiB allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / (std::string(c.name) + ".wav");
    WriteWav(file, c.wav);
    AudioClip clip;
    std::string error;
    const bool ok = audio::DecodeWav(file, clip, error);
    if (!c.error) {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(clip.channels, c.channels);
      // The factor 2 is bytes per sample, so a row that decodes has to stay 16-bit. For 8 kHz
      // stereo: 3200 / (8000 * 2 * 2) = 0.1 s.
      const double seconds = double(c.wav.dataBytes) / (c.wav.rate * c.wav.channels * 2);
      EXPECT_NEAR(clip.length(), seconds, 0.002);
      continue;
    }
    EXPECT_FALSE(ok);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  AudioClip clip;
  std::string error;
  std::ofstream(dir / "text.wav") << "not a wav at all";
  EXPECT_FALSE(audio::DecodeWav(dir / "text.wav", clip, error));
  EXPECT_FALSE(audio::DecodeWav(dir / "missing.wav", clip, error));
  EXPECT_EQ(error, (dir / "missing.wav").string() + ": cannot be opened");
}

}  // namespace
}  // namespace eng
