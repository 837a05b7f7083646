// The heads-up damage indicator: a red arc at the edge of the view, on the side the last
// hit came from, fading out over about a second.
#pragma once

#include "engine/core/component.hpp"

namespace game {

class DamageIndicator : public eng::Behaviour {
  SL_COMPONENT(DamageIndicator)
 public:
  static constexpr float kFadeTime = 1;
  static constexpr float kArcDegrees = 50;

  eng::vec3 attackerPos{0};
  float hitTime = -16;  // unscaled time of the last hit

  // Points the level's indicator (made on first use) at an attacker standing at `from`.
  static void Point(eng::vec3 from);
  static DamageIndicator* Find();
  // 0 when faded, 1 right after a hit.
  float Strength() const;
  // The attacker's bearing from the view, degrees: 0 ahead, 90 right, -90 left.
  float Bearing() const;

  void OnGUI() override;

  static void Reflect(eng::Reflector<DamageIndicator>& r);
};

}  // namespace game
