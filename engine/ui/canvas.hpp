// A screen-space canvas: the root of a UI. Its units are those of the reference resolution:
// the canvas scales with the screen, matching its width (match 0), its height (match 1) or a
// blend of the two (log-average), and lays its children out from there. Canvases draw in
// sortingOrder, later ones on top; within a canvas, later siblings draw over earlier ones.
#pragma once

#include "engine/core/component.hpp"

namespace eng::ui {

class Canvas : public Behaviour {
  SL_COMPONENT(Canvas)
 public:
  vec2 referenceResolution{1920, 1080};
  float match = 0.5f;
  int sortingOrder = 0;

  // Screen pixels per canvas unit for a screen of that size.
  float ScaleFor(int screenWidth, int screenHeight) const;
  float scaleFactor() const { return scale_; }
  vec2 size() const { return size_; }  // canvas units, from the last layout

  static void Reflect(Reflector<Canvas>& r) {
    r.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("match", &Canvas::match)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Order(-100);
  }

  void SetLayout(float scale, vec2 size) {
    scale_ = scale;
    size_ = size;
  }

 private:
  float scale_ = 1;
  vec2 size_{1920, 1080};
};

}  // namespace eng::ui

namespace eng {
using ui::Canvas;
}
