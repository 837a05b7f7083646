/*
 * Checks the loading of input bindings from JSON, both from a file and from text in memory. The
 * shipped file must load into exactly what DefaultBindings returns, so neither can be changed
 * alone. A text with a syntax error, an unknown name, a value out of range or a wrong format entry
 * must be refused with a message that helps to find the mistake.
 */
#include "engine/input/bindings.hpp"

#include <gtest/gtest.h>

namespace eng::input {
namespace {

TEST(Bindings, ShippedFileIsTheBuiltInMapping) {
  Bindings b;
  std::vector<std::string> errors;
  ASSERT_TRUE(
      LoadBindingsFile(STRIKELINE_SOURCE_DIR_PATH "/content/input/bindings.json", b, errors))
      << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(b, DefaultBindings());
  // Spelled out by hand, because the comparison above would still pass if the file and the
  // defaults changed together.
  EXPECT_EQ(b.buttons.at("Pause").keys, (std::vector<std::string>{"Escape", "P", "AC Back"}));
  EXPECT_EQ(b.axes.at("Joystick Move Y").controller, "lefty");
}

TEST(Bindings, RefusedFilesSayWhere) {
  const std::string head = R"({"format": "strikeline-bindings", "version": 1, )";
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"{\"format\": \"strikeline-bindings\",\n  \"version\": 1,\n  oops}", "f.json: line 3"},
      {head + R"("buttons": {"Fire": {"keys": ["Spcae"]}}})",
       R"(f.json: buttons "Fire" "keys": unknown key "Spcae")"},
      {head + R"("buttons": {"Fire": {"mouse": ["Thumb"]}}})", R"(unknown mouse button "Thumb")"},
      {head + R"("axes": {"Mouse X": {"mouse": "z"}}})", R"(axes "Mouse X" "mouse": expected)"},
      {head + R"("axes": {"Mouse X": {"deadzone": 2}}})", "must be between 0 and 0.95"},
      {head + R"("axes": {"Mouse X": {"controller": "lefttwist"}}})", "unknown controller axis"},
      {head + R"("buttons": {"Fire": {"key": ["F"]}}})", R"(unknown entry "key")"},
      {R"({"format": "strikeline-bindings", "version": 7})", "newer than this game reads"},
      {R"({"version": 1})", "format"},
  };
  for (const auto& c : cases) {
    Bindings b;
    b.boostKeys = {"unchanged"};
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseBindings(c.text, "f.json", b, errors)) << c.text;
    ASSERT_FALSE(errors.empty()) << c.text;
    EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    EXPECT_EQ(b.boostKeys,
              std::vector<std::string>{"unchanged"});  // a refused file changes nothing
  }
}

}  // namespace
}  // namespace eng::input
