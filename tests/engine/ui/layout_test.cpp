/*
 * Checks the geometry of the UI by comparing computed rectangles and triangles with values worked
 * out by hand. Canvas scale comes first, then the placement of rectangles by anchors, pivot,
 * offset and scale, which needs a Layout call before screenRect is read. The rest needs no canvas:
 * fitting a picture inside a rectangle, and the triangles that draw a partly filled image, judged
 * by total area and by sample points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/texture.hpp"
#include "tests/engine/ui/ui_fixture.hpp"

namespace eng::ui {
namespace {

using testing::UiFixture;

TEST(CanvasScale, MatchesWidthHeightOrABlend) {
  struct Case {
    int w, h;
    float match, scale;
  };
  // The reference screen is 1920 x 1080. A match of 0 uses the width ratio, 1 the height ratio,
  // and values between blend them geometrically: 2560 x 1080 at 0.5 gives the square root of 4/3 x
  // 1, about 1.1547, where a plain average would give 1.1667.
  const Case cases[] = {
      {1920, 1080, 0.0f, 1.0f},      {1280, 720, 0.0f, 2.0f / 3},
      {1280, 720, 1.0f, 2.0f / 3},   {2560, 1080, 0.0f, 4.0f / 3},
      {2560, 1080, 1.0f, 1.0f},      {2560, 1080, 0.5f, 1.1547005f},
      {960, 1080, 0.5f, 0.7071068f}, {1, 1, 0.5f, 1.0f / std::sqrt(1920.0f * 1080.0f)},
  };
  for (const auto& c : cases) {
    Canvas canvas;
    canvas.match = c.match;
    EXPECT_NEAR(canvas.ScaleFor(c.w, c.h), c.scale, 1e-5)
        << c.w << "x" << c.h << " match " << c.match;
  }
}

TEST(Layout, AnchorsPivotOffsetsAndScale) {
  struct Case {
    const char* label;
    vec2 anchorMin, anchorMax, pivot, position, size, scale;
    Rect expected;  // screen pixels on a 1280x720 screen (canvas scale 2/3)
  };
  // Lengths are multiplied by 2/3 and y grows downwards. Centred: 300 x 150 becomes 200 x 100
  // around (640, 360), so it starts at (540, 310). Between spread anchors the size is added to the
  // span, so -60 takes 40 pixels off 1280 and leaves 1240.
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {300, 150},
       {1, 1},
       {540, 310, 200, 100}},
      {"bottom right corner",
       {1, 1},
       {1, 1},
       {1, 1},
       {-30, -30},
       {150, 60},
       {1, 1},
       {1160, 660, 100, 40}},
      {"stretched with margins",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-60, -60},
       {1, 1},
       {20, 20, 1240, 680}},
      {"top strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 15}, {0, 90}, {1, 1}, {0, 10, 1280, 60}},
      {"scaled about its pivot",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {300, 150},
       {2, 0.5f},
       {440, 335, 400, 50}},
  };
  for (const auto& c : cases) {
    UiFixture f;
    f.in->SetScreenSize(1280, 720);
    f.canvas->GetComponent<Canvas>()->match = 0;
    GameObject* go = f.world.CreateObject("e", &f.canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.position;
    rt->sizeDelta = c.size;
    go->transform().setLocalScale(vec3(c.scale, 1));
    // Runs after all the fields are set, since screenRect holds the result of the last layout.
    f.ui->Layout();
    Rect r = rt->screenRect();
    EXPECT_NEAR(r.x, c.expected.x, 1e-3) << c.label;
    EXPECT_NEAR(r.y, c.expected.y, 1e-3) << c.label;
    EXPECT_NEAR(r.width, c.expected.width, 1e-3) << c.label;
    EXPECT_NEAR(r.height, c.expected.height, 1e-3) << c.label;
  }
}

TEST(Layout, ChildrenFollowParentsAndObjectsWithoutRectFill) {
  UiFixture f;
  GameObject* panel = f.Box("Panel", {100, 200}, {400, 300});
  panel->transform().setLocalScale(vec3(0.5f, 0.5f, 1));  // about its top left pivot
  GameObject* group = f.world.CreateObject("Group", &panel->transform());  // no rectangle
  GameObject* child = f.Box("Child", {40, 20}, {100, 50}, group);
  auto* img = group->AddComponent<Image>();
  f.ui->Layout();
  // The panel's half scale applies to offset and size: 100 + 40 x 0.5 = 120, 200 + 20 x 0.5 = 210,
  // and 100 x 50 shrinks to 50 x 25. The group passes the panel's rectangle through unchanged.
  EXPECT_EQ(child->GetComponent<RectTransform>()->screenRect(), Rect(120, 210, 50, 25));
  EXPECT_EQ(img->screenRect(), Rect(100, 200, 200, 150));
}

TEST(Image, PreserveAspectFitsThePictureInside) {
  // This root is shared by the whole process, so the last line of the test sets it back to
  // "content" for the tests that follow.
  render::SetTextureContentRoot(STRIKELINE_SOURCE_DIR_PATH "/content");
  Image img;
  img.sprite = "ui/pictures/circle.png";  // 128 x 128
  EXPECT_EQ(img.spriteName(), "circle");
  EXPECT_EQ(img.PictureRect(Rect(0, 0, 200, 100)), Rect(0, 0, 200, 100));
  img.preserveAspect = true;
  // A square picture in 200 x 100 is limited by the height: 100 x 100, with the spare 100 pixels
  // split evenly left and right.
  EXPECT_EQ(img.PictureRect(Rect(0, 0, 200, 100)), Rect(50, 0, 100, 100));
  EXPECT_EQ(img.PictureRect(Rect(10, 10, 50, 150)), Rect(10, 60, 50, 50));
  render::SetTextureContentRoot("content");
}

// Area of the filled triangles.
float Area(const std::vector<FillVertex>& t) {
  float a = 0;
  // Written as i + 2 < size because size() - 2 would wrap around on an empty list.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    vec2 p = t[i].position, q = t[i + 1].position, r = t[i + 2].position;
    // Half the cross product of two edges. The absolute value makes the winding irrelevant;
    // overlapping triangles would count twice and show as too much area.
    a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
  }
  return a;
}

TEST(Fill, AmountsCoverTheirShareFromTheOrigin) {
  const Rect r(100, 50, 200, 80);
  const float full = 200 * 80;
  // Radial sweeps are checked at eighths, where equal angles cover equal areas of a rectangle.
  for (FillMethod m : {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360}) {
    // Straight fills start from one of two ends, the radial one from any of four sides.
    for (int origin = 0; origin < (m == FillMethod::Radial360 ? 4 : 2); ++origin) {
      for (bool cw : {true, false}) {
        for (float a : {0.0f, 0.125f, 0.25f, 0.5f, 0.625f, 1.0f}) {
          auto tris = FillTriangles(r, m, origin, cw, a);
          // The full area is 16000, so an amount of 0.125 must cover 2000 whatever the origin or
          // direction.
          EXPECT_NEAR(Area(tris), full * a, 0.5f)
              << "method " << int(m) << " origin " << origin << " cw " << cw << " amount " << a;
          for (const auto& v : tris) {
            EXPECT_TRUE(v.position.x >= r.x - 1e-3f && v.position.x <= r.x + r.width + 1e-3f);
            EXPECT_NEAR(v.uv.x, (v.position.x - r.x) / r.width,
                        1e-4);  // the picture is not squeezed
            EXPECT_NEAR(v.uv.y, (v.position.y - r.y) / r.height, 1e-4);
          }
        }
      }
    }
  }
  // Amounts outside 0 to 1 are clamped: 7 fills everything and -1 gives no triangles. NaN also
  // gives none.
  EXPECT_NEAR(Area(FillTriangles(r, FillMethod::Horizontal, 0, true, 7.0f)), full, 0.5f);
  EXPECT_TRUE(FillTriangles(r, FillMethod::Radial360, 0, true, -1.0f).empty());
  EXPECT_TRUE(FillTriangles(r, FillMethod::Vertical, 0, true, std::nanf("")).empty());
}

TEST(Fill, SweepsStartAtTheirOrigin) {
  const Rect r(0, 0, 100, 100);
  // Tells whether a point lies in one of the triangles, which area alone cannot show.
  auto covered = [](const std::vector<FillVertex>& t, vec2 p) {
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      vec2 a = t[i].position, b = t[i + 1].position, c = t[i + 2].position;
      auto side = [](vec2 u, vec2 v, vec2 w) {
        return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x);
      };
      float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
      // The point is inside when it is on the same side of all three edges. Both signs are
      // accepted because the winding may go either way, and a point on an edge counts as inside.
      if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
    }
    return false;
  };
  // A quarter from the bottom, clockwise on screen, covers the bottom left quadrant.
  auto q = FillTriangles(r, FillMethod::Radial360, 0, true, 0.25f);
  EXPECT_TRUE(covered(q, {20, 80}));
  EXPECT_FALSE(covered(q, {80, 80}));
  EXPECT_FALSE(covered(q, {20, 20}));
  // The same quarter swept the other way covers the bottom right instead.
  auto ccw = FillTriangles(r, FillMethod::Radial360, 0, false, 0.25f);
  EXPECT_TRUE(covered(ccw, {80, 80}));
  // 0.3 from the left covers x 0 to 30, so x 10 is in and 50 is out.
  auto left = FillTriangles(r, FillMethod::Horizontal, 0, true, 0.3f);
  EXPECT_TRUE(covered(left, {10, 50}));
  EXPECT_FALSE(covered(left, {50, 50}));
  // Origin 0 of a vertical fill is the bottom, so 0.3 covers y 70 to 100.
  auto bottom = FillTriangles(r, FillMethod::Vertical, 0, true, 0.3f);
  EXPECT_TRUE(covered(bottom, {50, 90}));
  EXPECT_FALSE(covered(bottom, {50, 50}));
}

}  // namespace
}  // namespace eng::ui
