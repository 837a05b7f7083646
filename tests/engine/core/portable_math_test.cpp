// Seeded runs must end alike on x86-64 and arm64, and the C library's float asin, acos and
// atan2 do not round alike there: the game's code goes through eng::math's own. Nor do the
// compilers evaluate a call's arguments in one order: no statement draws twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// `vec3(Range(a, b), Range(a, b), Range(a, b))` gives x86-64 and arm64 the same three numbers
// in other places; one draw a statement fixes their order. Declarations and a conditional's
// branches are sequenced, but a rule without exceptions is the one that stays true.
TEST(PortableMath, NoStatementDrawsTwiceFromASeededSequence) {
  const fs::path root = STRIKELINE_SOURCE_DIR_PATH;
  const std::regex qualified(
      R"(\bRandom::(Range|value|insideUnitSphere|onUnitSphere|insideUnitCircle|NextRaw)\s*\(|\bNextUniform\s*\()");
  // The sequence's own file calls its members unqualified.
  const std::regex own(
      R"(\b(Range|value|insideUnitSphere|onUnitSphere|insideUnitCircle|NextRaw)\s*\()");
  const std::regex comment(R"(//[^\n]*)");
  std::vector<std::string> found;
  for (const char* dir : {"engine", "game", "app"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".hpp") continue;
      const bool home = e.path() == root / "engine/platform/random.cpp";
      std::stringstream text;
      text << std::ifstream(e.path()).rdbuf();
      const std::string code = std::regex_replace(text.str(), comment, "");
      size_t start = 0;
      int line = 1;
      for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] != ';' && code[i] != '{' && code[i] != '}') continue;
        const std::string statement = code.substr(start, i - start);
        const auto draws = std::distance(
            std::sregex_iterator(statement.begin(), statement.end(), home ? own : qualified),
            std::sregex_iterator());
        const size_t lead = statement.find_first_not_of(" \t\n");
        const int at = line + static_cast<int>(std::count(
                                  statement.begin(),
                                  statement.begin() + static_cast<std::ptrdiff_t>(
                                                          lead == std::string::npos ? 0 : lead),
                                  '\n'));
        if (draws > 1)
          found.push_back(fs::relative(e.path(), root).string() + ":" + std::to_string(at));
        line += static_cast<int>(std::count(statement.begin(), statement.end(), '\n'));
        start = i + 1;
      }
    }
  }
  std::string all;
  for (const auto& f : found) all += f + "\n";
  EXPECT_TRUE(found.empty()) << "draw into named values, one statement each:\n" << all;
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
