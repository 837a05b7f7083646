// Lays the shown children of a UI rectangle out one under another in sibling order, so
// kill-feed entries added at the end read top to bottom instead of piling up.
#pragma once

#include "engine/core/component.hpp"

namespace game {

class StackLayout : public eng::Behaviour {
  SL_COMPONENT(StackLayout)
 public:
  float spacing = 6;  // canvas units between two entries

  void LateUpdate() override;

  static void Reflect(eng::Reflector<StackLayout>& r) { r.Field("spacing", &StackLayout::spacing); }
};

}  // namespace game
