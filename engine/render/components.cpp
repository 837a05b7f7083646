/*
 * Gives renderers their meshes and materials, poses skinned meshes, and runs the particle
 * simulation. Meshes are looked up by name and cached, unless one was set directly. For skinning,
 * EnsureBones ties the skin's nodes to child objects, JointMatrices reads their current pose, and
 * WorldBounds and BakeMesh work from those matrices. A particle system is seeded in Awake and
 * stepped from Update; Play, Pause and Stop only change the state that the next step reads.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/light.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/renderers.hpp"

namespace eng {

// ---- meshes and materials ----------------------------------------------------------------

render::MeshPtr MeshFilter::sharedMesh() const {
  // Once SetMesh has been called the name no longer matters, even if the mesh set was null.
  if (custom_) return resolved_;
  // A failed lookup is not remembered as final: while the result is null each call searches again,
  // so a mesh that becomes available later is picked up.
  if (!resolved_ || resolvedName_ != mesh) {
    resolved_ = mesh.empty() ? nullptr : render::FindMesh(mesh);
    resolvedName_ = mesh;
  }
  return resolved_;
}

void MeshFilter::SetMesh(render::MeshPtr m) {
  resolved_ = std::move(m);
  custom_ = true;
}

render::Material& Renderer::material() {
  // The first call clones the shared material, so changes made through the result touch this
  // renderer alone. From then on drawnMaterial() returns the clone, and later changes to the
  // shared material do not reach it.
  if (!own_) {
    own_ = (sharedMaterial ? sharedMaterial : render::DefaultMaterial())->Clone();
  }
  return *own_;
}

const render::MaterialPtr& Renderer::drawnMaterial() const {
  if (own_) return own_;
  if (sharedMaterial) return sharedMaterial;
  // Static because the function returns a reference, which needs a pointer that outlives the call.
  static const render::MaterialPtr fallback = render::DefaultMaterial();
  return fallback;
}

void Renderer::SetSharedMaterial(render::MaterialPtr m) {
  sharedMaterial = std::move(m);
  // Drops the private clone, which would otherwise still win in drawnMaterial(). Do not keep a
  // reference from material() across this call.
  own_.reset();
}

// ---- skinned meshes -----------------------------------------------------------------------

render::MeshPtr SkinnedMeshRenderer::sharedMesh() const {
  if (custom_) return resolved_;
  if (!resolved_ || resolvedName_ != mesh) {
    resolved_ = mesh.empty() ? nullptr : render::FindMesh(mesh);
    resolvedName_ = mesh;
  }
  return resolved_;
}

void SkinnedMeshRenderer::SetMesh(render::MeshPtr m) {
  resolved_ = std::move(m);
  custom_ = true;
}

void SkinnedMeshRenderer::EnsureBones() {
  render::MeshPtr m = sharedMesh();
  const render::Skin* skin = m ? m->skin.get() : nullptr;
  // The bones stand only if they were built for this same skin, their number matches and no node's
  // object has gone. One lost node triggers a full pass, but the pass finds the surviving children
  // again by name.
  bool whole = skin == bonesOf_ && nodes_.size() == (skin ? skin->nodes.size() : 0);
  for (const auto& n : nodes_) whole = whole && n;
  if (whole) return;
  nodes_.clear();
  bonesOf_ = skin;
  if (!skin) return;
  for (const render::SkinNode& sn : skin->nodes) {
    // A parent index refers to an entry already pushed to nodes_, so the skin must list parents
    // before their children. A negative index hangs the node under this object.
    GameObject* parentObject = sn.parent >= 0 ? nodes_[size_t(sn.parent)].get() : gameObject();
    Transform* parent = parentObject ? &parentObject->transform() : &transform();
    Transform* t = nullptr;
    // An existing child of the right name is adopted with its present pose; the skin's local
    // position, rotation and scale go only to objects created here.
    for (Transform* c : parent->children())
      if (c->gameObject()->name == sn.name) {
        t = c;
        break;
      }
    if (!t) {
      GameObject* go = world().CreateObject(sn.name, parent);
      go->layer = gameObject()->layer;
      t = &go->transform();
      t->setLocalPosition(sn.position);
      t->setLocalRotation(sn.rotation);
      t->setLocalScale(sn.scale);
    }
    nodes_.push_back(t->gameObject()->ref());
  }
}

std::vector<Transform*> SkinnedMeshRenderer::bones() {
  EnsureBones();
  std::vector<Transform*> out;
  if (!bonesOf_) return out;
  for (int n : bonesOf_->joints) {
    GameObject* go = nodes_[size_t(n)].get();
    out.push_back(go ? &go->transform() : nullptr);
  }
  return out;
}

void SkinnedMeshRenderer::JointMatrices(std::vector<glm::mat4>& out) {
  EnsureBones();
  out.clear();
  if (!bonesOf_) return;
  // Read right to left, each product takes a vertex from mesh space into the joint's space, out to
  // the world by the joint's current pose, then into this renderer's local space. The model matrix
  // therefore still has to be applied when drawing.
  const glm::mat4 toLocal = transform().worldToLocal();
  for (size_t j = 0; j < bonesOf_->joints.size(); ++j) {
    GameObject* go = nodes_[size_t(bonesOf_->joints[j])].get();
    // A destroyed joint leaves its vertices in the bind pose.
    out.push_back(go ? toLocal * go->transform().localToWorld() * bonesOf_->inverseBind[j]
                     : glm::mat4(1));
  }
}

void SkinnedMeshRenderer::WorldBounds(vec3& centre, float& radius) {
  std::vector<glm::mat4> joints;
  JointMatrices(joints);
  WorldBounds(joints, centre, radius);
}

// The joints must come from JointMatrices on this renderer, since that call also brings bonesOf_
// up to date.
void SkinnedMeshRenderer::WorldBounds(const std::vector<glm::mat4>& joints, vec3& centre,
                                      float& radius) {
  render::MeshPtr m = sharedMesh();
  const glm::mat4 world = transform().localToWorld();
  auto maxScale = [](const glm::mat4& x) {
    return std::max({glm::length(vec3(x[0])), glm::length(vec3(x[1])), glm::length(vec3(x[2]))});
  };
  if (!m) {
    centre = transform().position();
    radius = 0;
    return;
  }
  // Without usable joint data, the sphere round the mesh's own box is used.
  if (joints.empty() || !bonesOf_ || bonesOf_->jointReach.size() != joints.size() ||
      bonesOf_->inverseBind.size() != joints.size()) {
    vec3 lc = (m->boundsMin + m->boundsMax) * 0.5f;
    centre = vec3(world * vec4(lc, 1));
    radius = glm::length(m->boundsMax - m->boundsMin) * 0.5f * maxScale(world);
    return;
  }
  // What depends on the mesh alone is found once: the bind pose of each joint and the box
  // of the vertices no joint moves (a scan of every vertex, too dear for every frame).
  if (boundsOf_ != m || bindPose_.size() != joints.size()) {
    boundsOf_ = m;
    bindPose_.clear();
    for (const glm::mat4& ib : bonesOf_->inverseBind) bindPose_.push_back(glm::inverse(ib));
    // Starts as an inverted box, low above high. If no unweighted vertex is found it stays that
    // way, which the x comparison further down detects.
    stillLo_ = vec3(std::numeric_limits<float>::max());
    stillHi_ = -stillLo_;
    if (m->weights.size() == m->positions.size())
      for (size_t v = 0; v < m->weights.size(); ++v)
        if (m->weights[v] == vec4(0)) {
          stillLo_ = glm::min(stillLo_, m->positions[v]);
          stillHi_ = glm::max(stillHi_, m->positions[v]);
        }
  }
  // Each joint's vertices lie within its reach of the joint: a box round those spheres, and
  // the unbent mesh for vertices no joint moves.
  vec3 lo = m->boundsMin, hi = m->boundsMax;
  bool any = false;
  for (size_t j = 0; j < joints.size(); ++j) {
    const float reach = bonesOf_->jointReach[j];
    if (reach <= 0) continue;
    // The joint matrix contains the inverse bind, so multiplying by the bind pose cancels it and
    // leaves the joint's own pose in local space; column 3 is its position.
    const glm::mat4 at = joints[j] * bindPose_[j];
    const vec3 p = vec3(at[3]);
    const float r = reach * maxScale(at);
    // The first sphere replaces the mesh box instead of growing it. With p.x = 1, reach 0.5 and
    // scale 2, r is 1 and the box spans x from 0 to 2. If no joint has reach, the mesh box stands.
    if (!any) lo = p - r, hi = p + r;
    lo = glm::min(lo, p - r);
    hi = glm::max(hi, p + r);
    any = true;
  }
  if (any && stillLo_.x <= stillHi_.x) {
    lo = glm::min(lo, stillLo_);
    hi = glm::max(hi, stillHi_);
  }
  centre = vec3(world * vec4((lo + hi) * 0.5f, 1));
  radius = glm::length(hi - lo) * 0.5f * maxScale(world);
}

void SkinnedMeshRenderer::BakeMesh(render::Mesh& out) {
  render::MeshPtr m = sharedMesh();
  out = render::Mesh{};
  if (!m) return;
  std::vector<glm::mat4> joints;
  JointMatrices(joints);
  out.name = m->name;
  out.uvs = m->uvs;
  out.indices = m->indices;
  render::SkinMesh(*m, joints, out.positions, &out.normals);
  out.RecalculateBounds();
  // The baked mesh needs an id of its own because frame planning merges draws by mesh id. Its
  // vertices are in this renderer's local space.
  out.id = render::NextMeshId();
}

void LineRenderer::SetPosition(int index, const vec3& p) {
  if (index >= 0 && index < positionCount()) positions[index] = p;
}

vec3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions[index] : vec3(0);
}

vec3 LineRenderer::WorldPoint(int index) const {
  vec3 p = GetPosition(index);
  return useWorldSpace ? p : transform().TransformPoint(p);
}

// ---- scene settings ----------------------------------------------------------------------

const RenderSettings& RenderSettings::current() {
  static RenderSettings defaults;
  World* w = World::current();
  if (w) {
    for (RenderSettings* s : w->FindObjectsOfType<RenderSettings>())
      if (s->enabled()) return *s;
  }
  return defaults;
}

// ---- particles ---------------------------------------------------------------------------

void ParticleSystem::Awake() {
  // Seeded from the object so runs repeat exactly, and apart from the game's own random source.
  uint64_t z = gameObject()->id() * 0x9E3779B97F4A7C15ull + creationSeq();
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  // The low bit is forced on because a xorshift generator started at zero would stay at zero.
  rng_ = (z ^ (z >> 27)) | 1;
  if (playOnAwake) Play();
}

float ParticleSystem::Random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  // 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
  return static_cast<float>(rng_ >> 40) / static_cast<float>(1ull << 24);
}

int ParticleSystem::budget() const {
  int limit = std::max(0, maxParticles);
  // A non-zero limit never scales down to nothing: 3 particles at a budget of 0.1 round to 0 and
  // are raised to 1.
  return limit == 0 ? 0
                    : std::max(1, static_cast<int>(std::lround(
                                      limit * QualitySettings::current().particleBudget)));
}

void ParticleSystem::Play() {
  // Pausing leaves playing_ set, so resuming skips this line and keeps the clock; starting after a
  // stop or a finished run sets it back to 0.
  if (!playing_) time_ = paused_ ? time_ : 0;
  playing_ = true;
  paused_ = false;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  paused_ = false;
  // Drops the fraction of a particle still owed, so the next Play starts even. Particles already
  // alive go on ageing unless clear is set.
  emitDebt_ = 0;
  if (clear) Clear();
}

void ParticleSystem::Pause() {
  if (playing_) paused_ = true;
}

void ParticleSystem::Clear() {
  particles_.clear();
}

void ParticleSystem::Emit(int count) {
  // Can be negative after the budget shrinks, in which case the loop spawns none. Requests beyond
  // the room are dropped, not queued.
  int room = budget() - particleCount();
  for (int i = 0; i < std::min(count, room); ++i) Spawn();
}

void ParticleSystem::Spawn() {
  Particle p;
  vec3 dir(0, 0, 1), offset(0);
  switch (shape) {
    case ParticleShape::Sphere: {
      // Uniform direction on the sphere.
      float z = Random01() * 2 - 1, a = Random01() * 6.2831853f, r = std::sqrt(1 - z * z);
      dir = vec3(r * std::cos(a), r * std::sin(a), z);
      offset = dir * shapeRadius * Random01();
      break;
    }
    case ParticleShape::Cone: {
      float half = glm::radians(std::clamp(shapeAngle, 0.0f, 89.0f));
      // The square root spreads directions evenly across the cone instead of crowding them round
      // the axis, local +Z.
      float cz = std::cos(half * std::sqrt(Random01())), a = Random01() * 6.2831853f;
      float sz = std::sqrt(std::max(0.0f, 1 - cz * cz));
      dir = vec3(sz * std::cos(a), sz * std::sin(a), cz);
      // Again a square root, for even cover of the base disc. Sharing the angle a with the
      // direction makes particles lean outward from where they start.
      float rr = shapeRadius * std::sqrt(Random01());
      offset = vec3(rr * std::cos(a), rr * std::sin(a), 0);
      break;
    }
    case ParticleShape::Point:
      break;
  }
  float speed = startSpeed + startSpeedRandom * (Random01() * 2 - 1);
  // World-space particles are converted once at birth, so they stay behind when the emitter moves;
  // local ones follow it.
  if (worldSpace) {
    p.position = transform().TransformPoint(offset);
    p.velocity = transform().TransformDirection(dir) * speed;
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
  // Kept above zero because SizeOf and ColorOf divide by it.
  p.lifetime = std::max(0.001f, startLifetime);
  p.size = startSize;
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  if (paused_) return;
  vec3 g(0, -9.81f * gravityModifier, 0);
  if (!worldSpace) g = transform().InverseTransformDirection(g);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }
  // The dead go before Emit counts its room, so their places can be refilled in the same step.
  // This also runs after a stop, letting the remaining particles die out.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;
  time_ += dt;
  if (!loop && time_ >= duration) {
    playing_ = false;
    return;
  }
  // Carries fractions between steps: at 10 per second and dt 0.016 the debt grows by 0.16, and the
  // seventh step reaches 1.12, emits one and keeps 0.12.
  emitDebt_ += emissionRate * dt;
  int n = static_cast<int>(emitDebt_);
  emitDebt_ -= static_cast<float>(n);
  Emit(n);
}

void ParticleSystem::Update() {
  Simulate(Time::deltaTime());
}

float ParticleSystem::SizeOf(const Particle& p) const {
  float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.size * (sizeOverLifetime.x + (sizeOverLifetime.y - sizeOverLifetime.x) * t);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  if (!colorOverLifetime) return p.color;
  float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return Color(p.color.r + (endColor.r - p.color.r) * t, p.color.g + (endColor.g - p.color.g) * t,
               p.color.b + (endColor.b - p.color.b) * t, p.color.a + (endColor.a - p.color.a) * t);
}

}  // namespace eng
