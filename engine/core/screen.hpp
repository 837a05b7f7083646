// The screen's size in pixels and its density, as game code, the renderer and the UI read
// them. The numbers come from whichever service of the current world is a ScreenSource
// (the input service, which the window keeps up to date); without one they read 1280 x 720
// at 96 dpi, the default window.
#pragma once

#include "engine/core/world.hpp"

namespace eng {

class ScreenSource {
 public:
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  virtual float screenDpi() const = 0;

 protected:
  ~ScreenSource() = default;
};

struct Screen {
  static int width() {
    const ScreenSource* s = source();
    return s ? s->screenWidth() : 1280;
  }
  static int height() {
    const ScreenSource* s = source();
    return s ? s->screenHeight() : 720;
  }
  static float dpi() {
    const ScreenSource* s = source();
    return s ? s->screenDpi() : 96.0f;
  }

 private:
  static const ScreenSource* source() {
    World* w = World::current();
    return w ? w->GetSystem<ScreenSource>() : nullptr;
  }
};

}  // namespace eng
