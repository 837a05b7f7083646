#include "engine/ui/raw_image.hpp"

#include <cmath>

namespace eng::ui {

std::array<vec2, 4> RawImage::Corners(const Rect& r) const {
  vec2 c = r.center();
  vec2 h = r.size() * 0.5f;
  // y runs down the screen, so a positive angle turns clockwise as seen.
  float a = glm::radians(rotation);
  float cs = std::cos(a), sn = std::sin(a);
  auto turn = [&](vec2 p) { return c + vec2(p.x * cs - p.y * sn, p.x * sn + p.y * cs); };
  return {turn({-h.x, -h.y}), turn({h.x, -h.y}), turn({h.x, h.y}), turn({-h.x, h.y})};
}

}  // namespace eng::ui
