/*
 * Checks that a scene file loads with objects nested 64 levels below the root and is refused
 * beyond that. Chain writes the nested scene text, and each case loads it with a fresh world and
 * scratch folder, then counts the errors reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/scene/scene_manager.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

// A chain of `levels` objects, each the only child of the one before, with `leaves`
// children under the last.
std::string Chain(int levels, int leaves) {
  std::string leafList;
  for (int i = 0; i < leaves; ++i)
    leafList += (i ? ", " : "") + std::string("{\"name\": \"Leaf\"}");
  std::string inner = "[" + leafList + "]";
  // Wraps from the deepest level outwards, so L0 ends up as the root. Chain(2, 1) gives L0 holding
  // L1 holding one Leaf, which is 2 levels down.
  for (int i = levels - 1; i >= 0; --i)
    inner = "[{\"name\": \"L" + std::to_string(i) + "\", \"children\": " + inner + "}]";
  return R"({"format": "strikeline-scene", "version": 1, "objects": )" + inner + "}";
}

TEST(SceneLimits, NestingPastSixtyFourLevelsIsRefusedWithOneError) {
  const struct {
    int levels;  // the leaves sit this many levels below the root
    int leaves;
    bool loads;
  } cases[] = {{64, 3, true}, {65, 1, false}, {65, 3, false}, {80, 2, false}};
  for (const auto& c : cases) {
    test::ScratchDir dir;
    std::filesystem::create_directories(dir / "scenes");
    test::WriteBytes(dir / "build.json", R"({"scenes": ["Deep"]})");
    test::WriteBytes(dir / "scenes/Deep.scene.json", Chain(c.levels, c.leaves));
    World w;
    w.AddSystem(std::make_unique<SceneSystem>(w, dir.path().string()));
    std::vector<std::string> errors;
    EXPECT_EQ(w.LoadSceneNow("Deep", 0, &errors), c.loads) << c.levels;
    auto tooDeep = std::count_if(errors.begin(), errors.end(), [](const std::string& e) {
      return e.find("objects nest more than 64 levels deep") != std::string::npos;
    });
    // Three leaves too deep, or a chain that goes on to 80 levels, must still give one error, not
    // one per object.
    EXPECT_EQ(tooDeep, c.loads ? 0 : 1) << c.levels << " levels, " << c.leaves << " leaves";
    EXPECT_EQ(errors.size(), static_cast<size_t>(tooDeep));
  }
}

}  // namespace
}  // namespace eng
