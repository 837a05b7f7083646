// Colliders: the shapes the physics world knows. A collider on an object with a
// Rigidbody (on itself or a parent) moves with that body; without one it is static
// geometry (and is treated as kinematic once something moves its transform).
//
// Shapes are in the object's local space (centre and size scaled by the transform's
// world scale). Zero, negative, non-finite or huge dimensions (a box size, a radius, a
// capsule height below 0 or a direction other than 0-2, a bad mesh) are refused: the
// collider stays out of the world until its values become valid. A material value out of
// range (friction below 0 or from 1e6, bounciness outside 0..1, NaN) is replaced by the
// default material's (friction 0.6, bounciness 0) and the collider stays in.
// Each refused field is logged once per collider, naming the object and the field
// (PhysicsSystem::ValidateFields lists the same problems for the content check).
// [limit: sizes, centres and mesh vertices below 1e6 m (scaled); logged once per collider]
// [limit: positions within 1e6 m of the origin; beyond, out of the world, logged once per collider]
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/physics/layer_mask.hpp"
#include "engine/physics/physic_material.hpp"

namespace eng {

class Rigidbody;
class PhysicsSystem;
namespace physics_detail {
struct Entry;
struct BodyAccess;
}  // namespace physics_detail

// A collider's shape as the physics world builds it (world scale applied).
struct ColliderShape {
  enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh, ConvexMesh };
  Kind kind = Kind::Box;
  vec3 center{0};
  vec3 size{1};                                 // box: full size
  float radius = 0.5f;                          // sphere, capsule
  float height = 2;                             // capsule: total height, caps included
  int direction = 1;                            // capsule axis: 0 X, 1 Y, 2 Z
  const std::vector<vec3>* vertices = nullptr;  // meshes (unscaled, local)
  const std::vector<int>* triangles = nullptr;
  uint64_t meshVersion = 0;
  vec3 scale{1};
  bool operator==(const ColliderShape&) const = default;
};

class Collider : public Behaviour {
  SL_COMPONENT(Collider)
 public:
  bool isTrigger = false;
  PhysicMaterial material;

  // The body this collider moves with (on this object or a parent), or null.
  Rigidbody* attachedRigidbody() const;
  int layer() const { return gameObject()->layer; }
  // False while disabled, inactive, without a physics system, or refused as degenerate.
  bool inPhysicsWorld() const;
  // World-space bounding box as the physics world has it; false when not in the world.
  bool GetBounds(vec3& min, vec3& max) const;

  // The shape in local space, before the world scale is applied.
  virtual ColliderShape Shape() const = 0;
  // Appends world-space triangles approximating the shape (navigation builds).
  virtual void AppendTriangles(std::vector<vec3>& vertices, std::vector<int>& indices) const = 0;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<Collider>& r) {
    r.Field("isTrigger", &Collider::isTrigger).Field("material", &Collider::material);
  }

 private:
  friend class PhysicsSystem;
  friend struct physics_detail::BodyAccess;
  physics_detail::Entry* entry_ = nullptr;
  PhysicsSystem* system_ = nullptr;
  uint32_t logged_ = 0;  // refused values already logged
};

class BoxCollider : public Collider {
  SL_COMPONENT(BoxCollider)
 public:
  vec3 center{0};
  vec3 size{1, 1, 1};

  ColliderShape Shape() const override;
  void AppendTriangles(std::vector<vec3>& vertices, std::vector<int>& indices) const override;
  static void Reflect(Reflector<BoxCollider>& r) {
    r.Base<Collider>().Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
  }
};

class SphereCollider : public Collider {
  SL_COMPONENT(SphereCollider)
 public:
  vec3 center{0};
  float radius = 0.5f;

  ColliderShape Shape() const override;
  void AppendTriangles(std::vector<vec3>& vertices, std::vector<int>& indices) const override;
  static void Reflect(Reflector<SphereCollider>& r) {
    r.Base<Collider>()
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
  }
};

// Height is the full height, caps included; below 2 x radius it is a sphere.
// Height and centre may change every step (stances): the shape is updated in place.
class CapsuleCollider : public Collider {
  SL_COMPONENT(CapsuleCollider)
 public:
  vec3 center{0};
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 X, 1 Y, 2 Z

  ColliderShape Shape() const override;
  void AppendTriangles(std::vector<vec3>& vertices, std::vector<int>& indices) const override;
  static void Reflect(Reflector<CapsuleCollider>& r) {
    r.Base<Collider>()
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
  }
};

// A triangle mesh in local space. Static (or kinematic) unless `convex`, which uses
// the convex hull of the vertices and may ride on a dynamic body. A non-convex mesh
// on a dynamic body is simulated as its hull (with a log line).
class MeshCollider : public Collider {
  SL_COMPONENT(MeshCollider)
 public:
  std::vector<vec3> vertices;
  std::vector<int> triangles;  // three indices per triangle
  bool convex = false;

  // Replaces the mesh; the physics world rebuilds it on its next step.
  void SetMesh(std::vector<vec3> verts, std::vector<int> tris);
  // Call after editing `vertices` or `triangles` in place.
  void MarkMeshChanged() { ++meshVersion_; }

  ColliderShape Shape() const override;
  void AppendTriangles(std::vector<vec3>& vertices, std::vector<int>& indices) const override;
  static void Reflect(Reflector<MeshCollider>& r) {
    r.Base<Collider>()
        .Field("vertices", &MeshCollider::vertices)
        .Field("triangles", &MeshCollider::triangles)
        .Field("convex", &MeshCollider::convex);
  }

 private:
  uint64_t meshVersion_ = 1;
};

}  // namespace eng
