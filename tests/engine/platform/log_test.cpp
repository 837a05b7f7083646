/*
 * Tests logging from the outside: lines go in through spdlog or the Debug functions, and the files
 * in a scratch folder are then read back. The default logger is shared by the whole process, so
 * InitLogging and ShutdownLogging are paired within a test or helper before the next set-up
 * begins. Besides level filtering, the tests cover rotation, a log file that cannot be opened, an
 * empty folder path and a second start.
 */
#include "engine/platform/log.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <fstream>

#include "tests/support/test_support.hpp"

namespace eng {
namespace {

// Logs one line at each of five levels and returns what the file held. The text has to be read
// inside this function, because the scratch folder is deleted when it returns.
std::string EmitEveryLevel(const std::string& level) {
  test::ScratchDir dir;
  InitLogging(dir.path(), level, /*toStderr=*/false);
  spdlog::trace("line-trace");
  spdlog::debug("line-debug");
  spdlog::info("line-info");
  spdlog::warn("line-warn");
  spdlog::error("line-error");
  // Read before shutdown: lines must reach the file as they are logged.
  const std::string text = test::ReadText(dir / "strikeline.log");
  ShutdownLogging();
  return text;
}

TEST(Logging, LevelChoosesWhichLinesReachTheFile) {
  struct Case {
    std::string level;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"trace", {"trace", "debug", "info", "warn", "error"}},
      {"debug", {"debug", "info", "warn", "error"}},
      {"info", {"info", "warn", "error"}},
      {"warn", {"warn", "error"}},
      {"error", {"error"}},
      {"off", {}},
      {"loud", {"info", "warn", "error"}},  // unknown: info, and it says so
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string text = EmitEveryLevel(c.level);
    for (const char* name : {"trace", "debug", "info", "warn", "error"}) {
      // Both directions are checked: with "warn", line-info must be missing and line-error must be
      // present.
      const bool want = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
      EXPECT_EQ(text.find(std::string("line-") + name) != std::string::npos, want) << name;
    }
    // The complaint must show up for "loud" and stay away for the known levels.
    EXPECT_EQ(text.find("unknown log level 'loud'") != std::string::npos, c.level == "loud");
  }
}

TEST(Logging, DebugLinesCarryTheirLevelAndAreNotFormatStrings) {
  test::ScratchDir dir;
  InitLogging(dir.path(), "info", false);
  // If this text were used as a format string, the braces would ask for an argument that is not
  // there. It has to come out unchanged.
  Debug::Log("loaded {} maps 100%");
  Debug::LogWarning("low ammo");
  Debug::LogError("no spawn point");
  ShutdownLogging();
  // Logging after shutdown has to be harmless, and the line must not reach the closed file.
  spdlog::info("after-shutdown");
  const std::string text = test::ReadText(dir / "strikeline.log");
  EXPECT_NE(text.find("[info] loaded {} maps 100%"), std::string::npos) << text;
  EXPECT_NE(text.find("[warning] low ammo"), std::string::npos) << text;
  EXPECT_NE(text.find("[error] no spawn point"), std::string::npos) << text;
  EXPECT_EQ(text.find("after-shutdown"), std::string::npos);
}

TEST(Logging, TheFileRotatesAtFourMebibytesAndSaysSoOnce) {
  test::ScratchDir dir;
  InitLogging(dir.path(), "info", false);
  const std::string filler(1000, 'x');
  // 9216 lines of a little over 1000 bytes come to more than 9.2 million bytes. Two files of 4 MiB
  // hold about 8.4 million, so a third is started, and three hold about 12.6 million, so no fourth
  // is needed.
  for (int i = 0; i < 9 * 1024; ++i) spdlog::info("{} {}", i, filler);  // two rotations
  ShutdownLogging();
  int notes = 0;
  for (const char* name : {"strikeline.log", "strikeline.1.log", "strikeline.2.log"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(dir / name));
    EXPECT_LE(std::filesystem::file_size(dir / name), 4u << 20);
    const auto lines = test::ReadLines(dir / name);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find("reached 4 MiB and was rotated") == std::string::npos) continue;
      ++notes;
      EXPECT_EQ(i, 0u) << "the note opens the file";
      EXPECT_NE(lines[i].find("[info]"), std::string::npos) << lines[i];
    }
  }
  // Two rotations take place, yet the note may stand in just one of the three files.
  EXPECT_EQ(notes, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "strikeline.3.log"));
}

TEST(Logging, UnwritableLogFileFallsBackWithoutThrowing) {
  test::ScratchDir dir;
  // A regular file stands where the folder should be, so nothing can be created beneath it. Unlike
  // permission bits, this also stops a test run as root.
  std::ofstream(dir / "file") << "x";
  EXPECT_NO_THROW(InitLogging(dir / "file", "info", false));
  EXPECT_NO_THROW(spdlog::info("still fine"));
  ShutdownLogging();
  EXPECT_FALSE(std::filesystem::exists(dir / "file" / "strikeline.log"));
}

TEST(Logging, EmptyDataDirMeansNoFile) {
  test::ScratchDir dir;
  const auto before = std::filesystem::current_path();
  // A log opened under a relative name would land in the working folder, so that is moved to an
  // empty one where any stray file shows. The setting is process-wide and is put back before the
  // scratch folder is deleted.
  std::filesystem::current_path(dir.path());
  InitLogging({}, "info", false);
  spdlog::info("nowhere-on-disk");
  ShutdownLogging();
  std::filesystem::current_path(before);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Logging, SecondInitAppendsToTheSameFile) {
  test::ScratchDir dir;
  InitLogging(dir.path(), "info", false);
  spdlog::info("first-run");
  ShutdownLogging();
  // Opening the same file again must not truncate it, or first-run would be lost.
  InitLogging(dir.path(), "info", false);
  spdlog::info("second-run");
  ShutdownLogging();
  const std::string text = test::ReadText(dir / "strikeline.log");
  EXPECT_NE(text.find("first-run"), std::string::npos);
  EXPECT_NE(text.find("second-run"), std::string::npos);
}

}  // namespace
}  // namespace eng
