/*
 * Draws a fading arc of dots towards the last attacker. Point stores the attacker's position and
 * the hit time on one component, creating it if none is found; OnGUI then works out strength and
 * bearing afresh on each draw, so the arc follows the turning view.
 */
#include "game/kit/damage_indicator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/math.hpp"
#include "engine/core/screen.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/gui.hpp"
#include "game/kit/camera_rig.hpp"

namespace game {

void DamageIndicator::Reflect(eng::Reflector<DamageIndicator>& r) {
  r.Field("hitTime", &DamageIndicator::hitTime);
}

DamageIndicator* DamageIndicator::Find() {
  return eng::World::get().FindObjectOfType<DamageIndicator>();
}

void DamageIndicator::Point(eng::vec3 from) {
  DamageIndicator* d = Find();
  if (!d) {
    eng::GameObject* go = eng::World::get().CreateObject("Damage Indicator");
    d = go->AddComponent<DamageIndicator>();
  }
  d->attackerPos = from;
  d->hitTime = eng::Time::unscaledTime();
}

float DamageIndicator::Strength() const {
  // Real time: a hit just before the game stops (pause, a result panel) must not leave the
  // arc frozen over the panel.
  float age = eng::Time::unscaledTime() - hitTime;
  // The starting hitTime of -16 counts as long faded. An age of 0.25 gives 0.75.
  if (age < 0 || age >= kFadeTime) return 0;
  return 1 - age / kFadeTime;
}

float DamageIndicator::Bearing() const {
  CameraControl* rig = CameraControl::Main();
  if (!rig) return 0;
  eng::Transform& cam = rig->transform();
  eng::vec3 to = attackerPos - cam.position();
  eng::vec3 fwd = cam.forward();
  eng::vec3 right = cam.right();
  // Height is dropped, so only the horizontal direction counts.
  to.y = fwd.y = right.y = 0;
  float x = glm::dot(to, right);
  float z = glm::dot(to, fwd);
  if (std::abs(x) < 1e-5f && std::abs(z) < 1e-5f) return 0;
  // With x first, zero is straight ahead: an attacker 3 to the right and 3 ahead gives 45.
  return glm::degrees(eng::math::Atan2(x, z));
}

void DamageIndicator::OnGUI() {
  float k = Strength();
  if (k <= 0) return;
  const float w = static_cast<float>(eng::Screen::width());
  const float h = static_cast<float>(eng::Screen::height());
  const float radius = 0.32f * std::min(w, h);
  const float dot = std::max(6.0f, 0.022f * std::min(w, h));
  const float centre = glm::radians(Bearing());
  eng::Color keep = eng::GUI::color();
  eng::GUI::setColor(eng::Color(0.9f, 0.1f, 0.08f, 0.85f * k));
  const int dots = 11;
  for (int i = 0; i < dots; ++i) {
    // Runs from -0.5 to 0.5, so 11 dots over 50 degrees sit 5 degrees apart.
    float t = static_cast<float>(i) / (dots - 1) - 0.5f;
    float a = centre + glm::radians(kArcDegrees) * t;
    float x = 0.5f * w + std::sin(a) * radius;
    // Screen y grows downwards, so subtracting puts bearing 0 at the top.
    float y = 0.5f * h - std::cos(a) * radius;
    eng::GUI::DrawTexture(eng::Rect{x - dot / 2, y - dot / 2, dot, dot}, "ui/pictures/circle");
  }
  // The colour is shared GUI state and must be put back for later drawing.
  eng::GUI::setColor(keep);
}

}  // namespace game
