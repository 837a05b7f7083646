// A picture made at run time (pixels the game computed, not a file), drawn like an Image:
// `uvRect` picks the part shown (0,0 its top left, 1,1 its bottom right; beyond repeats) and
// `rotation` turns the quad about the rectangle's centre, degrees clockwise on screen.
#pragma once

#include <array>

#include "engine/render/texture.hpp"
#include "engine/ui/graphic.hpp"

namespace eng::ui {

class RawImage : public Graphic {
  SL_COMPONENT(RawImage)
 public:
  RawImage() { raycastTarget = false; }
  render::TexturePtr texture;  // none: a plain colour rectangle
  Rect uvRect{0, 0, 1, 1};
  float rotation = 0;

  // The quad's corners on screen for `r`: top left, top right, bottom right, bottom left.
  std::array<vec2, 4> Corners(const Rect& r) const;

  static void Reflect(Reflector<RawImage>& r) {
    r.Base<Graphic>().Field("rotation", &RawImage::rotation);
  }
};

}  // namespace eng::ui

namespace eng {
using ui::RawImage;
}
