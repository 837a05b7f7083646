// Seeded runs must end alike on x86-64 and arm64, and the C library's float asin, acos and
// atan2 do not round alike there: the game's code goes through eng::math's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace fs = std::filesystem;

TEST(PortableMath, NoCodeCallsTheFloatFormsItsOwnReplace) {
  const fs::path root = STRIKELINE_SOURCE_DIR_PATH;
  const std::regex banned(
      R"((std::|glm::)(asin|acos|atan2|atan|slerp)\s*\(|\b(asinf|acosf|atan2f)\s*\()");
  std::vector<std::string> found;
  for (const char* dir : {"engine", "game", "app"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".hpp") continue;
      if (e.path() == root / "engine/core/math.cpp") continue;  // the one place they live
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n)
        if (std::regex_search(line, banned))
          found.push_back(fs::relative(e.path(), root).string() + ":" + std::to_string(n) + ": " +
                          line);
    }
  }
  std::string all;
  for (const auto& f : found) all += f + "\n";
  EXPECT_TRUE(found.empty()) << "use eng::math::Asin, Acos, Atan2 or Slerp:\n" << all;
}

TEST(PortableMath, TheOwnFormsAgreeWithTheLibraryWithinARounding) {
  for (float x : {-1.0f, -0.73f, -0.2f, 0.0f, 0.31f, 0.999f, 1.0f}) {
    EXPECT_NEAR(eng::math::Asin(x), std::asin(x), 1e-6f) << x;
    EXPECT_NEAR(eng::math::Acos(x), std::acos(x), 1e-6f) << x;
    EXPECT_NEAR(eng::math::Atan2(x, 0.4f), std::atan2(x, 0.4f), 1e-6f) << x;
  }
  // Slerp takes the short way and matches its ends.
  const eng::quat a = eng::math::Euler(0, 10, 0), b = eng::math::Euler(0, 350, 0);
  EXPECT_NEAR(eng::math::Angle(eng::math::SlerpUnclamped(a, b, 0.5f), eng::math::Euler(0, 0, 0)), 0,
              1e-3f);
  EXPECT_NEAR(eng::math::Angle(eng::math::SlerpUnclamped(a, b, 1), b), 0, 1e-3f);
}
