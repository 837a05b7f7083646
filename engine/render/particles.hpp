// Particle systems: camera-facing billboards emitted from the object, simulated in scaled
// game time (they stand still while the game is paused) and identically headless.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderers.hpp"

namespace eng {

enum class ParticleShape { Sphere = 0, Cone = 1, Point = 2 };

class ParticleSystem : public Renderer {
  SL_COMPONENT(ParticleSystem)
 public:
  struct Particle {
    vec3 position{0, 0, 0};
    vec3 velocity{0, 0, 0};
    float age = 0, lifetime = 1, size = 1;
    Color color = Color::white();
  };

  float duration = 5;  // one emission cycle, seconds
  bool loop = true;
  bool playOnAwake = true;
  float startLifetime = 2;
  float startSpeed = 2;
  float startSpeedRandom = 0;  // speed varies by up to this much either way
  float startSize = 0.3f;
  Color startColor = Color::white();
  float gravityModifier = 0;  // times 9.81 downwards
  float emissionRate = 10;    // particles per second while playing
  int maxParticles = 200;     // before the quality budget
  ParticleShape shape = ParticleShape::Cone;
  float shapeRadius = 0.1f;
  float shapeAngle = 25;        // cone half angle, degrees, around forward
  vec2 sizeOverLifetime{1, 1};  // size multiplier at birth and at death
  bool colorOverLifetime = false;
  Color endColor = Color::clear();  // colour at death when colorOverLifetime is set
  bool worldSpace = true;

  void Play();
  void Stop(bool clear = false);  // no new particles; the live ones finish unless cleared
  void Pause();
  void Clear();
  void Emit(int count);  // right now, within the budget
  void EmitCount(int count) { Emit(count); }
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  int budget() const;  // the most particles alive at this quality level
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return time_; }
  // Advances the simulation (the world does it each frame through Update).
  void Simulate(float dt);
  // Current size and colour of a particle after the over-lifetime curves.
  float SizeOf(const Particle& p) const;
  Color ColorOf(const Particle& p) const;

  void Awake() override;
  void Update() override;

  static void Reflect(Reflector<ParticleSystem>& r) {
    r.Base<Renderer>()
        .Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSpeedRandom", &ParticleSystem::startSpeedRandom)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("worldSpace", &ParticleSystem::worldSpace)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::StopKeep)
        .Method("Clear", &ParticleSystem::Clear)
        .Method("Emit", &ParticleSystem::EmitCount);
  }

 private:
  void StopKeep() { Stop(false); }
  void Spawn();
  float Random01();

  std::vector<Particle> particles_;
  bool playing_ = false, paused_ = false;
  float time_ = 0, emitDebt_ = 0;
  uint64_t rng_ = 0;
};

}  // namespace eng
