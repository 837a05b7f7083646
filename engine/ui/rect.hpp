// Screen-space rectangles: pixels (or canvas units), origin at the top left, y downwards.
#pragma once

#include <algorithm>

#include "engine/core/math.hpp"

namespace eng {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  // Takes two opposite corners in either order: (5, 8) and (2, 3) give x 2, y 3, width 3, height
  // 5.
  static Rect MinMax(vec2 a, vec2 b) {
    vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    return Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
  }
  vec2 min() const { return {x, y}; }
  vec2 max() const { return {x + width, y + height}; }
  vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  vec2 size() const { return {width, height}; }
  bool Contains(vec2 p) const {
    // The right and bottom edges are outside, so a point on the border of two adjoining rectangles
    // belongs to one of them. A zero width or height contains nothing.
    return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace eng
