/*
 * Logs events through the static Analytics class and reads back both of its outputs: a JSON-lines
 * file, written only while a folder is open, and an in-memory list that grows either way. All
 * state is process-wide, so the fixture resets it before and after each test.
 */
#include "engine/platform/analytics.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "tests/support/test_support.hpp"

namespace eng {
namespace {

using test::ReadLines;

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    // Closes the file, empties the memory list and restores the default clock by passing an empty
    // function, so no test sees another's events.
    Analytics::Close();
    Analytics::ClearMemory();
    Analytics::SetClock({});
  }
  test::ScratchDir dir_;
};

TEST_F(AnalyticsTest, WritesOneFlushedJsonLinePerEvent) {
  // The clock reads this variable by reference, so advancing it moves the time of the next event.
  // Steps of 0.25 from 10.5 are exact in binary, which allows the equality check below.
  double now = 10.5;
  Analytics::SetClock([&] { return now; });
  Analytics::Open(dir_.path());
  // The embedded newline has to be escaped in the file, or one event would span two lines and the
  // line count would be off.
  const std::string names[] = {"match_start", "say \"gg\"\nnew line", "", "ünïcödé"};
  for (const auto& n : names) {
    Analytics::LogEvent(n);
    now += 0.25;
  }
  // Read while still open: every line must already be on disk.
  const auto lines = ReadLines(dir_ / "analytics.jsonl");
  ASSERT_EQ(lines.size(), std::size(names));
  for (size_t i = 0; i < lines.size(); ++i) {
    // Checked on the raw text because a parsed object no longer shows which key was written first.
    EXPECT_EQ(lines[i].rfind("{\"t\":", 0), 0u) << lines[i];
    const auto j = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(j.size(), 2u);
    EXPECT_EQ(j.at("t").get<double>(), 10.5 + 0.25 * static_cast<double>(i));
    EXPECT_EQ(j.at("event").get<std::string>(), names[i]);
  }
  EXPECT_EQ(Analytics::events(), std::vector<std::string>(std::begin(names), std::end(names)));
}

TEST_F(AnalyticsTest, InvalidUtf8IsReplacedNotThrown) {
  Analytics::Open(dir_.path());
  Analytics::LogEvent("bad\xff\xfe");
  const auto lines = ReadLines(dir_ / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  // Each of the two invalid bytes turns into one U+FFFD (EF BF BD) in the file, while the memory
  // list keeps the raw bytes.
  EXPECT_EQ(nlohmann::json::parse(lines[0]).at("event"), "bad\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Analytics::events().back(), "bad\xff\xfe");
}

TEST_F(AnalyticsTest, WithoutOpenOnlyMemoryAndReopenAppends) {
  Analytics::LogEvent("before_open");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "analytics.jsonl"));
  Analytics::Open(dir_.path());
  Analytics::LogEvent("first");
  Analytics::Close();
  Analytics::LogEvent("while_closed");
  Analytics::Open(dir_.path());
  Analytics::LogEvent("second");
  Analytics::Close();

  const auto lines = ReadLines(dir_ / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(lines[0]).at("event"), "first");
  EXPECT_EQ(nlohmann::json::parse(lines[1]).at("event"), "second");
  EXPECT_EQ(Analytics::events(),
            (std::vector<std::string>{"before_open", "first", "while_closed", "second"}));
  Analytics::ClearMemory();
  EXPECT_TRUE(Analytics::events().empty());
}

TEST_F(AnalyticsTest, DefaultClockIsUnixTime) {
  Analytics::SetClock([] { return 1.0; });
  // If the empty function did not bring back the default, the fixed 1.0 would be logged and miss
  // the current time by far more than 60 seconds.
  Analytics::SetClock({});
  Analytics::Open(dir_.path());
  Analytics::LogEvent("tick");
  const double t = nlohmann::json::parse(ReadLines(dir_ / "analytics.jsonl").at(0)).at("t");
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(t, now, 60.0);
}

}  // namespace
}  // namespace eng
