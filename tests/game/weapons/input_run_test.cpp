// The record in the shipped arena: the real game binary driven by the content's scripts, and
// the player's on-screen buttons as the UI lays them out.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/ui/ui_system.hpp"
#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// Checks the input record and the touch buttons against the game's own content, in two ways.
// RunArena starts the real binary with a script and returns the JSON from its last line of output,
// from which the first test reads sprint, crosshair and cursor state. The second test starts no
// process: it installs the modules in a world, instantiates the player and match UI prefabs, and
// measures the laid-out rectangles at two screen sizes.
const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

// Each call gets its own data directory, so no saved state passes between rows. An empty script
// leaves out --input and gives a run without any controls.
nlohmann::json RunArena(const std::string& script, double seconds) {
  eng::test::ScratchDir dir;
  std::string args = "--headless --scene Arena --seconds " + std::to_string(seconds) +
                     " --data-dir " + eng::test::ShellQuote(dir.path().string());
  if (!script.empty())
    args += " --input " + eng::test::ShellQuote((kSource / "content/scripts" / script).string());
  return nlohmann::json::parse(eng::test::RunBinary(STRIKELINE_BINARY_PATH, args).lastLine, nullptr,
                               false);
}

TEST(ArenaInput, KeyDiagonalsWalkShiftSprintsAndPauseFreesTheCursor) {
  struct Case {
    const char* script;
    double seconds;
    bool sprint, cursorLocked;
  };
  const Case cases[] = {
      {"", 2, false, true},
      {"walk_diagonal.input", 2, false, true},
      {"sprint_diagonal.input", 2, true, true},
      {"match_pause.input", 2.5, false, false},  // cut while paused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.script ? c.script : "no script");
    nlohmann::json s = RunArena(c.script, c.seconds);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["input"]["sprintHold"], c.sprint);
    // A locked cursor also marks the rows that end with the match running; the paused row makes no
    // claim about the crosshair.
    if (c.cursorLocked) {
      EXPECT_EQ(s["crosshair_shown"], !c.sprint);  // running: a sprint hides it
    }
    EXPECT_EQ(s["cursor_locked"], c.cursorLocked);
    if (std::string(c.script).find("diagonal") != std::string::npos) {
      // A single key would leave one axis at 0, so equal values above 0.5 need both.
      float x = s["input"]["moveX"], y = s["input"]["moveY"];
      EXPECT_GT(x, 0.5f);  // both keys count
      EXPECT_FLOAT_EQ(x, y);
    }
  }
}

// Thumb-sized, none of them lies on the stick or another control, and those over the look
// pad take a tap at their centre before it does.
TEST(PlayerHud, TheTouchButtonsAreThumbSizedAndClearOfTheOtherControls) {
  auto store = eng::PrefStore::InMemory();
  eng::Prefs::SetCurrent(store.get());
  {
    // The inner block destroys the world and library while the preference store is still current.
    eng::World world;
    eng::EngineOptions options;
    eng::EngineContext ctx{world, options, {}, nullptr};
    app::InstallModules(ctx);
    eng::SceneLibrary library(world, kSource / "content");
    std::vector<std::string> errors;
    eng::GameObject* player = world.Instantiate(library.Prefab("Player", &errors));
    eng::GameObject* match = world.Instantiate(library.Prefab("MatchUI", &errors));
    ASSERT_TRUE(player && match) << (errors.empty() ? "" : errors[0]);

    const char* const names[] = {"Jump",      "Crouch",     "Prone",
                                 "Lean Left", "Lean Right", "Throw Grenade"};
    // A 16:9 screen and a long phone: the look pad grows with the width.
    for (eng::vec2 screen : {eng::vec2(1280, 720), eng::vec2(2400, 1080)}) {
      SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
      eng::Input::system()->SetScreenSize(int(screen.x), int(screen.y));
      // The frame lays the UI out for the new size; rectangles read before it would belong to the
      // previous screen.
      world.Frame(1.0f / 60);
      // Rectangles are in pixels, while the size limit is in units of a 1080-high screen. At 720
      // high the factor is 1.5, so 120 units are 80 pixels; at 1080 it is 1.
      const float unitsPerPixel = 1080 / screen.y;

      std::vector<std::pair<std::string, eng::Rect>> others;
      for (eng::ui::Selectable* s : world.FindObjectsOfType<eng::ui::Selectable>()) {
        auto* tb = dynamic_cast<eng::ui::TouchButton*>(s);
        bool ours = false;
        for (const char* n : names) ours = ours || (tb && tb->buttonName == n);
        // The look pad lies beneath the right thumb's buttons: reachability covers it.
        if (dynamic_cast<eng::ui::TouchPad*>(s)) continue;
        // Hidden controls are left out, since they cannot take a touch. The six buttons under test
        // are compared with each other further down.
        if (!ours && s->gameObject()->activeInHierarchy())
          others.emplace_back(s->gameObject()->name,
                              s->GetComponent<eng::RectTransform>()->screenRect());
      }
      auto rectOf = [](eng::GameObject* root, const char* path) {
        return root->transform()
            .Find(path)
            ->gameObject()
            ->GetComponent<eng::RectTransform>()
            ->screenRect();
      };
      others.emplace_back("mission panel", rectOf(match, "BottomPanelSingle"));
      auto overlap = [](const eng::Rect& a, const eng::Rect& b) {
        // The comparisons are strict, so rectangles that only share an edge do not overlap: one
        // ending at x = 100 is clear of one starting there.
        return a.x < b.max().x && b.x < a.max().x && a.y < b.max().y && b.y < a.max().y;
      };

      // Holds the buttons already measured. Checking each new one against them covers every pair
      // once.
      std::vector<eng::Rect> placed;
      for (const char* n : names) {
        SCOPED_TRACE(n);
        eng::ui::TouchButton* button = nullptr;
        for (auto* tb : world.FindObjectsOfType<eng::ui::TouchButton>())
          if (tb->buttonName == n) button = tb;
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->gameObject()->activeInHierarchy());
        eng::Rect r = button->GetComponent<eng::RectTransform>()->screenRect();
        // The small allowance absorbs rounding in the conversion from pixels.
        EXPECT_GE(r.width * unitsPerPixel, 120 - 1e-3);
        EXPECT_GE(r.height * unitsPerPixel, 120 - 1e-3);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.max().y, screen.y);
        for (const auto& [other, o] : others) EXPECT_FALSE(overlap(r, o)) << other;
        for (const eng::Rect& p : placed) EXPECT_FALSE(overlap(r, p));
        EXPECT_TRUE(world.GetSystem<eng::ui::UISystem>()->Reachable(button));
        placed.push_back(r);
      }
    }
  }
  // Cleared while the store still exists, so the global pointer does not dangle once the store
  // goes at the end of the test.
  eng::Prefs::SetCurrent(nullptr);
}

}  // namespace
