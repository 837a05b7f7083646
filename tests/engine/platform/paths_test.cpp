/*
 * Checks how the data folder is chosen from the environment, how it is created, and how content
 * paths that lead through broken links are refused. Environment variables belong to the whole
 * process, so ScopedEnv changes them for one scope and then restores them. Tests that touch the
 * disk work inside a ScratchDir.
 */
#include "engine/platform/paths.hpp"

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

TEST(DataDir, DefaultFollowsXdgThenHome) {
  struct Case {
    std::optional<std::string> xdg, home;
    fs::path want;
  };
  // Here nullopt means unset and "" means set but empty. An empty or relative XDG_DATA_HOME falls
  // through to HOME, and an empty HOME counts as unset, which leaves the relative fallback.
  const Case cases[] = {
      {"/data/xdg", "/home/ann", "/data/xdg/strikeline"},
      {std::nullopt, "/home/ann", "/home/ann/.local/share/strikeline"},
      {"", "/home/ann", "/home/ann/.local/share/strikeline"},
      {"relative/xdg", "/home/ann", "/home/ann/.local/share/strikeline"},  // XDG wants absolute
      {std::nullopt, std::nullopt, "strikeline-data"},
      {std::nullopt, "", "strikeline-data"},
      {"/data/xdg", std::nullopt, "/data/xdg/strikeline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_DATA_HOME=" + c.xdg.value_or("<unset>") +
                 " HOME=" + c.home.value_or("<unset>"));
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DefaultDataDir(), c.want);
  }
}

TEST(DataDir, ResolveCreatesTheFolder) {
  test::ScratchDir scratch;
  // Neither a nor b exists yet, so the call has to create the whole chain.
  const fs::path nested = scratch / "a" / "b";
  EXPECT_EQ(ResolveDataDir(nested.string()), nested);
  EXPECT_TRUE(fs::is_directory(nested));

  ScopedEnv xdg("XDG_DATA_HOME", (scratch / "xdg").string());
  EXPECT_EQ(ResolveDataDir(""), scratch / "xdg" / "strikeline");
  EXPECT_TRUE(fs::is_directory(scratch / "xdg" / "strikeline"));
}

TEST(DataDir, UncreatableFolderIsLoggedNotThrown) {
  test::ScratchDir scratch;
  std::ofstream(scratch / "file") << "x";
  test::LogCapture log;
  // The parent is a regular file, so creation must fail, but the requested path still comes back
  // to the caller.
  EXPECT_EQ(ResolveDataDir((scratch / "file" / "sub").string()), scratch / "file" / "sub");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u) << log.Joined();
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test on
  // the level.
  EXPECT_EQ(lines[0].rfind("error|", 0), 0u);
}

// A link whose target is missing could still send a write anywhere.
TEST(ResolveContentPath, DanglingLinksAreRefused) {
  test::ScratchDir scratch;
  const fs::path root = scratch / "content";
  fs::create_directories(root / "maps");
  fs::create_symlink(scratch / "outside" / "new.map", root / "maps" / "out.map");
  // This link points inside the root and the one above points outside it. Both are refused because
  // their targets are missing, while the plain name later.map, which is no link, is accepted
  // although it does not exist either.
  fs::create_symlink(root / "maps" / "later.map", root / "maps" / "in.map");
  EXPECT_EQ(ResolveContentPath(root, "maps/out.map"), std::nullopt);
  EXPECT_EQ(ResolveContentPath(root, "maps/in.map"), std::nullopt);
  EXPECT_EQ(ResolveContentPath(root, "maps/later.map"), root / "maps" / "later.map");
}

}  // namespace
}  // namespace eng
