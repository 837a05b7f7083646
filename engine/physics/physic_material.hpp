// Surface properties of a collider: friction and bounciness, and how two touching
// surfaces combine them.
#pragma once

#include "engine/core/codec.hpp"

namespace eng {

// When two colliders touch, the mode with the higher value wins:
// Maximum > Multiply > Minimum > Average.
enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

// In data: "average", "minimum", "multiply", "maximum" or 0-3.
template <>
struct FieldCodec<PhysicMaterialCombine> {
  static void Read(PhysicMaterialCombine& v, const Json& j, LoadContext& ctx);
  static void Write(const PhysicMaterialCombine& v, Json& out);
  static void Copy(PhysicMaterialCombine& d, const PhysicMaterialCombine& s, CopyContext&) {
    d = s;
  }
};

struct PhysicMaterial {
  float dynamicFriction = 0.6f;  // while sliding
  float staticFriction = 0.6f;   // while resting
  float bounciness = 0.0f;       // 0..1
  PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
  PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

  bool operator==(const PhysicMaterial&) const = default;
  static void Reflect(Reflector<PhysicMaterial>& r) {
    r.Field("dynamicFriction", &PhysicMaterial::dynamicFriction)
        .Field("staticFriction", &PhysicMaterial::staticFriction)
        .Field("bounciness", &PhysicMaterial::bounciness)
        .Field("frictionCombine", &PhysicMaterial::frictionCombine)
        .Field("bounceCombine", &PhysicMaterial::bounceCombine);
  }
};

// The combined value for a pair of surfaces.
float CombineMaterialValue(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb);

}  // namespace eng
