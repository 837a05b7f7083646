// UI layout. Every UI object has a RectTransform: its rectangle inside its parent's, given by
// anchors (fractions of the parent's rectangle, 0,0 top left to 1,1 bottom right), a pivot
// (fraction of its own rectangle), the pivot's offset from the anchors (anchoredPosition, in
// canvas units, +y down) and the size beyond the anchors' span (sizeDelta). The object's
// local scale scales it about its pivot, children included. An object without one fills its
// parent.
#pragma once

#include "engine/core/component.hpp"
#include "engine/ui/rect.hpp"

namespace eng::ui {

class RectTransform : public Behaviour {
  SL_COMPONENT(RectTransform)
 public:
  vec2 anchorMin{0.5f, 0.5f};
  vec2 anchorMax{0.5f, 0.5f};
  vec2 pivot{0.5f, 0.5f};
  vec2 anchoredPosition{0, 0};
  vec2 sizeDelta{100, 100};

  // From the last layout pass (each frame before input and before drawing).
  Rect screenRect() const { return screenRect_; }  // pixels
  vec2 size() const { return size_; }              // canvas units
  vec2 pixelsPerUnit() const { return scale_; }
  // Screen pixels <-> this rectangle's own units (0,0 at its top left corner).
  vec2 ScreenToLocal(vec2 screen) const;
  vec2 LocalToScreen(vec2 local) const;

  void SetAnchors(vec2 min, vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Anchors, offsets and size that make it fill its parent.
  void Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
  }

  static void Reflect(Reflector<RectTransform>& r) {
    r.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Order(-100);
  }

  // Written by the layout pass.
  void SetLayout(vec2 origin, vec2 scale, vec2 size);

 private:
  Rect screenRect_;
  vec2 origin_{0, 0};  // screen position of the local (0,0) corner
  vec2 scale_{1, 1};
  vec2 size_{0, 0};
};

}  // namespace eng::ui

namespace eng {
using ui::RectTransform;
}
