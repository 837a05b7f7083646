// The boot as a player gets it: the real strikeline binary, headless, on a fresh data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

using RunResult = eng::test::GameRun;
RunResult Strikeline(const std::string& args) {
  return eng::test::RunBinary(STRIKELINE_BINARY, args);
}

// Root-mean-square level of a 32-bit float WAV between two times (seconds), all channels.
double Rms(const fs::path& wav, double from, double to) {
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A plain WAV header takes 44 bytes, so a shorter file holds no samples and the fixed offsets
  // read below would run past the buffer.
  if (b.size() < 44) return -1;
  uint16_t format, channels;
  uint32_t rate;
  std::memcpy(&format, &b[20], 2);
  std::memcpy(&channels, &b[22], 2);
  std::memcpy(&rate, &b[24], 4);
  // Format code 3 is IEEE float in the WAV format. A channel count of zero has to leave here,
  // since the next line divides by it.
  if (format != 3 || channels == 0) return -1;
  size_t frames = (b.size() - 44) / (4 * channels);
  // Both ends are clamped to the recorded length. At 48000 Hz, for example, 6.0 s becomes frame
  // 288000, or the frame count if the file is shorter.
  size_t a = std::min(frames, size_t(from * rate)), e = std::min(frames, size_t(to * rate));
  double sum = 0;
  for (size_t i = a * channels; i < e * channels; ++i) {
    float s;
    std::memcpy(&s, &b[44 + 4 * i], 4);
    sum += double(s) * s;
  }
  return e > a ? std::sqrt(sum / double((e - a) * channels)) : -1;
}

}  // namespace

TEST(HeadlessBoot, EndsInTheMenuWithItsMusicAndOnlyTheFirstRunKeys) {
  eng::test::ScratchDir scratch;
  const fs::path dir = scratch.path();
  const std::string data = " --data-dir '" + dir.string() + "'";

  RunResult boot = Strikeline("--headless --seconds 10 --audio-out '" +
                              (dir / "boot.wav").string() + "'" + data);
  ASSERT_EQ(boot.code, 0) << boot.out;
  auto summary = nlohmann::json::parse(boot.lastLine);
  EXPECT_EQ(summary["scene"], "MainMenu");
  EXPECT_EQ(summary["scene_index"], 7);

  // The listing is compared as one text, so an extra key, another type or a different order fails
  // just as a wrong value does.
  const std::string firstRun =
      "0Complete_Level\tint\t1\nOnceEnvironment0\tint\t1\nOnlyOnce\tint\t1\n"
      "ShowUserProfile\tstring\tfalse\nUnlockedEnvironment0\tint\t1\nisPlayedFirstTimeKey\tint\t1\n";
  EXPECT_EQ(Strikeline("prefs list" + data).out, firstRun);

  // Silent through boot and splash; the menu music from a little after 5 s.
  EXPECT_LT(Rms(dir / "boot.wav", 0.0, 4.5), 1e-4);
  EXPECT_GT(Rms(dir / "boot.wav", 6.0, 10.0), 0.01);

  // This run shares the data folder with the first, so it starts with the first-run keys already
  // stored and has to leave them as they are.
  RunResult again = Strikeline("--headless --seconds 10" + data);
  ASSERT_EQ(again.code, 0);
  EXPECT_EQ(nlohmann::json::parse(again.lastLine)["scene"], "MainMenu");
  EXPECT_EQ(Strikeline("prefs list" + data).out, firstRun) << "a second boot changes nothing";
}
