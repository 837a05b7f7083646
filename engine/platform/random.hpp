// The one random source for game code. Seedable and identical on every platform and standard
// library: raw bits come from our own PCG32 and are mapped to ranges here, never through
// std::uniform_*_distribution. Not thread-safe; game code draws from the main thread.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace eng {

struct Random {
  struct State {
    uint64_t state = 0;
    uint64_t inc = 0;
    bool operator==(const State&) const = default;
  };

  static void InitState(uint64_t seed);  // the default seed is 1
  static State state();                  // save and restore a sequence, e.g. for replays
  static void setState(const State& s);

  static int Range(int min, int max);        // [min, max); min when max <= min
  static float Range(float min, float max);  // [min, max], both ends included
  static float value();                      // [0, 1]
  static glm::vec3 insideUnitSphere();
  static glm::vec3 onUnitSphere();
  static glm::vec2 insideUnitCircle();
  static uint32_t NextRaw();
};

// The mappings from raw 32-bit draws, exposed so their edges can be checked directly.
namespace random_detail {
// min + floor(raw * (max - min) / 2^32): raw 0 gives min, raw 2^32-1 gives max - 1.
int ScaleToRange(uint32_t raw, int min, int max);
// Top 24 bits over 2^24 - 1: raw 0 gives exactly 0, raw 2^32-1 exactly 1.
float UnitInclusive(uint32_t raw);
// min + (max - min) * UnitInclusive(raw), exact at both ends.
float MapRange(uint32_t raw, float min, float max);
}  // namespace random_detail

}  // namespace eng
