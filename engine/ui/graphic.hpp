// What a UI draws: pictures (Image) and text (Text). Both tint with `color` (alpha included)
// and, when raycastTarget is set, take pointers for the control they belong to (the first
// one on the object or above it); a hit graphic with no control above it blocks pointers
// from what lies beneath.
#pragma once

#include "engine/core/component.hpp"
#include "engine/ui/rect.hpp"
#include "engine/ui/rect_transform.hpp"

namespace eng::ui {

class Graphic : public Behaviour {
  SL_COMPONENT(Graphic)
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  // The rectangle it fills on screen (its own RectTransform or the nearest above).
  Rect screenRect() const;
  RectTransform* rectTransform() const;
  // The colour drawn: `color` times the tint of a control showing its state on it.
  Color drawColor() const;
  Color stateTint = Color::white();  // set by buttons and other controls each frame

  static void Reflect(Reflector<Graphic>& r) {
    r.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
  }
};

enum class FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };

// A picture from the content folder ("ui/pictures/button.png"; ".png" may be left out), or
// a plain colour rectangle when `sprite` is empty. A missing picture shows a placeholder.
//
// Fill: the share fillAmount (0..1) of the picture is shown, from fillOrigin: Horizontal
// 0 left / 1 right; Vertical 0 bottom / 1 top; Radial360 a sweep around the centre starting
// at 0 bottom / 1 right / 2 top / 3 left, clockwise unless fillClockwise is false.
class Image : public Graphic {
  SL_COMPONENT(Image)
 public:
  std::string sprite;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  std::string spriteName() const;  // the picture's file name without folder or extension
  void SetFill(float amount) { fillAmount = amount; }
  // The rectangle the picture covers inside `r` (smaller when preserving its aspect).
  Rect PictureRect(const Rect& r) const;

  static void Reflect(Reflector<Image>& r) {
    r.Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect)
        .Method("SetFill", &Image::SetFill);
  }
};

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8
};

// Text in the UI font (DejaVu Sans), fontSize in canvas units, wrapped at the rectangle's
// width unless wrap is off.
class Text : public Graphic {
  SL_COMPONENT(Text)
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 32;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;

  // For bindings in scene data: a control's event shows its value here.
  void SetText(std::string t) { text = std::move(t); }
  void SetNumber(float v);  // two decimals

  static void Reflect(Reflector<Text>& r) {
    r.Base<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Method("SetText", &Text::SetText)
        .Method("SetNumber", &Text::SetNumber);
  }
};

// The triangles of a filled picture over `r`, as (screen position, picture uv) corners, three
// per triangle; uv (0,0) is the picture's top left.
struct FillVertex {
  vec2 position;
  vec2 uv;
};
std::vector<FillVertex> FillTriangles(const Rect& r, FillMethod method, int origin, bool clockwise,
                                      float amount);

}  // namespace eng::ui

namespace eng {
using ui::FillMethod;
using ui::Graphic;
using ui::Image;
using ui::Text;
using ui::TextAnchor;
}  // namespace eng
