/*
 * Keeps one global PCG32 state and derives every random value from it. Next advances the state by
 * one step, the random_detail functions turn the raw bits into ranges, and the vector functions
 * redraw until a point fits. The sequence depends on the number and order of draws, so changing
 * either changes what a seed produces.
 */
#include "engine/platform/random.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace eng {
namespace {

// PCG32 (XSH RR), O'Neill's reference constants.
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kStream = 0xda3e39cb94b95bdbull;

Random::State Seeded(uint64_t seed) {
  // The increment must be odd for the generator to run through its full period.
  Random::State s{0, (kStream << 1u) | 1u};
  s.state = s.state * kMultiplier + s.inc;
  s.state += seed;
  s.state = s.state * kMultiplier + s.inc;
  return s;
}

Random::State gState = Seeded(1);

uint32_t Next() {
  const uint64_t old = gState.state;
  gState.state = old * kMultiplier + gState.inc;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  // Rotates right by the top five state bits; the mask keeps the left shift at 0, not 32, when rot
  // is 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

}  // namespace

namespace random_detail {

int ScaleToRange(uint32_t raw, int min, int max) {
  if (max <= min) return min;
  // Widened first, because max - min can overflow int. With min 10, max 20 and raw 2^31, the span
  // is 10 and the result 15.
  const auto span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(min + static_cast<int64_t>((raw * span) >> 32));
}

float UnitInclusive(uint32_t raw) {
  return static_cast<float>(static_cast<double>(raw >> 8) / 16777215.0);
}

float MapRange(uint32_t raw, float min, float max) {
  const double u = static_cast<double>(raw >> 8) / 16777215.0;
  if (u >= 1.0) return max;
  const double v = static_cast<double>(min) + (static_cast<double>(max) - min) * u;
  // Rounding to float must not step outside the ends.
  return std::clamp(static_cast<float>(v), std::min(min, max), std::max(min, max));
}

}  // namespace random_detail

void Random::InitState(uint64_t seed) {
  gState = Seeded(seed);
}
Random::State Random::state() {
  return gState;
}
void Random::setState(const State& s) {
  gState = s;
}
uint32_t Random::NextRaw() {
  return Next();
}

int Random::Range(int min, int max) {
  // An empty range returns without a draw, so the sequence does not move.
  if (max <= min) return min;
  // Lemire's multiply-shift, with rejection of the few raws that would bias low values.
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  uint32_t raw = Next();
  if (span != 0) {
    // This is 2^32 mod span: for span 10 it is 6, so raws whose product has a low half under 6 are
    // redrawn.
    const uint32_t threshold = (0u - span) % span;
    while (static_cast<uint32_t>(static_cast<uint64_t>(raw) * span) < threshold) raw = Next();
  }
  return random_detail::ScaleToRange(raw, min, max);
}

float Random::Range(float min, float max) {
  return random_detail::MapRange(Next(), min, max);
}

float Random::value() {
  return random_detail::UnitInclusive(Next());
}

glm::vec3 Random::insideUnitSphere() {
  // About half the cube's points lie in the sphere, so the number of draws varies.
  for (;;) {
    // One draw a statement: a call's arguments have no set order (z first keeps the x86-64
    // sequence).
    const float z = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    const float x = Range(-1.0f, 1.0f);
    const glm::vec3 p(x, y, z);
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

glm::vec3 Random::onUnitSphere() {
  for (;;) {
    const glm::vec3 p = insideUnitSphere();
    const float len2 = glm::dot(p, p);
    // Tiny vectors would normalise badly.
    if (len2 > 1e-6f) return p / std::sqrt(len2);
  }
}

glm::vec2 Random::insideUnitCircle() {
  for (;;) {
    const float y = Range(-1.0f, 1.0f);
    const float x = Range(-1.0f, 1.0f);
    const glm::vec2 p(x, y);
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace eng
