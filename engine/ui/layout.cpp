/*
 * Turns layout results into the numbers that painting needs: pixel rectangles, a canvas scale,
 * fitted picture rectangles and the triangles of a partly filled picture. The layout pass stores
 * origin, scale and size through SetLayout, and the conversions between screen and local units
 * read them back, so they are as current as that pass. A graphic takes its rectangle from the
 * nearest RectTransform, and the result of PictureRect is what FillTriangles cuts up.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/math.hpp"
#include "engine/core/screen.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"

namespace eng::ui {

// ---- rectangles --------------------------------------------------------------------------

void RectTransform::SetLayout(vec2 origin, vec2 scale, vec2 size) {
  origin_ = origin;
  scale_ = scale;
  size_ = size;
  // A negative scale puts the far corner left of or above the origin, and MinMax reorders the two.
  // Origin 100, scale -2 and size 30 give 40 to 100.
  screenRect_ = Rect::MinMax(origin, origin + scale * size);
}

vec2 RectTransform::ScreenToLocal(vec2 screen) const {
  // A scale near zero would make the division infinite or undefined, so a tiny positive one stands
  // in. Larger negative scales keep their sign for mirrored rectangles.
  vec2 k(std::fabs(scale_.x) > 1e-12f ? scale_.x : 1e-12f,
         std::fabs(scale_.y) > 1e-12f ? scale_.y : 1e-12f);
  return (screen - origin_) / k;
}

vec2 RectTransform::LocalToScreen(vec2 local) const {
  return origin_ + local * scale_;
}

float Canvas::ScaleFor(int screenWidth, int screenHeight) const {
  vec2 ref = glm::max(referenceResolution, vec2(1, 1));
  // Blending logarithms makes doubling and halving cancel out. A 2000x500 screen against a
  // 1000x1000 reference has logs 1 and -1, so a match of 0.5 gives scale 1, where a plain average
  // would give 1.25.
  float lw = std::log2(std::max(1, screenWidth) / ref.x);
  float lh = std::log2(std::max(1, screenHeight) / ref.y);
  float m = std::clamp(match, 0.0f, 1.0f);
  return std::exp2(lw + (lh - lw) * m);
}

// ---- graphics ----------------------------------------------------------------------------

RectTransform* Graphic::rectTransform() const {
  return GetComponentInParent<RectTransform>();
}

Rect Graphic::screenRect() const {
  if (RectTransform* rt = rectTransform()) return rt->screenRect();
  return Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

Color Graphic::drawColor() const {
  return Color(color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b,
               color.a * stateTint.a);
}

std::string Image::spriteName() const {
  return sprite.empty() ? std::string() : std::filesystem::path(sprite).stem().string();
}

Rect Image::PictureRect(const Rect& r) const {
  if (!preserveAspect || sprite.empty()) return r;
  render::TexturePtr t = render::FindTexture(sprite);
  int w = t ? t->width : 0, h = t ? t->height : 0;
  if (w <= 0 || h <= 0 || r.width <= 0 || r.height <= 0) return r;
  float aspect = static_cast<float>(w) / h;
  // The wider side gets equal margins. A 200x100 picture in a 300x100 rectangle becomes 200 wide
  // and moves 50 to the right.
  if (r.width / r.height > aspect) {
    float nw = r.height * aspect;
    return Rect(r.x + (r.width - nw) * 0.5f, r.y, nw, r.height);
  }
  float nh = r.width / aspect;
  return Rect(r.x, r.y + (r.height - nh) * 0.5f, r.width, nh);
}

void Text::SetNumber(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  text = buf;
}

// ---- fill --------------------------------------------------------------------------------

std::vector<FillVertex> FillTriangles(const Rect& r, FillMethod method, int origin, bool clockwise,
                                      float amount) {
  std::vector<FillVertex> out;
  // Clamp lets NaN through, so a non-finite amount is turned into an empty fill first.
  float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
  auto quad = [&](vec2 p0, vec2 p1, vec2 uv0, vec2 uv1) {
    FillVertex v[4] = {
        {p0, uv0}, {{p1.x, p0.y}, {uv1.x, uv0.y}}, {p1, uv1}, {{p0.x, p1.y}, {uv0.x, uv1.y}}};
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(v[i]);
  };
  // Tested before the empty case, so FillMethod::None draws the whole picture even at amount 0.
  if (method == FillMethod::None || a >= 1.0f) {
    quad(r.min(), r.max(), {0, 0}, {1, 1});
    return out;
  }
  if (a <= 0) return out;
  switch (method) {
    case FillMethod::Horizontal:
      // Texture coordinates are cut by the same fraction as the rectangle, which uncovers the
      // picture instead of squeezing it. Amount 0.25 from the right shows u from 0.75 to 1.
      if (origin == 1)
        quad({r.x + r.width * (1 - a), r.y}, r.max(), {1 - a, 0}, {1, 1});
      else
        quad(r.min(), {r.x + r.width * a, r.y + r.height}, {0, 0}, {a, 1});
      return out;
    case FillMethod::Vertical:
      if (origin == 1)  // from the top
        quad(r.min(), {r.x + r.width, r.y + r.height * a}, {0, 0}, {1, a});
      else
        quad({r.x, r.y + r.height * (1 - a)}, r.max(), {0, 1 - a}, {1, 1});
      return out;
    default:
      break;
  }
  // Radial: a sweep in the rectangle's normalised square [-1, 1]^2 (y down), clockwise on
  // screen from the origin side.
  const vec2 starts[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  // Origins 0 to 3 start at the middle of the bottom, right, top and left edges.
  vec2 s = starts[std::clamp(origin, 0, 3)];
  float sense = clockwise ? 1.0f : -1.0f;
  auto rotate = [&](vec2 d, float t) {
    float c = std::cos(t * sense), sn = std::sin(t * sense);
    return vec2(d.x * c - d.y * sn, d.x * sn + d.y * c);
  };
  // Pushes a direction out to the square's border by making its larger component 1: (0.6, 0.8)
  // becomes (0.75, 1).
  auto toEdge = [](vec2 d) { return d / std::max(std::fabs(d.x), std::fabs(d.y)); };
  auto angleOf = [&](vec2 d) {
    float cr = (s.x * d.y - s.y * d.x) * sense, dt = s.x * d.x + s.y * d.y;
    float t = eng::math::Atan2(cr, dt);
    return t < 0 ? t + 6.28318530718f : t;
  };
  float sweep = 6.28318530718f * a;
  std::vector<std::pair<float, vec2>> pts = {{0.0f, toEdge(s)}};
  // Corners passed by the sweep become fan points, or the outline would cut straight across them.
  // Clockwise from the top at amount 0.25, the points are top middle, top right corner and right
  // middle, giving two triangles.
  for (vec2 c : {vec2(1, 1), vec2(-1, 1), vec2(-1, -1), vec2(1, -1)}) {
    float t = angleOf(c);
    if (t > 1e-6f && t < sweep) pts.emplace_back(t, c);
  }
  // The corners are listed in a fixed order, but the fan needs them by angle from the start.
  std::sort(pts.begin(), pts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  pts.emplace_back(sweep, toEdge(rotate(s, sweep)));
  vec2 half = r.size() * 0.5f, centre = r.center();
  auto vertex = [&](vec2 q) { return FillVertex{centre + q * half, (q + vec2(1)) * 0.5f}; };
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    out.push_back(vertex({0, 0}));
    out.push_back(vertex(pts[i].second));
    out.push_back(vertex(pts[i + 1].second));
  }
  return out;
}

}  // namespace eng::ui
