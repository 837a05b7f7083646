// Lights and the scene-wide look: ambient light, fog and the sky.
#pragma once

#include "engine/core/component.hpp"

namespace eng {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };

// Directional lights shine along the object's forward axis; point and spot lights fall off
// to nothing at `range`; spot lights cover `spotAngle` degrees (full cone) along forward.
// Directional lights come first in a frame, then the nearest others:
// [limit: the quality level's pixelLights a frame, at most 8; the rest are left out, unlogged]
class Light : public Behaviour {
  SL_COMPONENT(Light)
 public:
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1;
  float range = 10;
  float spotAngle = 30;
  bool shadows = false;  // directional only, and only at the quality levels with shadows
  int cullingMask = -1;
  static void Reflect(Reflector<Light>& r) {
    r.Field("lightType", &Light::type)  // "type" names the class in scene data
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("spotAngle", &Light::spotAngle)
        .Field("shadows", &Light::shadows)
        .Field("cullingMask", &Light::cullingMask);
  }
};

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

// One per scene (the first enabled one counts). Cameras that clear to the sky draw a
// gradient from `skyBottomColor` through `skyHorizonColor` to `skyTopColor`.
class RenderSettings : public Behaviour {
  SL_COMPONENT(RenderSettings)
 public:
  Color ambientLight{0.35f, 0.37f, 0.42f, 1};
  bool fog = false;
  FogMode fogMode = FogMode::Linear;
  Color fogColor{0.5f, 0.55f, 0.6f, 1};
  float fogDensity = 0.01f;
  float fogStartDistance = 20;
  float fogEndDistance = 200;
  Color skyTopColor{0.25f, 0.45f, 0.80f, 1};
  Color skyHorizonColor{0.70f, 0.80f, 0.90f, 1};
  Color skyBottomColor{0.35f, 0.33f, 0.30f, 1};

  // The scene's settings, or the defaults above when it has none.
  static const RenderSettings& current();
  static void Reflect(Reflector<RenderSettings>& r) {
    r.Field("ambientLight", &RenderSettings::ambientLight)
        .Field("fog", &RenderSettings::fog)
        .Field("fogMode", &RenderSettings::fogMode)
        .Field("fogColor", &RenderSettings::fogColor)
        .Field("fogDensity", &RenderSettings::fogDensity)
        .Field("fogStartDistance", &RenderSettings::fogStartDistance)
        .Field("fogEndDistance", &RenderSettings::fogEndDistance)
        .Field("skyTopColor", &RenderSettings::skyTopColor)
        .Field("skyHorizonColor", &RenderSettings::skyHorizonColor)
        .Field("skyBottomColor", &RenderSettings::skyBottomColor);
  }
};

}  // namespace eng
