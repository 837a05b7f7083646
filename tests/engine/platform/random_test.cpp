/*
 * Tests the random numbers in three layers: raw 32-bit output against fixed values, the mapping
 * functions on chosen raw inputs, and the ranges and averages of many draws. The generator's state
 * is shared by all static Random calls. Tests that draw therefore set a seed or a state first,
 * which makes them repeatable and independent of the order they run in.
 */
#include "engine/platform/random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

namespace eng {
namespace {

using random_detail::MapRange;
using random_detail::ScaleToRange;
using random_detail::UnitInclusive;

constexpr uint32_t kMaxRaw = 0xffffffffu;

// Mixes the kinds of draw, so if one kind used up a different amount of raw numbers, the values
// after it would shift too. One pass adds 8 floats, giving 400 in all.
std::vector<float> Draws() {
  std::vector<float> out;
  for (int i = 0; i < 50; ++i) {
    out.push_back(static_cast<float>(Random::Range(-100, 100)));
    out.push_back(Random::Range(-1.5f, 2.5f));
    out.push_back(Random::value());
    const glm::vec3 s = Random::insideUnitSphere();
    out.insert(out.end(), {s.x, s.y, s.z});
    const glm::vec2 c = Random::insideUnitCircle();
    out.insert(out.end(), {c.x, c.y});
  }
  return out;
}

TEST(Random, SameSeedSameSequenceOtherSeedOther) {
  Random::InitState(42);
  const auto a = Draws();
  Random::InitState(42);
  EXPECT_EQ(Draws(), a);
  Random::InitState(43);
  EXPECT_NE(Draws(), a);
}

TEST(Random, SavedStateReplaysTheSequence) {
  Random::InitState(7);
  // One draw moves the generator past its seeded start, so the saved state is not simply what
  // InitState(7) would give.
  Random::Range(0, 10);
  const Random::State saved = Random::state();
  const auto a = Draws();
  Random::setState(saved);
  EXPECT_EQ(Random::state(), saved);
  EXPECT_EQ(Draws(), a);
}

// Pins the generator to the published PCG32 so every build draws the same numbers.
TEST(Random, RawBitsMatchReferencePcg32) {
  constexpr uint64_t kMul = 6364136223846793005ull;
  // This repeats PCG32's seeding by hand: step from state 0, add the seed, step again. The
  // increment has to be odd, hence the shift and the low bit: stream 54 becomes 109.
  Random::State s{0, (54u << 1u) | 1u};  // the reference demo: seed 42, stream 54
  s.state = s.state * kMul + s.inc;
  s.state += 42;
  s.state = s.state * kMul + s.inc;
  Random::setState(s);
  const std::array<uint32_t, 6> want = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                        0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (uint32_t w : want) EXPECT_EQ(Random::NextRaw(), w);
}

TEST(Random, IntMappingEdges) {
  struct Case {
    uint32_t raw;
    int min, max, want;
  };
  // The raw value picks a proportional place in the range: 0x80000000 is half of 2^32, so 0 to 10
  // gives 5. The INT_MIN to INT_MAX rows have a width of 2^32 - 1, which does not fit in an int.
  const Case cases[] = {
      {0, 0, 10, 0},
      {kMaxRaw, 0, 10, 9},  // max is never reached
      {0x80000000u, 0, 10, 5},
      {kMaxRaw, -3, -1, -2},
      {0, INT_MIN, INT_MAX, INT_MIN},
      {kMaxRaw, INT_MIN, INT_MAX, INT_MAX - 1},
      {kMaxRaw, 5, 6, 5},
      {kMaxRaw, 5, 5, 5},  // empty range gives min
      {kMaxRaw, 5, 3, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleToRange(c.raw, c.min, c.max), c.want)
        << c.raw << " in [" << c.min << "," << c.max << ")";
}

TEST(Random, IntRangeCoversEveryValueEvenly) {
  Random::InitState(3);
  std::array<int, 6> counts{};
  for (int i = 0; i < 60000; ++i) {
    const int v = Random::Range(-2, 4);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 4);
    // Adding 2 moves the values -2 to 3 onto the indexes 0 to 5.
    ++counts[static_cast<size_t>(v + 2)];
  }
  // 60000 draws over six values should give 10000 each with a standard deviation of about 91, so
  // 500 is a wide margin.
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(Random::Range(9, 9), 9);
  EXPECT_EQ(Random::Range(9, -9), 9);
}

TEST(Random, FloatMappingReachesBothEndsExactly) {
  // Unlike the int form, the float form includes its upper end. The pairs also cover an empty
  // range, a reversed one and widths where rounding could push a result past the end.
  const std::pair<float, float> ranges[] = {{0, 1},   {-0.1f, 0.3f}, {1e-7f, 1e7f},
                                            {-5, -5}, {3, -2},       {-1e30f, 1e30f}};
  for (const auto& [lo, hi] : ranges) {
    SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
    EXPECT_EQ(MapRange(0, lo, hi), lo);
    EXPECT_EQ(MapRange(kMaxRaw, lo, hi), hi);
    // The counter has 64 bits because a 32-bit one could never exceed kMaxRaw and the loop would
    // not end. This step gives 257 samples for each range.
    for (uint64_t raw = 0; raw <= kMaxRaw; raw += 0x00fffffbu) {
      const float v = MapRange(static_cast<uint32_t>(raw), lo, hi);
      EXPECT_GE(v, std::min(lo, hi));
      EXPECT_LE(v, std::max(lo, hi));
    }
  }
  EXPECT_EQ(UnitInclusive(0), 0.0f);
  EXPECT_EQ(UnitInclusive(kMaxRaw), 1.0f);
  EXPECT_EQ(UnitInclusive(0xff), 0.0f);  // only the top 24 bits count
  // Starting below 0 lets the first comparison pass; after that the result may stay level but
  // never fall as the raw value grows.
  float last = -1;
  for (uint64_t raw = 0; raw <= kMaxRaw; raw += 0x0001ffffu) {
    const float u = UnitInclusive(static_cast<uint32_t>(raw));
    EXPECT_GE(u, last);
    last = u;
  }
}

TEST(Random, FloatDrawsStayInRange) {
  Random::InitState(11);
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    const float v = Random::value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
    const float r = Random::Range(-2.0f, 0.5f);
    ASSERT_GE(r, -2.0f);
    ASSERT_LE(r, 0.5f);
  }
  EXPECT_NEAR(sum / 20000, 0.5, 0.01);
}

TEST(Random, GeometricDrawsHaveTheRightShape) {
  Random::InitState(5);
  glm::vec3 sphereSum(0), surfaceSum(0);
  glm::vec2 circleSum(0);
  float maxAbs = 0;
  constexpr int kN = 5000;
  for (int i = 0; i < kN; ++i) {
    const glm::vec3 in = Random::insideUnitSphere();
    ASSERT_LE(glm::length(in), 1.0f);
    maxAbs = std::max({maxAbs, std::abs(in.x), std::abs(in.y), std::abs(in.z)});
    sphereSum += in;
    const glm::vec3 on = Random::onUnitSphere();
    // A point on the surface carries rounding error, so its length gets a tolerance, while points
    // inside must not exceed 1 at all.
    ASSERT_NEAR(glm::length(on), 1.0f, 1e-5f);
    surfaceSum += on;
    const glm::vec2 c = Random::insideUnitCircle();
    ASSERT_LE(glm::length(c), 1.0f);
    circleSum += c;
  }
  EXPECT_GT(maxAbs, 0.95f);  // fills the ball, not a smaller one
  // A shape centred on the origin averages out near zero, so a lopsided draw would show up as a
  // drift in these means.
  EXPECT_LT(glm::length(sphereSum / float(kN)), 0.05f);
  EXPECT_LT(glm::length(surfaceSum / float(kN)), 0.05f);
  EXPECT_LT(glm::length(circleSum / float(kN)), 0.05f);
}

}  // namespace
}  // namespace eng
