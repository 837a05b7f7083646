/*
 * Turns the world into a FrameView, a plan of what to draw that issues no draw calls itself.
 * PlanFrame gathers the environment, the lights and one list of drawables, then plans shadows from
 * the first light, so lights must come before shadows. Each enabled camera then culls that shared
 * list against its own frustum and layer mask and sorts it into opaque, blended and quad batches.
 * Skinned meshes carry their pose as joint rows and keep a batch to themselves. The last functions
 * derive shader variants from a finished plan.
 */
#include "engine/render/frame.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"

namespace eng::render {

namespace {

struct Frustum {
  vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    // After the transpose, t[i] is row i of the matrix. Each clip condition such as -w <= x
    // becomes a plane, row 3 plus or minus another row, with its normal pointing inward.
    glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    // Unit normals make the dot product in Sphere a true distance that can be compared with a
    // radius.
    for (auto& p : planes) p /= glm::length(vec3(p));
  }
  bool Sphere(const vec3& c, float r) const {
    for (const auto& p : planes)
      if (glm::dot(vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// One mesh to draw, shared by the shadow pass and all cameras. The renderer is a plain pointer,
// good only while the frame is being planned.
struct Drawable {
  const Renderer* renderer;
  MeshPtr mesh;
  MaterialPtr material;
  glm::mat4 model;
  vec3 centre;
  float radius;
  int layer;
  std::vector<vec4> jointRows;  // skinned: drawn alone, never merged
};

void AddSkinned(World& world, std::vector<Drawable>& drawables) {
  std::vector<glm::mat4> joints;
  for (SkinnedMeshRenderer* r : world.FindObjectsOfType<SkinnedMeshRenderer>()) {
    if (!r->enabled()) continue;
    MeshPtr mesh = r->sharedMesh();
    if (!mesh || mesh->indices.empty()) continue;
    Drawable d{r,  mesh, r->drawnMaterial(),     r->transform().localToWorld(),
               {}, 0,    r->gameObject()->layer, {}};
    // Must precede WorldBounds, which relies on the bones this call brings up to date. It can also
    // create missing bone objects in the world.
    r->JointMatrices(joints);
    r->WorldBounds(joints, d.centre, d.radius);
    // With more joints than kMaxSkinJoints the rows stay empty, and the mesh is then batched like
    // an unskinned one.
    if (mesh->skin && joints.size() <= size_t(kMaxSkinJoints)) {
      d.jointRows.reserve(joints.size() * 3);
      // Three rows are enough for a joint, as the fourth row of an affine matrix is (0, 0, 0, 1).
      for (const glm::mat4& j : joints)
        for (int row = 0; row < 3; ++row) d.jointRows.push_back(glm::row(j, row));
    }
    drawables.push_back(std::move(d));
  }
}

// Built on first use and then shared. BatchFor compares material pointers, so returning the same
// one lets all systems without a material of their own fall into one batch.
MaterialPtr ParticleMaterial() {
  static MaterialPtr m = [] {
    auto p = std::make_shared<Material>();
    p->name = "(particles)";
    p->shader = Shader::Additive;
    p->SetMainTexture(SoftDiscTexture());
    return p;
  }();
  return m;
}

MaterialPtr LineMaterial() {
  static MaterialPtr m = [] {
    auto p = std::make_shared<Material>();
    p->name = "(lines)";
    p->shader = Shader::Additive;
    return p;
  }();
  return m;
}

MaterialPtr DecalMaterial() {
  static MaterialPtr m = [] {
    auto p = std::make_shared<Material>();
    p->name = "(decals)";
    p->shader = Shader::AlphaBlended;
    return p;
  }();
  return m;
}

bool InMask(int mask, int layer) {
  // A layer outside 0..31 has no bit and is drawn by every camera; testing for it first also
  // avoids an invalid shift. Mask 5, for example, shows layers 0 and 2.
  return layer < 0 || layer > 31 || (mask >> layer) & 1;
}

void AddQuad(std::vector<QuadVertex>& v, const vec3 c[4], uint32_t rgba) {
  // corners: bottom left, bottom right, top right, top left
  const vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Two triangles sharing the diagonal from bottom left to top right, written out as six vertices
  // since quad batches have no index list.
  for (int i : {0, 1, 2, 0, 2, 3}) v.push_back(QuadVertex{c[i], uv[i], rgba});
}

// The reference returned points into the vector, so the next call that adds a batch may invalidate
// it. Callers finish one source's quads before asking again.
QuadBatch& BatchFor(std::vector<QuadBatch>& batches, const MaterialPtr& m, bool decal) {
  for (auto& b : batches)
    if (b.material == m && b.decal == decal) return b;
  batches.push_back(QuadBatch{m, {}, decal});
  return batches.back();
}

Color Mix(const Color& a, const Color& b, float t) {
  return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t);
}

}  // namespace

uint32_t PackColor(const Color& c) {
  auto b = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  // Red goes in the lowest byte and alpha in the highest: (1, 0.5, 0, 1) becomes 0xFF0080FF, with
  // 127.5 rounding up to 128.
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

namespace {

// The scene's first enabled render settings, or the defaults: ambient light, fog and sky.
void PlanEnvironment(World& world, FrameView& f) {
  // Searches the world passed in, where RenderSettings::current() would use the current one.
  static const RenderSettings defaults;
  const RenderSettings* found = &defaults;
  for (RenderSettings* s : world.FindObjectsOfType<RenderSettings>()) {
    if (s->enabled()) {
      found = s;
      break;
    }
  }
  const RenderSettings& rs = *found;
  f.ambient = rs.ambientLight;
  f.fog = rs.fog;
  f.fogMode = rs.fogMode;
  f.fogColor = rs.fogColor;
  f.fogDensity = rs.fogDensity;
  f.fogStart = rs.fogStartDistance;
  // Keeps the fog range above zero even if the settings are reversed: start 10 and end 5 give an
  // end of 10.001.
  f.fogEnd = std::max(rs.fogEndDistance, rs.fogStartDistance + 1e-3f);
  f.skyTop = rs.skyTopColor;
  f.skyHorizon = rs.skyHorizonColor;
  f.skyBottom = rs.skyBottomColor;
}

std::vector<Camera*> EnabledCamerasByDepth(World& world) {
  std::vector<Camera*> cameras;
  for (Camera* c : world.FindObjectsOfType<Camera>())
    if (c->enabled()) cameras.push_back(c);
  // A stable sort, so cameras of equal depth keep the order in which they were found.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cameras;
}

// The first camera (in depth order) tagged MainCamera, else the first one.
const Camera* MainCamera(const std::vector<Camera*>& cameras) {
  const Camera* main = nullptr;
  for (const Camera* c : cameras)
    if (!main || (c->tag() == "MainCamera" && main->tag() != "MainCamera")) main = c;
  return main;
}

// Directional lights first (brightest first), then the others nearest `eye`, up to the
// quality level's pixel lights.
void PlanLights(World& world, const vec3& eye, FrameView& f) {
  std::vector<std::pair<float, LightData>> lights;
  for (Light* l : world.FindObjectsOfType<Light>()) {
    if (!l->enabled() || l->intensity <= 0) continue;
    LightData d;
    d.type = l->type;
    d.position = l->transform().position();
    d.direction = glm::normalize(l->transform().forward());
    d.color = vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
    d.range = std::max(1e-3f, l->range);
    // spotAngle is the full cone, so it is halved: 60 degrees stores the cosine of 30, about
    // 0.866.
    d.cosHalfAngle = std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f));
    // The huge negative key puts directional lights ahead of the others. The rest rank by distance
    // to the edge of their range: 10 away with range 4 gives 6, and a light whose range covers the
    // eye goes negative.
    float key = l->type == LightType::Directional ? -1e9f - l->intensity
                                                  : glm::length(d.position - eye) - d.range;
    d.castsShadows = l->type == LightType::Directional && l->shadows;
    lights.emplace_back(key, d);
  }
  std::stable_sort(lights.begin(), lights.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [k, d] : lights) {
    // The cut comes after the sort, so the lights dropped are those ranked last.
    if (static_cast<int>(f.lights.size()) >= f.quality.pixelLights) break;
    f.lights.push_back(d);
  }
}

// Every enabled mesh renderer with a mesh, with its world bounding sphere.
std::vector<Drawable> CollectDrawables(World& world) {
  std::vector<Drawable> drawables;
  for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
    if (!r->enabled()) continue;
    MeshFilter* mf = r->GetComponent<MeshFilter>();
    // A disabled mesh filter counts as having no mesh, and the object is skipped.
    MeshPtr mesh = mf && mf->enabled() ? mf->sharedMesh() : nullptr;
    if (!mesh || mesh->indices.empty()) continue;
    Drawable d{r,  mesh, r->drawnMaterial(),     r->transform().localToWorld(),
               {}, 0,    r->gameObject()->layer, {}};
    vec3 lc = (mesh->boundsMin + mesh->boundsMax) * 0.5f;
    float lr = glm::length(mesh->boundsMax - mesh->boundsMin) * 0.5f;
    // The largest of the three axis scales, so a scale of (1, 3, 1) triples the radius and the
    // sphere still covers the stretched axis.
    float s = std::max({glm::length(vec3(d.model[0])), glm::length(vec3(d.model[1])),
                        glm::length(vec3(d.model[2]))});
    d.centre = vec3(d.model * vec4(lc, 1));
    d.radius = lr * s;
    drawables.push_back(std::move(d));
  }
  AddSkinned(world, drawables);
  return drawables;
}

// Shadows of the main directional light, over a box around the main camera's view.
void PlanShadows(const Camera* main, const vec3& eye, const std::vector<Drawable>& drawables,
                 FrameView& f) {
  // Looking at the first light is enough, because directional lights sort to the front and only
  // they can have castsShadows set.
  if (!f.quality.shadows || !main || f.lights.empty() || !f.lights[0].castsShadows) return;
  vec3 dir = f.lights[0].direction;
  vec3 centre = eye + main->transform().forward() * 12.0f;
  const float extent = 24;
  // lookAt breaks down when up is parallel to the view direction, so a nearly vertical light uses
  // Z as up.
  vec3 up = std::fabs(dir.y) > 0.95f ? vec3(0, 0, 1) : vec3(0, 1, 0);
  // The light's viewpoint sits 60 units back from the centre. With the depth range of 1 to 140
  // below, casters count from 59 units on the light's side to 80 beyond.
  glm::mat4 view = glm::lookAt(centre - dir * 60.0f, centre, up);
  glm::mat4 proj = glm::ortho(-extent, extent, -extent, extent, 1.0f, 140.0f);
  f.shadows = true;
  f.shadowViewProjection = proj * view;
  Frustum box(f.shadowViewProjection);
  std::map<uint64_t, size_t> byMesh;
  for (const Drawable& d : drawables) {
    // Tested against the light's box and not a camera's frustum, so an object out of view can
    // still throw its shadow into it.
    if (!d.renderer->castShadows || d.material->blended() || !box.Sphere(d.centre, d.radius))
      continue;
    if (!d.jointRows.empty()) {
      f.shadowCasters.push_back(InstanceBatch{d.mesh, d.material, {d.model}, 0, d.jointRows});
      continue;
    }
    // Casters are merged by mesh alone, and the batch keeps the material of the first one. The map
    // stores positions in shadowCasters because skinned batches are mixed into the same vector.
    auto [it, fresh] = byMesh.emplace(d.mesh->id, f.shadowCasters.size());
    if (fresh) f.shadowCasters.push_back(InstanceBatch{d.mesh, d.material, {}, 0, {}});
    f.shadowCasters[it->second].models.push_back(d.model);
  }
}

// What draws quads rather than meshes; looked up once for all cameras.
struct QuadSources {
  std::vector<ParticleSystem*> particles;
  std::vector<LineRenderer*> lines;
  std::vector<Decal*> decals;
};

// Opaque meshes instanced per mesh and material; blended ones one by one, far to near.
void AddMeshBatches(const Camera& cam, const Frustum& fr, const std::vector<Drawable>& drawables,
                    CameraView& v) {
  std::map<std::pair<uint64_t, uint64_t>, size_t> index;
  for (const Drawable& d : drawables) {
    if (!InMask(cam.cullingMask, d.layer) || !fr.Sphere(d.centre, d.radius)) continue;
    if (d.material->blended()) {
      // One batch per object even when the mesh and material match, since each needs its own place
      // in the far-to-near order.
      v.blended.push_back(InstanceBatch{
          d.mesh, d.material, {d.model}, glm::length(d.centre - v.position), d.jointRows});
      continue;
    }
    if (!d.jointRows.empty()) {
      v.opaque.push_back(InstanceBatch{d.mesh, d.material, {d.model}, 0, d.jointRows});
      continue;
    }
    // emplace records the next free position only for a new mesh and material pair; for a known
    // pair it returns the earlier position, and the model joins that batch.
    auto [it, fresh] = index.emplace(std::make_pair(d.mesh->id, d.material->id()), v.opaque.size());
    if (fresh) v.opaque.push_back(InstanceBatch{d.mesh, d.material, {}, 0, {}});
    v.opaque[it->second].models.push_back(d.model);
  }
  std::stable_sort(v.blended.begin(), v.blended.end(),
                   [](const auto& a, const auto& b) { return a.depth > b.depth; });
}

void AddParticleQuads(const Camera& cam, const Frustum& fr,
                      const std::vector<ParticleSystem*>& particles, CameraView& v) {
  // Quads are spanned by the camera's own right and up axes, so each particle faces this camera;
  // that is why they are rebuilt for every view.
  vec3 camRight = cam.transform().right(), camUp = cam.transform().up();
  for (ParticleSystem* ps : particles) {
    if (!ps->enabled() || ps->particles().empty() ||
        !InMask(cam.cullingMask, ps->gameObject()->layer))
      continue;
    // Without a shared material drawnMaterial() could return the general default, so the soft disc
    // is chosen here instead.
    MaterialPtr m = ps->sharedMaterial ? ps->drawnMaterial() : ParticleMaterial();
    QuadBatch& b = BatchFor(v.quads, m, false);
    glm::mat4 toWorld = ps->worldSpace ? glm::mat4(1) : ps->transform().localToWorld();
    for (const auto& p : ps->particles()) {
      vec3 c = vec3(toWorld * vec4(p.position, 1));
      float h = ps->SizeOf(p) * 0.5f;
      // A corner lies about 1.414 h from the centre, so 1.5 h covers the whole quad.
      if (h <= 0 || !fr.Sphere(c, h * 1.5f)) continue;
      vec3 r = camRight * h, u = camUp * h;
      const vec3 q[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
      AddQuad(b.vertices, q, PackColor(ps->ColorOf(p)));
    }
  }
}

// Each segment a quad turned to face the camera.
void AddLineQuads(const Camera& cam, const std::vector<LineRenderer*>& lines, CameraView& v) {
  vec3 camRight = cam.transform().right();
  for (LineRenderer* lr : lines) {
    int n = lr->positionCount();
    // At least two points are needed, which also keeps n - 1 from being zero in the fractions
    // below.
    if (!lr->enabled() || n < 2 || !InMask(cam.cullingMask, lr->gameObject()->layer)) continue;
    MaterialPtr m = lr->sharedMaterial ? lr->drawnMaterial() : LineMaterial();
    QuadBatch& b = BatchFor(v.quads, m, false);
    for (int i = 0; i + 1 < n; ++i) {
      vec3 a = lr->WorldPoint(i), c = lr->WorldPoint(i + 1);
      // Fractions go by point index, not by length: with three points the ends are at 0, 0.5 and 1
      // however far apart they lie.
      float ta = float(i) / (n - 1), tc = float(i + 1) / (n - 1);
      vec3 seg = c - a;
      if (glm::length(seg) < 1e-6f) continue;
      // At right angles to both the segment and the line of sight, so the strip shows its full
      // width to the camera.
      vec3 side = glm::cross(seg, v.position - (a + c) * 0.5f);
      // A segment pointing straight at the camera has no such direction, and normalizing a
      // near-zero vector would give garbage.
      if (glm::length(side) < 1e-6f) side = camRight;
      side = glm::normalize(side);
      float wa = (lr->startWidth + (lr->endWidth - lr->startWidth) * ta) * 0.5f;
      float wc = (lr->startWidth + (lr->endWidth - lr->startWidth) * tc) * 0.5f;
      uint32_t ca = PackColor(Mix(lr->startColor, lr->endColor, ta));
      uint32_t cc = PackColor(Mix(lr->startColor, lr->endColor, tc));
      QuadVertex q[4] = {{a - side * wa, {0, 0}, ca},
                         {a + side * wa, {1, 0}, ca},
                         {c + side * wc, {1, 1}, cc},
                         {c - side * wc, {0, 1}, cc}};
      for (int k : {0, 1, 2, 0, 2, 3}) b.vertices.push_back(q[k]);
    }
  }
}

void AddDecalQuads(const Camera& cam, const Frustum& fr, const std::vector<Decal*>& decals,
                   CameraView& v) {
  for (Decal* d : decals) {
    if (!d->enabled() || !InMask(cam.cullingMask, d->gameObject()->layer)) continue;
    const Transform& t = d->transform();
    // Lifted slightly along its forward axis so that it does not fight for depth with the surface
    // it lies on.
    vec3 c = t.position() + t.forward() * 0.002f;
    // A generous radius: the full diagonal where half would reach the corners, times the length of
    // the whole scale vector.
    if (!fr.Sphere(c, glm::length(d->size) * glm::length(t.lossyScale()))) continue;
    MaterialPtr m = d->sharedMaterial ? d->drawnMaterial() : DecalMaterial();
    QuadBatch& b = BatchFor(v.quads, m, true);
    vec3 r = t.TransformVector(vec3(d->size.x * 0.5f, 0, 0));
    vec3 u = t.TransformVector(vec3(0, d->size.y * 0.5f, 0));
    const vec3 q[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
    AddQuad(b.vertices, q, PackColor(d->color));
  }
}

CameraView PlanCamera(Camera& cam, const std::vector<Drawable>& drawables,
                      const QuadSources& quads) {
  CameraView v;
  // The view keeps a pointer to the camera, so the plan must not outlive it.
  v.camera = &cam;
  v.view = cam.worldToCameraMatrix();
  v.projection = cam.projectionMatrix();
  v.position = cam.transform().position();
  v.pixelRect = cam.pixelRect();
  v.clear = cam.clearFlags;
  v.background = cam.backgroundColor;
  v.farPlane = cam.farClipPlane;
  Frustum fr(v.projection * v.view);
  AddMeshBatches(cam, fr, drawables, v);
  AddParticleQuads(cam, fr, quads.particles, v);
  AddLineQuads(cam, quads.lines, v);
  AddDecalQuads(cam, fr, quads.decals, v);
  // BatchFor makes a batch before its quads are culled, so some end up empty; left in, they would
  // count as draw calls.
  std::erase_if(v.quads, [](const QuadBatch& b) { return b.vertices.empty(); });
  // Decals sit on opaque surfaces: draw them before anything blended.
  std::stable_partition(v.quads.begin(), v.quads.end(), [](const QuadBatch& b) { return b.decal; });
  return v;
}

int DrawCallsOf(const CameraView& v) {
  // One call for a skybox and one for each batch: a skybox with 3 opaque, 1 blended and 2 quad
  // batches makes 7.
  return (v.clear == CameraClearFlags::Skybox ? 1 : 0) +
         static_cast<int>(v.opaque.size() + v.blended.size() + v.quads.size());
}

}  // namespace

FrameView PlanFrame(World& world, int width, int height) {
  FrameView f;
  // A zero or negative size, as from a minimized window, is treated as one pixel.
  f.width = std::max(1, width);
  f.height = std::max(1, height);
  f.quality = QualitySettings::current();
  PlanEnvironment(world, f);
  std::vector<Camera*> cameras = EnabledCamerasByDepth(world);
  const Camera* main = MainCamera(cameras);
  // With no enabled camera, lights are ranked by distance from the world origin and no shadows are
  // planned.
  vec3 eye = main ? main->transform().position() : vec3(0);
  PlanLights(world, eye, f);
  std::vector<Drawable> drawables = CollectDrawables(world);
  PlanShadows(main, eye, drawables, f);
  f.plannedDrawCalls = static_cast<int>(f.shadowCasters.size());
  QuadSources quads{world.FindObjectsOfType<ParticleSystem>(),
                    world.FindObjectsOfType<LineRenderer>(), world.FindObjectsOfType<Decal>()};
  for (Camera* cam : cameras) {
    f.cameras.push_back(PlanCamera(*cam, drawables, quads));
    f.plannedDrawCalls += DrawCallsOf(f.cameras.back());
  }
  return f;
}

// Cameras, layers and culling play no part here. There is one entry per drawable, repeats
// included, with no model matrices.
std::vector<InstanceBatch> SceneMeshes(World& world) {
  std::vector<InstanceBatch> out;
  for (const Drawable& d : CollectDrawables(world))
    out.push_back(InstanceBatch{d.mesh, d.material, {}, 0, {}});
  return out;
}

LitVariant LitVariantFor(const FrameView& f, bool skinned, bool shadowMap) {
  // The light count stops at 8 even when the quality level lets more into the frame.
  return {std::min<int>(8, static_cast<int>(f.lights.size())), f.shadows && shadowMap, skinned};
}

std::vector<LitVariant> LitVariantsToPrepare(const FrameView& f, bool shadowMap) {
  FrameView later;
  later.lights = f.lights;
  // Repeats the shadow test without needing a main camera, so a frame planned while no camera is
  // enabled still yields the shadowed variants that later frames will use.
  later.shadows = f.shadows || (f.quality.shadows && !f.lights.empty() && f.lights[0].castsShadows);
  return {LitVariantFor(later, false, shadowMap), LitVariantFor(later, true, shadowMap)};
}

}  // namespace eng::render
