/*
 * Picks among the enabled cameras and converts points between world space, the viewport and screen
 * pixels. The matrices and the pixel rectangle are worked out afresh on each call from the
 * transform, the lens fields and the current screen size. pixelRect feeds aspect, which shapes the
 * projection. Viewport y runs upward and screen y downward, so the two screen methods flip it.
 */
#include "engine/render/camera.hpp"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/screen.hpp"

namespace eng {

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : World::get().FindObjectsOfType<Camera>()) {
    if (!c->enabled()) continue;
    if (c->tag() == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : World::get().FindObjectsOfType<Camera>())
    if (c->enabled()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

vec4 Camera::pixelRect() const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // A side shorter than one pixel is raised to 1 below, which keeps aspect() and ScreenPointToRay
  // from dividing by zero.
  vec4 r = glm::clamp(rect, vec4(0), vec4(1));
  return vec4(r.x * w, r.y * h, std::max(1.0f, r.z * w), std::max(1.0f, r.w * h));
}

float Camera::aspect() const {
  vec4 p = pixelRect();
  return p.z / p.w;
}

glm::mat4 Camera::worldToCameraMatrix() const {
  // Rigid pose only: a scaled camera object must not squash the view.
  glm::mat4 pose =
      glm::translate(glm::mat4(1), transform().position()) * glm::mat4_cast(transform().rotation());
  return glm::scale(glm::mat4(1), vec3(1, 1, -1)) * glm::inverse(pose);
}

glm::mat4 Camera::projectionMatrix() const {
  // Near stays positive and far lies at least 0.1% beyond it: near 0.3 with far 0 gives a far
  // plane of 0.3003.
  float n = std::max(1e-4f, nearClipPlane), f = std::max(n * 1.001f, farClipPlane);
  float a = aspect();
  if (orthographic) {
    float h = orthographicSize;
    return glm::ortho(-h * a, h * a, -h, h, n, f);
  }
  return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), a, n, f);
}

vec3 Camera::WorldToViewportPoint(const vec3& world) const {
  vec4 eye = worldToCameraMatrix() * vec4(world, 1);
  vec4 clip = projectionMatrix() * eye;
  float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -eye.z);
}

vec3 Camera::WorldToScreenPoint(const vec3& world) const {
  vec3 v = WorldToViewportPoint(world);
  vec4 p = pixelRect();
  return vec3(p.x + v.x * p.z, p.y + (1 - v.y) * p.w, v.z);
}

CameraRay Camera::ViewportPointToRay(const vec2& vp) const {
  glm::mat4 inv = glm::inverse(viewProjection());
  // Unprojects the same viewport point at near depth (-1) and far depth (1). The line through both
  // serves perspective and orthographic views alike, and the ray starts on the near plane.
  vec4 a = inv * vec4(vp.x * 2 - 1, vp.y * 2 - 1, -1, 1);
  vec4 b = inv * vec4(vp.x * 2 - 1, vp.y * 2 - 1, 1, 1);
  vec3 pa = vec3(a) / a.w, pb = vec3(b) / b.w;
  return CameraRay{pa, glm::normalize(pb - pa)};
}

CameraRay Camera::ScreenPointToRay(const vec2& s) const {
  vec4 p = pixelRect();
  return ViewportPointToRay(vec2((s.x - p.x) / p.z, 1 - (s.y - p.y) / p.w));
}

}  // namespace eng
