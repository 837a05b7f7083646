/*
 * Feeds controller JSON to the checker and the parser and looks at the problems they report. A
 * table of edits, applied to one small valid document, is written to a scratch folder case by
 * case, and the first problem must contain the text given for that edit. Another test parses JSON
 * in memory to see what survives a bad transition. The last runs the checker over the real content
 * folder, which needs the hook names registered and the mesh root set first.
 */
#include "engine/anim/controller.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/anim/state_behaviour.hpp"
#include "engine/render/mesh.hpp"
#include "tests/engine/audio/audio_test_support.hpp"

using namespace eng;
using Json = nlohmann::json;

namespace {

// A valid controller to break one piece at a time.
Json Base() {
  // State A leaves for B on the trigger Go. B returns on exit time alone, so removing hasExitTime
  // leaves that transition with nothing to hold it back. B has no clip and gives its own length
  // instead.
  return Json::parse(R"({
    "format": "strikeline-controller", "version": 1,
    "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Speed", "type": "float"}],
    "clips": {"Bob": {"length": 1, "curves": [{"path": "Cam", "property": "position",
                                               "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]]}]}},
    "layers": [{"name": "Base", "defaultState": "A", "states": [
      {"name": "A", "clip": "Bob", "loop": true,
       "transitions": [{"to": "B", "conditions": [{"parameter": "Go", "mode": "if"}]}]},
      {"name": "B", "length": 0.5,
       "transitions": [{"to": "A", "hasExitTime": true, "exitTime": 1}]}]}]
  })");
}

TEST(Controller, ContentCheckNamesEachProblem) {
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    const char* expect;  // part of the one problem reported; "" = valid
  } cases[] = {
      {"valid", [](Json&) {}, ""},
      {"unknown target state",
       [](Json& j) { j["layers"][0]["states"][0]["transitions"][0]["to"] = "C"; },
       "unknown state \"C\""},
      {"unknown parameter",
       [](Json& j) {
         j["layers"][0]["states"][0]["transitions"][0]["conditions"][0]["parameter"] = "Gone";
       },
       "unknown parameter \"Gone\""},
      {"mode against type",
       [](Json& j) {
         // Go is a trigger and carries no number, so a comparison cannot apply to it.
         j["layers"][0]["states"][0]["transitions"][0]["conditions"][0]["mode"] = "greater";
       },
       "does not fit parameter \"Go\""},
      {"fires every frame",
       [](Json& j) { j["layers"][0]["states"][1]["transitions"][0].erase("hasExitTime"); },
       "would fire every frame"},
      {"unknown default state", [](Json& j) { j["layers"][0]["defaultState"] = "Z"; },
       "unknown default state \"Z\""},
      {"unknown clip", [](Json& j) { j["layers"][0]["states"][0]["clip"] = "Wave"; },
       "unknown clip \"Wave\""},
      {"unknown hook", [](Json& j) { j["layers"][0]["states"][1]["behaviours"] = {"Nobody"}; },
       "unknown state behaviour \"Nobody\""},
      {"typo in a key", [](Json& j) { j["layers"][0]["states"][1]["lenght"] = 2; },
       "unknown key \"lenght\""},
      {"bad keys",
       [](Json& j) {
         // The position has two numbers where three are needed. The leading 0 is not a string, so
         // nlohmann builds nested arrays from these braces, not an object.
         j["clips"]["Bob"]["curves"][0]["keys"] = {{0, {1, 2}}};
       },
       "non-empty list of [time, [x, y, z]]"},
      {"speed parameter type",
       [](Json& j) { j["layers"][0]["states"][1]["speedParameter"] = "Go"; }, "must be a float"},
      {"newer version", [](Json& j) { j["version"] = 2; }, "newer than this build reads"},
      {"duplicate state", [](Json& j) { j["layers"][0]["states"][1]["name"] = "A"; },
       "appears twice"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one edit from leaking into the next.
    Json j = Base();
    c.edit(j);
    std::filesystem::path file = dir / "Test.controller.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // checker opens the file. Reopening the same name truncates the previous case.
    std::ofstream(file) << j.dump(2);
    std::vector<std::string> problems = anim::CheckController(file);
    if (*c.expect == 0) {
      // The message is built only on failure, so front() is not called on an empty list.
      EXPECT_TRUE(problems.empty()) << c.what << ": " << problems.front();
      continue;
    }
    // Must be fatal, because front() below needs at least one entry.
    ASSERT_FALSE(problems.empty()) << c.what;
    EXPECT_NE(problems.front().find(c.expect), std::string::npos)
        << c.what << ": " << problems.front();
    EXPECT_NE(problems.front().find(file.string()), std::string::npos) << c.what;
  }
  std::ofstream(dir / "Broken.controller.json") << "{ not json";
  EXPECT_EQ(anim::CheckController(dir / "Broken.controller.json").size(), 1u);
}

TEST(Controller, AProblemDropsOnlyTheBrokenPart) {
  Json j = Base();
  // The exit time keeps the unknown target the only fault; with neither it nor a condition, the
  // transition would also count as firing every frame.
  j["layers"][0]["states"][0]["transitions"].push_back({{"to", "Nowhere"}, {"hasExitTime", true}});
  anim::ControllerDef def;
  std::vector<std::string> problems;
  ASSERT_TRUE(anim::ParseController(j, "t", def, problems));
  EXPECT_EQ(problems.size(), 1u);
  ASSERT_EQ(def.layers.size(), 1u);
  // A had one valid transition and was given a bad second one; only the valid one is left.
  EXPECT_EQ(def.layers[0].states[0].transitions.size(), 1u);
  EXPECT_EQ(def.layers[0].states[0].length, 1.0f);  // from its clip
}

TEST(Controller, TheGamesControllersAreValid) {
  const char* src = STRIKELINE_SOURCE_DIR_PATH;
  // The game's state hooks are registered by the game; stand-ins do here.
  for (const char* hook : {"GrenadeStateExit", "InjectionStateExit"})
    if (!IsStateBehaviourRegistered(hook)) RegisterStateBehaviour<StateMachineBehaviour>(hook);
  // Model clips load their meshes from the mesh root, as the game sets it.
  const std::filesystem::path content = std::filesystem::path(src) / "content";
  render::SetMeshContentRoot(content.string());
  std::vector<std::string> problems = anim::CheckControllers(content);
  // The root outlives this test, so the absolute path is replaced before other tests in the
  // process run.
  render::SetMeshContentRoot("content");
  for (const auto& p : problems) ADD_FAILURE() << p;
}

}  // namespace
