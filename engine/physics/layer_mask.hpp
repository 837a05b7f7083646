// 32-bit layer masks: bit n stands for layer n (0-31).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/codec.hpp"

namespace eng {

// A value type over one 32-bit word. The constructors convert implicitly, so a plain integer can
// be passed where a mask is expected, and the operators work on the bits directly. A
// default-constructed mask holds no layer.
struct LayerMask {
  uint32_t value = 0;

  constexpr LayerMask() = default;
  // From a bit pattern, e.g. `1 << 13` or `~(1 << 11)`.
  constexpr LayerMask(uint32_t bits) : value(bits) {}  // NOLINT(google-explicit-constructor)
  // `~(1 << 11)` is a negative int; the conversion to unsigned keeps its bit pattern, giving
  // 0xFFFFF7FF.
  constexpr LayerMask(int bits) : value(static_cast<uint32_t>(bits)) {}  // NOLINT

  static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
  static constexpr LayerMask Nothing() { return LayerMask(0u); }
  // Numbers outside 0-31 are skipped, since shifting by them would be undefined. {0, 10, 40} gives
  // 1 + 1024 = 1025.
  static constexpr LayerMask FromLayers(std::initializer_list<int> layers) {
    uint32_t v = 0;
    for (int l : layers)
      if (l >= 0 && l < 32) v |= 1u << l;
    return LayerMask(v);
  }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && (value & (1u << layer)) != 0;
  }
  constexpr LayerMask operator|(LayerMask o) const { return LayerMask(value | o.value); }
  constexpr LayerMask operator&(LayerMask o) const { return LayerMask(value & o.value); }
  constexpr LayerMask operator~() const { return LayerMask(~value); }
  constexpr bool operator==(const LayerMask&) const = default;
};

// In data: an integer bit pattern, or an array of layer numbers ([0, 10, 13]).
template <>
struct FieldCodec<LayerMask> {
  static void Read(LayerMask& m, const Json& j, LoadContext& ctx) {
    if (data::IsInteger(j)) {
      m.value = static_cast<uint32_t>(data::GetInt(j));
      return;
    }
    if (data::IsArray(j)) {
      // Collected in a local so that a bad element leaves `m` as it was. [0, 10, 13] gives 1 +
      // 1024 + 8192 = 9217.
      uint32_t v = 0;
      for (size_t i = 0; i < data::Size(j); ++i) {
        const Json& e = data::At(j, i);
        // A non-integer element becomes -1 and so fails the same range check.
        const int layer = data::IsInteger(e) ? static_cast<int>(data::GetInt(e)) : -1;
        if (layer < 0 || layer > 31) {
          ctx.Error("expected layer numbers 0-31");
          return;
        }
        v |= 1u << layer;
      }
      m.value = v;
      return;
    }
    ctx.Error("expected a layer mask (an integer or an array of layer numbers)");
  }
  // Written as an integer even if the data used the array form.
  static void Write(const LayerMask& m, Json& out) { data::SetUnsigned(out, m.value); }
  static void Copy(LayerMask& d, const LayerMask& s, CopyContext&) { d = s; }
};

}  // namespace eng
