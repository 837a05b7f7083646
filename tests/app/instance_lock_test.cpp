// One game per data folder: a second is refused at once, and a game that dies, however it
// dies, frees the folder.
#include "app/instance_lock.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using app::InstanceLock;
using eng::test::ScratchDir;
using eng::test::ShellQuote;

// Standard output and standard error together.
eng::test::GameRun RunGame(const fs::path& dataDir) {
  // Quoted twice: the inner quotes keep a path with spaces in one piece, the outer ones hand the
  // whole command to `sh -c` as a single argument. A shell is needed for the `2>&1`.
  const std::string cmd = ShellQuote(STRIKELINE_BINARY_PATH) +
                          " --headless --frames 2 --data-dir " + ShellQuote(dataDir.string()) +
                          " 2>&1";
  return eng::test::RunBinary("/bin/sh", "-c " + ShellQuote(cmd));
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  ScratchDir dir;
  {
    // The lock lasts as long as this object, so the end of the scope frees the folder for `again`
    // below.
    InstanceLock first(dir / "data");
    ASSERT_TRUE(first.held()) << first.error();
    // Same process as `first`: the lock has to conflict between two objects, not just between two
    // processes.
    InstanceLock second(dir / "data");
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.busy()) << second.error();
    InstanceLock elsewhere(dir / "other");
    EXPECT_TRUE(elsewhere.held()) << "another folder is another game";
  }
  InstanceLock again(dir / "data");
  EXPECT_TRUE(again.held()) << again.error();
}

TEST(InstanceLock, KilledHolderFreesTheFolder) {
  ScratchDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must end by _exit or by the signal; returning from here would run the remaining
  // tests a second time in the copy.
  if (child == 0) {
    InstanceLock lock(dir.path());
    const char ok = lock.held() ? 'y' : 'n';
    if (write(fds[1], &ok, 1) != 1) _exit(3);
    pause();
    _exit(0);
  }
  // With the parent's write end closed, read gives 0 instead of blocking if the child dies before
  // it reports.
  close(fds[1]);
  char ok = 0;
  ASSERT_EQ(read(fds[0], &ok, 1), 1);
  close(fds[0]);
  ASSERT_EQ(ok, 'y');
  EXPECT_TRUE(InstanceLock(dir.path()).busy());
  // SIGKILL lets no destructor run, so the folder must come free with the process itself. waitpid
  // makes sure it has ended before the next try.
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(InstanceLock(dir.path()).held());
}

TEST(InstanceLock, SecondGameSaysSoInOneLineExitsAndTouchesNothing) {
  ScratchDir dir;
  {
    InstanceLock running(dir.path());
    ASSERT_TRUE(running.held());
    const auto refused = RunGame(dir.path());
    EXPECT_EQ(refused.code, app::kExitAlreadyRunning) << refused.out;
    // Holds just when the output is a single line ended by a newline.
    EXPECT_EQ(refused.out, refused.lastLine + "\n");
    EXPECT_NE(refused.out.find("already running"), std::string::npos) << refused.out;
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename(), InstanceLock::kFileName);
  }
  const auto started = RunGame(dir.path());
  ASSERT_EQ(started.code, 0) << started.out;
  EXPECT_EQ(nlohmann::json::parse(started.lastLine).value("prefs", ""), "ok") << started.lastLine;
}

// A store that cannot be opened leaves the game playing, and the summary says so.
TEST(InstanceLock, GameOnAnUnusableStorePlaysAndReportsIt) {
  ScratchDir dir;
  // A directory under this name keeps the store from opening; the last check shows that the game
  // leaves it in place.
  fs::create_directory(dir / "prefs.db-wal");
  const auto run = RunGame(dir.path());
  ASSERT_EQ(run.code, 0) << run.out;
  const auto summary = nlohmann::json::parse(run.lastLine);
  EXPECT_EQ(summary.value("prefs", ""), "degraded");
  EXPECT_NE(summary.value("prefs_notice", "").find("prefs.db-wal"), std::string::npos)
      << run.lastLine;
  EXPECT_TRUE(fs::is_directory(dir / "prefs.db-wal"));
}

}  // namespace
