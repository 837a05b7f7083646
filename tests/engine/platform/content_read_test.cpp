#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/platform/content.hpp"
#include "engine/platform/lifecycle.hpp"
#include "engine/platform/paths.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

namespace fs = std::filesystem;

TEST(ReadContent, GivesExactBytesAndRefusesWhatIsNotAFile) {
  test::ScratchDir scratch;
  const fs::path root = scratch / "content";
  fs::create_directories(root / "ui" / "fonts");
  const std::string binary("RIFF\0\x01\xff\r\nend", 11);
  std::ofstream(root / "clip.wav", std::ios::binary) << binary;
  std::ofstream(root / "empty.json");
  std::ofstream(scratch / "secret.txt") << "outside";

  struct Case {
    std::string relative;
    std::optional<std::string> want;  // nullopt: refused or unreadable
  };
  const Case cases[] = {
      {"clip.wav", binary},  // NUL, CR LF and high bytes survive
      {"empty.json", ""},    // present but empty is not missing
      {"missing.json", std::nullopt},
      {"ui/fonts", std::nullopt},  // a folder
      {"../secret.txt", std::nullopt},
      {"ui/../../secret.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    // The loaders' order: confine the name, then read.
    const auto path = ResolveContentPath(root, c.relative);
    const auto got = path ? ReadContent(*path) : std::nullopt;
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(path && ContentExists(*path), c.want.has_value());
    if (path) {
      const auto size = ContentSize(*path);
      EXPECT_EQ(size, c.want ? std::optional<uint64_t>(c.want->size()) : std::nullopt);
    }
  }
}

TEST(ReadContent, StopsAtTheLimitEvenWhereTheFileNeverEnds) {
  test::ScratchDir scratch;
  std::ofstream(scratch / "big.txt") << std::string(200 * 1024, 'x');
  EXPECT_EQ(ReadContent(scratch / "big.txt", 70000)->size(), 70000u);
  EXPECT_EQ(ReadContent(scratch / "big.txt")->size(), 200u * 1024);
  // A device has no size and no end: only the limit stops the read.
  const auto zeros = ReadContent("/dev/zero", 5);
  ASSERT_TRUE(zeros);
  EXPECT_EQ(*zeros, std::string(5, '\0'));
}

TEST(ReadContent, ReadsTheShippedContentAndTheBackKeyPauses) {
  const fs::path root = fs::path(STRIKELINE_SOURCE_DIR_PATH) / "content";
  const auto path = ResolveContentPath(root, "input/bindings.json");
  ASSERT_TRUE(path);
  const auto text = ReadContent(*path);
  ASSERT_TRUE(text);
  const auto j = nlohmann::json::parse(*text, nullptr, false);
  ASSERT_FALSE(j.is_discarded());
  // SDL delivers the phone's back key under this name; pausing listens for it by name.
  const auto& keys = j["buttons"]["Pause"]["keys"];
  EXPECT_NE(std::find(keys.begin(), keys.end(), BackKeyName()), keys.end()) << keys.dump();
}

TEST(ContentAssetName, NamesFilesRelativeToTheContentRoot) {
  const fs::path cwd = fs::current_path();
  struct Case {
    fs::path root, file;
    std::string want;
  };
  const Case cases[] = {
      {"/game/content", "/game/content/scenes/Arena.scene.json", "scenes/Arena.scene.json"},
      {"/game/content/", "/game/content/ui/./hud/../fonts/a.ttf", "ui/fonts/a.ttf"},
      {"content", cwd / "content" / "audio" / "shot.wav", "audio/shot.wav"},
      {"content", "content/materials/m.material.json", "materials/m.material.json"},
      // Not under the root: left as given, so SDL tries it as a plain file.
      {"/game/content", "/game/content2/x.json", "/game/content2/x.json"},
      {"/game/content", "/etc/passwd", "/etc/passwd"},
      {"/game/content", "/game/content", "/game/content"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    EXPECT_EQ(ContentAssetName(c.root, c.file), c.want);
  }
}

}  // namespace
}  // namespace eng
