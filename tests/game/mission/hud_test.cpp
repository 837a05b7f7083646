// The match HUD as the UI lays it out on a 16:9 screen and on a long phone: thumb-sized
// controls clear of the crosshair, counters legible, icons and words at 4.5:1 on their plates;
// and the minimap's and the low-health vignette's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/ui/ui.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/minimap.hpp"
#include "game/mission/mission_hud.hpp"

namespace fs = std::filesystem;

namespace {

// Loads the player and match UI prefabs into a bare world, lays them out at two screen sizes and
// measures sizes, overlaps and colours against fixed limits. The contrast helpers chain: Linear
// feeds Luminance, and WorstContrast blends with Over before it takes luminances. The layout test
// has to set the screen size, run a frame and lay out the UI before it reads a rectangle. The
// minimap and vignette tests need no scene: they call static rules with plain numbers.
const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

// Undoes the sRGB curve, which is a straight line near black and a power above it: 0.5 comes out
// as about 0.214.
double Linear(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// Relative luminance, from 0 for black to 1 for white. Alpha is not looked at, so a see-through
// colour must be blended with Over first.
double Luminance(const eng::Color& c) {
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}
// Ordinary alpha blending on the encoded values; the colour underneath counts as opaque.
// Half-clear black over white gives 0.5 grey.
eng::Color Over(const eng::Color& top, const eng::Color& under) {
  auto mix = [&](float a, float b) { return a * top.a + b * (1 - top.a); };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
}
// The worse of the two: the plate over a white scene and over a black one.
double WorstContrast(const eng::Color& ink, const eng::Color& plate) {
  double worst = std::numeric_limits<double>::infinity();
  for (eng::Color scene : {eng::Color(1, 1, 1), eng::Color(0, 0, 0)}) {
    // The ink is blended onto the plate as already seen over the scene, because both may be
    // see-through. The larger luminance goes on top of the ratio, so dark ink on a light plate
    // scores the same as the reverse.
    eng::Color back = Over(plate, scene);
    double a = Luminance(Over(ink, back)) + 0.05, b = Luminance(back) + 0.05;
    worst = std::min(worst, std::max(a, b) / std::min(a, b));
  }
  return worst;
}

TEST(HudContrast, MeasuresTheKnownPairs) {
  EXPECT_NEAR(WorstContrast(eng::Color(1, 1, 1), eng::Color(0, 0, 0)), 21, 0.01);
  // The old auto-fire switch: white words on full green.
  EXPECT_NEAR(WorstContrast(eng::Color(1, 1, 1), eng::Color(0, 1, 0)), 1.37, 0.01);
  // A half-clear black plate is only as good as a mid grey over a white scene.
  EXPECT_LT(WorstContrast(eng::Color(1, 1, 1), eng::Color(0, 0, 0, 0.5f)), 4);
}

// Strict comparisons: rectangles that just share an edge do not overlap.
bool Overlap(const eng::Rect& a, const eng::Rect& b) {
  return a.x < b.max().x && b.x < a.max().x && a.y < b.max().y && b.y < a.max().y;
}

// The store is declared before the world and so outlives it. The constructor makes it current
// before the modules and prefabs go in, so that preferences read during their set-up come from
// this store; the destructor clears the plain pointer that Prefs was given before the store dies.
struct Hud {
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  eng::World world;
  eng::GameObject* player = nullptr;
  eng::GameObject* match = nullptr;
  Hud() {
    eng::Prefs::SetCurrent(store.get());
    eng::EngineOptions options;
    eng::EngineContext ctx{world, options, {}, nullptr};
    app::InstallModules(ctx);
    eng::SceneLibrary library(world, kSource / "content");
    std::vector<std::string> errors;
    player = world.Instantiate(library.Prefab("Player", &errors));
    match = world.Instantiate(library.Prefab("MatchUI", &errors));
    // A constructor cannot use ASSERT, so a failed load goes on with null pointers and the tests
    // check them again.
    EXPECT_TRUE(player && match) << (errors.empty() ? "" : errors[0]);
  }
  ~Hud() { eng::Prefs::SetCurrent(nullptr); }
  eng::GameObject* Get(const std::string& path) const {
    // A path's first part chooses the prefab and is then cut off, as the search starts below the
    // root: "Player Rig/HUD/Zoom" becomes "HUD/Zoom" under the player. Any other first part means
    // the match UI. A missing object gives null.
    bool mine = path.rfind("Player Rig/", 0) == 0;
    eng::GameObject* root = mine ? player : match;
    std::string rest = path.substr(path.find('/') + 1);
    eng::Transform* t = root ? root->transform().Find(rest) : nullptr;
    return t ? t->gameObject() : nullptr;
  }
};

// A control, the picture or words it shows, and the plate they sit on.
struct Control {
  const char* path;
  const char* ink;  // relative to the control
};
const Control kControls[] = {
    {"Player Rig/HUD/Zoom", "Icon"},
    {"Player Rig/HUD/Reload", "Icon"},
    {"Player Rig/HUD/Jump", "Icon"},
    {"Player Rig/HUD/Crouch", "Icon"},
    {"Player Rig/HUD/Prone", "Icon"},
    {"Player Rig/HUD/ThrowGrenade", "Icon"},
    {"Player Rig/HUD/LeanLeft", "Icon"},
    {"Player Rig/HUD/LeanRight", "Icon"},
    {"Player Rig/HUD/MedKit", "Icon"},
    {"Player Rig/HUD/AutoFireBtn", "Icon"},
    {"Player Rig/HUD/TargetAssistBtn", "Icon"},
    {"MatchUI/FireButtons/FireRight", "Icon"},
    {"MatchUI/FireButtons/FireLeft", "Icon"},
    {"MatchUI/HUD/PauseButton", "Icon"},
    {"MatchUI/HUD/WeaponButton", "Icon"},
};

// Counters: their text, the plate behind it and the button it counts for, if any (the only
// control it may touch).
struct Counter {
  const char* text;
  const char* plate;
  const char* owner = "";
};
// Several counters share one plate. An owner is named where the plate may sit on its button, as
// the med kit's badge does; the rest must clear the whole of kControls.
const Counter kCounters[] = {
    {"Player Rig/HUD/Ammo", "Player Rig/HUD/AmmoPlate"},
    {"Player Rig/HUD/Grenades/Count", "Player Rig/HUD/Grenades", "Player Rig/HUD/ThrowGrenade"},
    {"Player Rig/HUD/MedKit/Count", "Player Rig/HUD/MedKit/Badge", "Player Rig/HUD/MedKit"},
    {"MatchUI/BottomPanelSingle/Mission", "MatchUI/BottomPanelSingle"},
    {"MatchUI/BottomPanelSingle/TimeText", "MatchUI/BottomPanelSingle"},
    {"MatchUI/BottomPanelSingle/EnemiesText", "MatchUI/BottomPanelSingle"},
    {"MatchUI/BottomPanelMultiplayer/TeamName", "MatchUI/BottomPanelMultiplayer"},
    {"MatchUI/BottomPanelMultiplayer/MyKills", "MatchUI/BottomPanelMultiplayer"},
    {"MatchUI/BottomPanelMultiplayer/PlayerKills", "MatchUI/BottomPanelMultiplayer"},
    {"MatchUI/BottomPanelMultiplayer/OponentKills", "MatchUI/BottomPanelMultiplayer"},
    {"MatchUI/BottomPanelMultiplayer/EnemyName", "MatchUI/BottomPanelMultiplayer"},
};

// The crosshair's zone: this far either side of the screen's centre, in canvas units.
constexpr float kZoneHalfWidth = 180, kZoneHalfHeight = 150;

TEST(MatchHud, ControlsAreThumbSizedReachableLegibleAndClearOfTheCrosshair) {
  Hud hud;
  ASSERT_TRUE(hud.player && hud.match);
  auto* ui = hud.world.GetSystem<eng::ui::UISystem>();
  ASSERT_NE(ui, nullptr);
  for (eng::vec2 screen : {eng::vec2(1280, 720), eng::vec2(2400, 1080)}) {
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    // The order matters: the new size has to be in before the frame and the layout, and the scale
    // and rectangles below are read from their result.
    eng::Input::system()->SetScreenSize(int(screen.x), int(screen.y));
    hud.world.Frame(1.0f / 60);
    ui->Layout();
    const float scale = hud.match->GetComponent<eng::ui::Canvas>()->scaleFactor();
    const eng::vec2 c = screen * 0.5f;
    // At a scale of 1 on 1280x720 the zone would span x 460 to 820 and y 210 to 510.
    const eng::Rect zone(c.x - kZoneHalfWidth * scale, c.y - kZoneHalfHeight * scale,
                         2 * kZoneHalfWidth * scale, 2 * kZoneHalfHeight * scale);

    std::vector<std::pair<std::string, eng::Rect>> placed;
    for (const Control& k : kControls) {
      SCOPED_TRACE(k.path);
      eng::GameObject* go = hud.Get(k.path);
      ASSERT_NE(go, nullptr);
      ASSERT_TRUE(go->activeInHierarchy());
      auto* rt = go->GetComponent<eng::RectTransform>();
      eng::Rect r = rt->screenRect();
      // Dividing by the scale brings pixels back to canvas units, so one limit serves both
      // screens; the 1e-3 absorbs float rounding.
      EXPECT_GE(r.width / scale, 144 - 1e-3);
      EXPECT_GE(r.height / scale, 144 - 1e-3);
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.max().x <= screen.x && r.max().y <= screen.y);
      EXPECT_FALSE(Overlap(r, zone)) << "over the crosshair";
      auto* control = go->GetComponent<eng::ui::Selectable>();
      ASSERT_NE(control, nullptr);
      // Whether a switch is on or greyed out is the match's business, not the layout's.
      const bool interactable = control->interactable;
      control->interactable = true;
      EXPECT_TRUE(ui->Reachable(control)) << "a tap at its centre goes elsewhere";
      // Put back because the same Hud goes on to the second screen size.
      control->interactable = interactable;
      for (const auto& [other, o] : placed) EXPECT_FALSE(Overlap(r, o)) << other;
      placed.emplace_back(k.path, r);

      auto* plate = go->GetComponent<eng::ui::Image>();
      eng::GameObject* inkObj = hud.Get(std::string(k.path) + "/" + k.ink);
      ASSERT_TRUE(plate && inkObj && inkObj->activeInHierarchy());
      auto* ink = inkObj->GetComponent<eng::ui::Graphic>();
      EXPECT_GE(WorstContrast(ink->color, plate->color), 4.5);
      EXPECT_LT(plate->color.a, 1) << "buttons let the scene show through";
      // No words left on a button: its label, if any, is hidden.
      if (eng::GameObject* label = hud.Get(std::string(k.path) + "/Label")) {
        EXPECT_FALSE(label->activeInHierarchy());
      }
    }

    for (const Counter& k : kCounters) {
      SCOPED_TRACE(k.text);
      eng::GameObject* go = hud.Get(k.text);
      eng::GameObject* plateObj = hud.Get(k.plate);
      ASSERT_TRUE(go && plateObj);
      auto* text = go->GetComponent<eng::ui::Text>();
      auto* plate = plateObj->GetComponent<eng::ui::Image>();
      ASSERT_TRUE(text && plate);
      // The size in real pixels, after scaling. The floor of 28 is checked on the 720-line screen
      // alone.
      const float px = text->fontSize * go->GetComponent<eng::RectTransform>()->pixelsPerUnit().y;
      if (screen.y == 720) {
        EXPECT_GE(px, 28 - 1e-3);
      }
      EXPECT_GE(WorstContrast(text->color, plate->color), 4.5);
      // Counters live on the screen's edges, never on the crosshair or another control.
      const eng::Rect pr = plateObj->GetComponent<eng::RectTransform>()->screenRect();
      EXPECT_FALSE(Overlap(pr, zone));
      for (const auto& [other, o] : placed)
        if (other != k.owner) {
          EXPECT_FALSE(Overlap(pr, o)) << other;
        }
    }
    EXPECT_FALSE(Overlap(
        hud.Get("MatchUI/MiniMapCanvas/Minimap")->GetComponent<eng::RectTransform>()->screenRect(),
        zone));
  }
}

// A bare UIController on an object of its own is enough to hide the bar. Each case builds a new
// Hud, as the object would otherwise still be there for the next one.
TEST(MatchHud, ALevelWithItsOwnClockHidesTheMissionBar) {
  for (bool ownClock : {false, true}) {
    SCOPED_TRACE(ownClock ? "with its own clock" : "the match's clock");
    Hud hud;
    ASSERT_TRUE(hud.match);
    if (ownClock) hud.world.CreateObject("Training UI")->AddComponent<game::UIController>();
    hud.world.Frame(1.0f / 60);
    EXPECT_EQ(hud.Get("MatchUI/BottomPanelSingle")->activeInHierarchy(), !ownClock);
  }
}

// ---- the minimap's rules ----

TEST(Minimap, AnEnemyShowsOnlyWhileHeShootsOrIsSeen) {
  // A time of -1e9 lies so far back that it cannot count as recent. One recent time is enough: a
  // shot 30 s ago does not hide an enemy seen now. The 0.05 s margins keep the cases off the exact
  // limit.
  const float now = 50;
  const float linger = game::Minimap::kLinger;
  struct Case {
    const char* what;
    float lastShot, lastSeen;
    bool shown;
  } cases[] = {
      {"never noticed", -1e9f, -1e9f, false},
      {"firing now", now, -1e9f, true},
      {"seen now", -1e9f, now, true},
      {"a burst just over", now - linger + 0.05f, -1e9f, true},
      {"out of sight a moment", -1e9f, now - linger + 0.05f, true},
      {"quiet and hidden for a while", now - linger - 0.05f, now - 3 * linger, false},
      {"long ago, seen again", now - 30, now, true},
  };
  for (const Case& c : cases) {
    game::Sighting s;
    s.lastShot = c.lastShot;
    s.lastSeen = c.lastSeen;
    EXPECT_EQ(game::Minimap::EnemyShown(s, now), c.shown) << c.what;
  }
}

TEST(Minimap, SightIsTheViewConeWithinRange) {
  const eng::vec3 eye(0, 1.6f, 0), north(0, 0, 1);
  const float half = game::Minimap::kSightHalfAngle, range = game::Minimap::kSightRange;
  auto at = [&](float degrees, float distance) {
    // Degrees turn from +z towards +x at eye height, so at(90, d) lies d units along +x from the
    // eye.
    float a = glm::radians(degrees);
    return eye + distance * eng::vec3(std::sin(a), 0, std::cos(a));
  };
  struct Case {
    const char* what;
    eng::vec3 target;
    bool seen;
  } cases[] = {
      {"ahead", at(0, 20), true},
      {"just inside the cone", at(half - 2, 20), true},
      {"just outside it", at(half + 2, 20), false},
      {"behind", at(180, 5), false},
      {"ahead beyond range", at(0, range + 1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(game::Minimap::InViewCone(eye, north, half, range, c.target), c.seen) << c.what;
}

TEST(Minimap, TheArrowTurnsClockwiseFromNorth) {
  EXPECT_NEAR(game::Minimap::Heading({0, 0, 1}), 0, 1e-4);
  EXPECT_NEAR(game::Minimap::Heading({1, -0.3f, 0}), 90, 1e-4);
  EXPECT_NEAR(game::Minimap::Heading({-1, 0, 0}), -90, 1e-4);
  // Due south may come out as +180 or -180, hence the absolute value.
  EXPECT_NEAR(std::abs(game::Minimap::Heading({0, 0, -1})), 180, 1e-4);
}

TEST(Minimap, PaintsWallsLightOutlinedOnTheFloorAndNothingWhereNothingIs) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 5 x 3, row 0 north: a wall two cells long, a hole in the corner, a ramp cell.
  const std::vector<float> h = {
      0, 0, 0, 0, nan,  //
      0, 3, 3, 0, 0,    //
      0, 0, 0, 0, 0.5f,
  };
  // Heights run row by row and NaN marks a cell without ground; the result has four bytes a cell,
  // so cell (1, 1) starts at (5 + 1) * 4 = 24.
  std::vector<uint8_t> px = game::Minimap::Paint(h, 5, 3);
  ASSERT_EQ(px.size(), 5u * 3 * 4);
  auto pixel = [&](int x, int y) { return &px[size_t(y * 5 + x) * 4]; };
  EXPECT_EQ(pixel(4, 0)[3], 0) << "nothing there: clear";
  const uint8_t* wall = pixel(1, 1);
  const uint8_t* edge = pixel(0, 1);
  // This cell meets the wall only at a corner, so it has to keep a lighter shade than the outlined
  // cell at the wall's side.
  const uint8_t* floor = pixel(0, 0);
  const uint8_t* ramp = pixel(4, 2);
  EXPECT_GT(wall[0], 180);
  EXPECT_EQ(wall[3], 255);
  EXPECT_LT(edge[0], floor[0]) << "the floor beside a wall outlines it";
  EXPECT_GT(ramp[0], floor[0]) << "higher ground reads lighter";
  EXPECT_GT(floor[3], 200);
}

// ---- the low-health vignette ----

TEST(LowHealthVignette, ShowsBelowThirtyPercentDeeperTheLower) {
  const float max = 200;
  // The last argument is held at 0.3 so that two healths are compared under the same conditions.
  // The threshold is 0.3 * 200 = 60: a health of 60 shows nothing, 59 does.
  auto alpha = [&](float hp) { return game::LowHealthVignette::Alpha(hp, max, 0.3f); };
  EXPECT_EQ(alpha(200), 0);
  EXPECT_EQ(alpha(0.3f * max), 0) << "at the threshold: not yet";
  EXPECT_GT(alpha(0.3f * max - 1), 0);
  EXPECT_GT(alpha(10), alpha(50));
  EXPECT_EQ(alpha(0.5f), 0) << "dead: the death screen shows, not the vignette";
  // Whatever the last argument is in this span, a health of 20 out of 200 must stay deeper than
  // 0.3 and not pass 1.
  for (float t = 0; t < 2; t += 0.05f) {
    float a = game::LowHealthVignette::Alpha(20, max, t);
    EXPECT_TRUE(a > 0.3f && a <= 1) << t;
  }
}

}  // namespace
