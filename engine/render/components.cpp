#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/light.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/renderers.hpp"

namespace eng {

// ---- meshes and materials ----------------------------------------------------------------

render::MeshPtr MeshFilter::sharedMesh() const {
  if (custom_) return resolved_;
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
  if (!own_) {
    own_ = (sharedMaterial ? sharedMaterial : render::DefaultMaterial())->Clone();
  }
  return *own_;
}

const render::MaterialPtr& Renderer::drawnMaterial() const {
  if (own_) return own_;
  if (sharedMaterial) return sharedMaterial;
  static const render::MaterialPtr fallback = render::DefaultMaterial();
  return fallback;
}

void Renderer::SetSharedMaterial(render::MaterialPtr m) {
  sharedMaterial = std::move(m);
  own_.reset();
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
  rng_ = (z ^ (z >> 27)) | 1;
  if (playOnAwake) Play();
}

float ParticleSystem::Random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return static_cast<float>(rng_ >> 40) / static_cast<float>(1ull << 24);
}

int ParticleSystem::budget() const {
  int limit = std::max(0, maxParticles);
  return limit == 0 ? 0
                    : std::max(1, static_cast<int>(std::lround(
                                      limit * QualitySettings::current().particleBudget)));
}

void ParticleSystem::Play() {
  if (!playing_) time_ = paused_ ? time_ : 0;
  playing_ = true;
  paused_ = false;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  paused_ = false;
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
      float cz = std::cos(half * std::sqrt(Random01())), a = Random01() * 6.2831853f;
      float sz = std::sqrt(std::max(0.0f, 1 - cz * cz));
      dir = vec3(sz * std::cos(a), sz * std::sin(a), cz);
      float rr = shapeRadius * std::sqrt(Random01());
      offset = vec3(rr * std::cos(a), rr * std::sin(a), 0);
      break;
    }
    case ParticleShape::Point:
      break;
  }
  float speed = startSpeed + startSpeedRandom * (Random01() * 2 - 1);
  if (worldSpace) {
    p.position = transform().TransformPoint(offset);
    p.velocity = transform().TransformDirection(dir) * speed;
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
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
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;
  time_ += dt;
  if (!loop && time_ >= duration) {
    playing_ = false;
    return;
  }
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
