#include "engine/platform/application.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/test_support.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;

struct UrlCase {
  std::string url;
  bool ok;
};

// Accepted are http, https and mailto in any letter case, with something after the scheme. Spaces,
// control bytes, raw non-ASCII, broken percent escapes and overlong text are refused. The entry
// with an embedded NUL passes its length, 20 + 1 + 1 = 22, because a plain literal would be cut
// off at the NUL.
const UrlCase kUrls[] = {
    {"https://strikeline.example/patch-notes", true},
    {"http://example.com", true},
    {"HTTPS://EXAMPLE.COM/A?b=c&d=e#top", true},
    {"https://[::1]:8080/x", true},
    {"https://example.com/a%20b%2F", true},
    {"https://example.com/path;p=1/(x)!*,'~$+", true},
    {"mailto:support@strikeline.example", true},
    {"mailto:a@b.example?subject=Bug%21", true},

    {"", false},
    {"ftp://example.com/file", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"www.example.com", false},
    {"https:example.com", false},
    {"https://", false},
    {"http:///etc/passwd", false},
    {"https://?q=1", false},
    {"mailto:", false},
    {" https://example.com", false},
    {"-https://example.com", false},
    {"https://example.com/a b", false},
    {"https://example.com/\n", false},
    {"https://exa\tmple.com", false},
    {"https://example.com/\r\nX-Injected: 1", false},
    {"https://example.com/\x7f", false},
    {std::string("https://example.com/\0x", 22), false},
    {"https://\xe4\xbe\x8b\xe3\x81\x88.jp", false},  // raw UTF-8: callers must %-encode
    {"https://example.com/%zz", false},
    {"https://example.com/%4", false},
    {"https://example.com/\"q\"", false},
    {"https://example.com/`id`", false},
    {"https://example.com/<script>", false},
    {"https://example.com/{a}|b\\c^", false},
    {"https://example.com/" + std::string(9000, 'a'), false},
};

TEST(OpenURL, HeadlessAcceptsOnlySafeAddressesAndLogsEither) {
  Application::SetHeadless(true);
  for (const UrlCase& c : kUrls) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsOpenableUrl(c.url), c.ok);
    // Starts after the direct IsOpenableUrl call, so the single expected line has to come from
    // OpenURL.
    test::LogCapture log;
    EXPECT_EQ(Application::OpenURL(c.url), c.ok);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << log.Joined();
    // The line's prefix carries its level: info for an accepted address, warning for a refused
    // one.
    EXPECT_EQ(lines[0].rfind(c.ok ? "info|" : "warning|", 0), 0u) << lines[0];
    if (c.ok) {
      EXPECT_NE(lines[0].find(c.url), std::string::npos);
    }
  }
}

// Runs a stand-in xdg-open from PATH to see exactly what the game hands over.
TEST(OpenURL, SpawnsHandlerWithTheAddressAsOneArgumentAndReapsIt) {
  test::ScratchDir dir;
  const fs::path out = dir / "argv.txt";
  {
    // The script writes the argument count and the first argument to a temporary file and then
    // renames it. The polling below therefore never sees a half-written result. The enclosing
    // block closes the script before it is run.
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$STRIKELINE_TEST_OUT.tmp\"\n"
           << "mv \"$STRIKELINE_TEST_OUT.tmp\" \"$STRIKELINE_TEST_OUT\"\n";
  }
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  test::ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
  test::ScopedEnv target("STRIKELINE_TEST_OUT", out.string());

  // Characters a shell would act on must arrive untouched.
  const std::string url = "https://example.com/?q=$(touch+x);id&a='b'#*";
  ASSERT_TRUE(IsOpenableUrl(url));
  Application::SetHeadless(false);
  EXPECT_TRUE(Application::OpenURL(url));
  // Switched back before the first assertion that can leave the test, so later tests do not start
  // real handlers.
  Application::SetHeadless(true);

  // The handler runs as a separate process, so its output is polled for. The same ten seconds also
  // bound the reaping loop below.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(out));
  // The leading "1" is the argument count: the address was neither split nor given extra options.
  EXPECT_EQ(test::ReadLines(out), (std::vector<std::string>{"1", url}));
  EXPECT_FALSE(fs::exists(dir / "x"));

  // The next call reaps the finished handler: no zombie is left behind.
  bool reaped = false;
  while (!reaped && std::chrono::steady_clock::now() < deadline) {
    Application::OpenURL("https://example.com/");
    siginfo_t info{};
    // waitid fails with ECHILD only when the process has no children left, running or finished.
    // WNOHANG keeps the poll from blocking, and WNOWAIT leaves a finished child in place, so this
    // check cannot do the reaping itself.
    reaped = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(reaped);
}

TEST(OpenURL, MissingHandlerIsRefusedWithALogLine) {
  test::ScratchDir empty;
  // PATH holds a single empty folder, so no handler can be found.
  test::ScopedEnv path("PATH", empty.path().string());
  Application::SetHeadless(false);
  test::LogCapture log;
  EXPECT_FALSE(Application::OpenURL("https://example.com/"));
  Application::SetHeadless(true);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("warning|", 0), 0u);
}

TEST(Application, SettingsNormaliseToTheirMeaning) {
  // Zero and negative rates all read back as -1, so callers have one value to test for.
  const std::pair<int, int> frameRates[] = {{60, 60}, {1, 1}, {0, -1}, {-1, -1}, {-30, -1}};
  for (const auto& [set, want] : frameRates) {
    Application::setTargetFrameRate(set);
    EXPECT_EQ(Application::targetFrameRate(), want) << set;
  }
  // Unlike the frame rate, a sleep timeout of 0 is kept as it is; only negative values collapse to
  // -1.
  const std::pair<int, int> sleeps[] = {{30, 30}, {0, 0}, {-1, -1}, {-7, -1}};
  for (const auto& [set, want] : sleeps) {
    Application::setSleepTimeout(set);
    EXPECT_EQ(Application::sleepTimeout(), want) << set;
  }
  // Both settings outlive the test, so they are set back to -1.
  Application::setTargetFrameRate(-1);
  Application::setSleepTimeout(-1);
}

TEST(Application, QuitIsAFlagUntilCleared) {
  Application::ClearQuit();
  EXPECT_FALSE(Application::quitRequested());
  Application::Quit();
  // The second request must not stack: one ClearQuit has to undo both.
  Application::Quit();
  EXPECT_TRUE(Application::quitRequested());
  Application::ClearQuit();
  EXPECT_FALSE(Application::quitRequested());
}

TEST(Application, Identity) {
  EXPECT_EQ(Application::identifier(), "com.strikeline.game");
#if defined(__linux__) && !defined(__ANDROID__)
  // Android builds define __linux__ too, so the condition has to exclude them by name.
  EXPECT_EQ(Application::platform(), "Linux");
#endif
}

}  // namespace
}  // namespace eng
