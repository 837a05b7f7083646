// Cameras: each enabled camera draws the scene into its part of the screen, lowest depth
// first. The main camera is the enabled one tagged "MainCamera", else the first enabled one.
#pragma once

#include <glm/mat4x4.hpp>
#include <vector>

#include "engine/core/component.hpp"

namespace eng {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

struct CameraRay {
  vec3 origin{0, 0, 0};
  vec3 direction{0, 0, 1};
  vec3 GetPoint(float d) const { return origin + direction * d; }
};

class Camera : public Behaviour {
  SL_COMPONENT(Camera)
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  vec4 rect{0, 0, 1, 1};  // viewport x, y, width, height in 0..1 of the screen, from the top left
  int cullingMask = -1;   // layers drawn (bit per layer)
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height

  static Camera* main();
  static std::vector<Camera*> allCameras();  // enabled ones, by depth

  float aspect() const;                   // of its viewport on the current screen
  glm::mat4 worldToCameraMatrix() const;  // GL eye space (the game's +Z mirrored to -Z)
  glm::mat4 projectionMatrix() const;
  glm::mat4 viewProjection() const { return projectionMatrix() * worldToCameraMatrix(); }
  // Screen pixels from the top left; z is the distance in front of the camera.
  vec3 WorldToScreenPoint(const vec3& world) const;
  vec3 WorldToViewportPoint(const vec3& world) const;  // 0..1 from the bottom left, like viewports
  CameraRay ScreenPointToRay(const vec2& screen) const;
  CameraRay ViewportPointToRay(const vec2& viewport) const;
  vec4 pixelRect() const;  // x, y, width, height in screen pixels from the top left

  static void Reflect(Reflector<Camera>& r) {
    r.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("rect", &Camera::rect)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize);
  }
};

}  // namespace eng
