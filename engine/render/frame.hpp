// One frame's drawing, planned from the scene without any GPU: cameras in depth order, each
// with its instanced mesh batches (one draw call per mesh and material), blended objects
// back to front, and the particle, line and decal quads merged per material. The GL device
// executes the plan; a device that shows nothing (headless) gets none.
#pragma once

#include <compare>
#include <glm/mat4x4.hpp>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/quality.hpp"

namespace eng::render {

struct InstanceBatch {
  MeshPtr mesh;
  MaterialPtr material;
  std::vector<glm::mat4> models;
  float depth = 0;  // distance from the camera, for blended ones
  // A skinned mesh (one model): three rows of each joint's affine matrix, the shader's
  // joint array. Empty for every other batch.
  std::vector<vec4> jointRows;
};

struct QuadVertex {
  vec3 position;
  vec2 uv;
  uint32_t rgba;  // packed 8-bit colour, red in the low byte
};

struct QuadBatch {
  MaterialPtr material;
  std::vector<QuadVertex> vertices;  // six per quad (two triangles)
  bool decal = false;                // drawn with a depth offset, before the blended objects
};

struct LightData {
  LightType type = LightType::Directional;
  vec3 position{0, 0, 0};
  vec3 direction{0, 0, 1};  // where the light shines
  vec3 color{1, 1, 1};      // times intensity
  float range = 10;
  float cosHalfAngle = 0;
  bool castsShadows = false;
};

struct CameraView {
  const Camera* camera = nullptr;
  glm::mat4 view{1}, projection{1};
  vec3 position{0, 0, 0};
  vec4 pixelRect{0, 0, 1, 1};  // from the top left
  CameraClearFlags clear = CameraClearFlags::Skybox;
  Color background;
  float farPlane = 1000;
  std::vector<InstanceBatch> opaque;
  std::vector<InstanceBatch> blended;  // one per object, far to near
  std::vector<QuadBatch> quads;
};

struct FrameView {
  int width = 1, height = 1;
  QualityLevelInfo quality;
  std::vector<LightData> lights;
  Color ambient, fogColor, skyTop, skyHorizon, skyBottom;
  bool fog = false;
  FogMode fogMode = FogMode::Linear;
  float fogDensity = 0, fogStart = 0, fogEnd = 1;
  bool shadows = false;  // a shadow map for lights[0]
  glm::mat4 shadowViewProjection{1};
  std::vector<InstanceBatch> shadowCasters;
  std::vector<CameraView> cameras;
  int plannedDrawCalls = 0;
};

// Plans the frame of every enabled camera of `world` for a screen of width x height pixels.
FrameView PlanFrame(World& world, int width, int height);

uint32_t PackColor(const Color& c);

// Every enabled renderer's mesh and material, seen by a camera or not (for uploading).
std::vector<InstanceBatch> SceneMeshes(World& world);

// One compiled form of the lit shader: its light count, shadow map and skinning.
struct LitVariant {
  int lights = 0;
  bool shadows = false, skinned = false;
  auto operator<=>(const LitVariant&) const = default;
};
// The variant a batch of `frame` is drawn with; `shadowMap`: the device has one.
LitVariant LitVariantFor(const FrameView& frame, bool skinned, bool shadowMap);
// Every variant the frames after a scene load ask for, from a plan made during the load:
// the player's camera may not be live yet, so its shadows count as soon as the preset and
// the sun would cast them.
std::vector<LitVariant> LitVariantsToPrepare(const FrameView& frame, bool shadowMap);

}  // namespace eng::render
