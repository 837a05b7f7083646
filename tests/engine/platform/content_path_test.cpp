/*
 * Resolves names against a content folder built in a scratch directory, and checks that results
 * stay inside it even when symlinks or ".." point elsewhere. One table runs against the root with
 * and without a trailing slash; a second test uses a relative root.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/paths.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;

TEST(ResolveContentPath, ConfinesPathsToTheContentFolder) {
  test::ScratchDir scratch;
  const fs::path root = scratch / "content";
  fs::create_directories(root / "maps");
  std::ofstream(root / "maps" / "dust.map") << "map";
  fs::create_directories(scratch / "content2");
  fs::create_directory_symlink(root / "maps", root / "maps_link");
  fs::create_directory_symlink("/etc", root / "etc_link");
  // Followed from content/maps, "../.." ends at the scratch folder, one level above the content
  // root, so names going through this link have to be refused.
  fs::create_directory_symlink("../..", root / "maps" / "up_link");
  fs::create_directory_symlink("../content2", root / "sibling_link");
  fs::create_symlink(root / "maps" / "dust.map", root / "dust_alias.map");

  struct Case {
    std::string relative;
    std::optional<fs::path> want;  // nullopt = refused
  };
  // Links that stay inside resolve to their real target, and files that do not exist yet still get
  // a path. Any ".." is refused, even where it would stay inside. The NUL case gives its length,
  // 13 + 1 + 4 = 18, to keep the hidden ".png".
  const Case cases[] = {
      {"maps/dust.map", root / "maps" / "dust.map"},
      {"maps/not-yet.map", root / "maps" / "not-yet.map"},
      {"./maps//dust.map", root / "maps" / "dust.map"},
      {"maps_link/dust.map", root / "maps" / "dust.map"},
      {"dust_alias.map", root / "maps" / "dust.map"},
      {"new/folder/file.txt", root / "new" / "folder" / "file.txt"},
      {"", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"..", std::nullopt},
      {"../content2/x", std::nullopt},
      {"maps/../maps/dust.map", std::nullopt},
      {"maps/..", std::nullopt},
      {"etc_link/passwd", std::nullopt},
      {"etc_link", std::nullopt},
      {"maps/up_link/etc", std::nullopt},
      {"sibling_link/x", std::nullopt},  // "content2" only shares a prefix with "content"
      {std::string("maps/dust.map\0.png", 18), std::nullopt},
  };
  for (const fs::path& base : {root, fs::path(root.string() + "/")}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("'" + c.relative + "' under " + base.string());
      EXPECT_EQ(ResolveContentPath(base, c.relative), c.want);
    }
  }
}

TEST(ResolveContentPath, RelativeRootIsResolvedFromTheWorkingFolder) {
  test::ScratchDir scratch;
  fs::create_directories(scratch / "content" / "ui");
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process, so it is restored before anything is checked.
  fs::current_path(scratch.path());
  const auto got = ResolveContentPath("content", "ui/menu.json");
  const auto refused = ResolveContentPath("content", "../content/ui/menu.json");
  fs::current_path(before);
  EXPECT_EQ(got, scratch / "content" / "ui" / "menu.json");
  EXPECT_EQ(refused, std::nullopt);
}

}  // namespace
}  // namespace eng
