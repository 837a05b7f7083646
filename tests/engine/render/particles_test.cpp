/*
 * Steps a ParticleSystem through a small world, 0.1 seconds a frame, and checks its particle
 * budget, lifetime curves, motion and play states. Fx starts stopped by default, so that only
 * explicit Emit calls add particles. The quality level is shared between tests, so the Fx
 * destructor sets it back to 2.
 */
#include "engine/render/particles.hpp"

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/render/quality.hpp"

namespace eng {
namespace {

struct Fx {
  World world;
  ParticleSystem* ps;
  explicit Fx(bool play = false) {
    GameObject* go = world.CreateObject("fx");
    ps = go->AddComponent<ParticleSystem>();
    if (!play) ps->Stop();
  }
  ~Fx() { QualitySettings::SetQualityLevel(2); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(0.1f);
  }
};

TEST(Particles, EmitWithinTheQualityBudget) {
  // The budget is a quarter, half or all of maxParticles. At level 1 the first burst fits with 30
  // and the second is cut to 20.
  for (auto [level, kept] : {std::pair{0, 25}, std::pair{1, 50}, std::pair{2, 100}}) {
    QualitySettings::SetQualityLevel(level);
    Fx fx;
    fx.ps->maxParticles = 100;
    fx.ps->Emit(30);
    fx.ps->Emit(500);
    EXPECT_EQ(fx.ps->particleCount(), kept) << "quality " << level;
  }
}

TEST(Particles, LifetimeCurvesAndMotion) {
  Fx fx;
  fx.ps->startLifetime = 1.0f;
  fx.ps->startSize = 2;
  fx.ps->sizeOverLifetime = vec2(1, 0);
  fx.ps->colorOverLifetime = true;
  fx.ps->startColor = Color(1, 1, 1, 1);
  fx.ps->endColor = Color(1, 0, 0, 0);
  fx.ps->shape = ParticleShape::Point;
  fx.ps->startSpeed = 3;
  fx.ps->gravityModifier = 1;
  fx.ps->Emit(1);
  fx.Frames(5);
  ASSERT_EQ(fx.ps->particleCount(), 1);
  const auto& p = fx.ps->particles()[0];
  // Half of the one-second lifetime has passed, so size is 2 times the midpoint of 1 and 0, and
  // green and alpha are midway too.
  EXPECT_NEAR(fx.ps->SizeOf(p), 1.0f, 1e-4);
  EXPECT_NEAR(fx.ps->ColorOf(p).g, 0.5f, 1e-4);
  EXPECT_NEAR(fx.ps->ColorOf(p).a, 0.5f, 1e-4);
  EXPECT_GT(p.position.z, 1.0f);   // out along the object's forward axis
  EXPECT_LT(p.velocity.y, -4.0f);  // falling
  fx.Frames(6);
  EXPECT_EQ(fx.ps->particleCount(), 0);
}

TEST(Particles, PlayingEmitsAtItsRateStopsAndFreezesWhilePaused) {
  Fx fx(true);
  fx.ps->emissionRate = 20;
  fx.ps->startLifetime = 100;
  fx.Frames(10);  // one second
  EXPECT_EQ(fx.ps->particleCount(), 20);
  fx.world.time().timeScale = 0;
  fx.Frames(10);
  EXPECT_EQ(fx.ps->particleCount(), 20);
  // Time has to run again before Stop, or the unchanged count would prove only the pause.
  fx.world.time().timeScale = 1;
  fx.ps->Stop();
  fx.Frames(10);
  EXPECT_EQ(fx.ps->particleCount(), 20);
  EXPECT_FALSE(fx.ps->isPlaying());
  fx.ps->Stop(true);
  EXPECT_EQ(fx.ps->particleCount(), 0);

  // The same scene gives the same particles.
  Fx a, b;
  a.ps->Emit(5);
  b.ps->Emit(5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(a.ps->particles()[i].velocity, b.ps->particles()[i].velocity);
}

}  // namespace
}  // namespace eng
