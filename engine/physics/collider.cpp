/*
 * Colliders describe themselves in two ways, both from the same local-space fields. Shape packs
 * the parameters into a ColliderShape, while AppendTriangles turns them into world-space triangles
 * added to the caller's buffers, so several colliders can share one vertex and index list.
 * OnEnable and OnDisable join and leave the physics system; the queries at the end read the entry_
 * held for the collider and have a fallback or a false result when there is none.
 */
#include "engine/physics/collider.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/physics/physics_internal.hpp"
#include "engine/physics/rigidbody.hpp"

namespace eng {

void FieldCodec<PhysicMaterialCombine>::Read(PhysicMaterialCombine& v, const Json& j,
                                             LoadContext& ctx) {
  static const char* kNames[] = {"average", "minimum", "multiply", "maximum"};
  if (j.is_number_integer()) {
    int i = j.get<int>();
    if (i >= 0 && i <= 3) {
      v = static_cast<PhysicMaterialCombine>(i);
      return;
    }
  } else if (j.is_string()) {
    for (int i = 0; i < 4; ++i) {
      if (j.get<std::string>() == kNames[i]) {
        v = static_cast<PhysicMaterialCombine>(i);
        return;
      }
    }
  }
  // Out-of-range integers, unknown names and other JSON types all end here, with v left as it was.
  ctx.Error("expected \"average\", \"minimum\", \"multiply\" or \"maximum\"");
}

void FieldCodec<PhysicMaterialCombine>::Write(const PhysicMaterialCombine& v, Json& out) {
  static const char* kNames[] = {"average", "minimum", "multiply", "maximum"};
  int i = static_cast<int>(v);
  // A value outside the four names is written as its bare number, which Read would reject.
  out = (i >= 0 && i <= 3) ? Json(kNames[i]) : Json(i);
}

ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.center = center;
  s.size = size;
  return s;
}

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

ColliderShape MeshCollider::Shape() const {
  ColliderShape s;
  s.kind = convex ? ColliderShape::Kind::ConvexMesh : ColliderShape::Kind::Mesh;
  // These point into the collider's own vectors, so the returned shape must not outlive the
  // collider or be used across a SetMesh without a fresh look at the data.
  s.vertices = &vertices;
  s.triangles = &triangles;
  s.meshVersion = meshVersion_;
  return s;
}

void MeshCollider::SetMesh(std::vector<vec3> verts, std::vector<int> tris) {
  vertices = std::move(verts);
  triangles = std::move(tris);
  // Shape returns the same two addresses before and after the swap, so only this number shows that
  // the contents changed.
  ++meshVersion_;
}

namespace {

void AppendLocal(const Transform& t, const std::vector<vec3>& local, const std::vector<int>& tris,
                 std::vector<vec3>& vertices, std::vector<int>& indices) {
  // Taken before the vertices are added: with 8 already in the buffer, local index 2 becomes 10.
  int base = static_cast<int>(vertices.size());
  glm::mat4 m = t.localToWorld();
  for (const vec3& v : local) vertices.push_back(vec3(m * vec4(v, 1.0f)));
  for (int i : tris) indices.push_back(base + i);
}

// A unit sphere made of stacks and slices; enough for navigation and debug drawing.
void SphereMesh(const vec3& c, float r, float halfCylinder, int axis, std::vector<vec3>& v,
                std::vector<int>& t) {
  const int stacks = 6, slices = 8;
  for (int i = 0; i <= stacks; ++i) {
    float phi = static_cast<float>(M_PI) * static_cast<float>(i) / stacks;
    float y = std::cos(phi), ring = std::sin(phi);
    // Rings 0 to 3 shift one way and 4 to 6 the other, so the quads between rings 3 and 4 stretch
    // over the straight part. A halfCylinder of 0 gives a sphere.
    float shift = (i <= stacks / 2) ? halfCylinder : -halfCylinder;
    for (int j = 0; j < slices; ++j) {
      float th = 2.0f * static_cast<float>(M_PI) * static_cast<float>(j) / slices;
      vec3 p(ring * std::cos(th) * r, y * r + shift, ring * std::sin(th) * r);
      if (axis == 0) p = vec3(p.y, p.x, p.z);
      if (axis == 2) p = vec3(p.x, p.z, p.y);
      v.push_back(c + p);
    }
  }
  for (int i = 0; i < stacks; ++i) {
    for (int j = 0; j < slices; ++j) {
      // The modulo closes the ring: in stack 0, slice 7 joins vertex 7 to vertex 0.
      int a = i * slices + j, b = i * slices + (j + 1) % slices;
      int cc = a + slices, d = b + slices;
      t.insert(t.end(), {a, cc, b, b, cc, d});
    }
  }
}

}  // namespace

void BoxCollider::AppendTriangles(std::vector<vec3>& vertices, std::vector<int>& indices) const {
  vec3 h = 0.5f * size;
  std::vector<vec3> v;
  // Bits 0, 1 and 2 of i choose the sign of x, y and z, so corner 5 is (+x, -y, +z). The face
  // table below relies on this numbering.
  for (int i = 0; i < 8; ++i)
    v.push_back(center + vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
  // Outward faces, counter-clockwise seen from outside in a left-handed, Y-up frame.
  std::vector<int> t = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  AppendLocal(transform(), v, t, vertices, indices);
}

void SphereCollider::AppendTriangles(std::vector<vec3>& vertices, std::vector<int>& indices) const {
  std::vector<vec3> v;
  std::vector<int> t;
  SphereMesh(center, radius, 0, 1, v, t);
  AppendLocal(transform(), v, t, vertices, indices);
}

void CapsuleCollider::AppendTriangles(std::vector<vec3>& vertices,
                                      std::vector<int>& indices) const {
  std::vector<vec3> v;
  std::vector<int> t;
  // The height includes both caps: height 2 and radius 0.5 leave 0.5 each way, putting the poles
  // at ±1 from the centre. A height under twice the radius is clamped to a sphere.
  SphereMesh(center, radius, std::max(0.0f, 0.5f * height - radius), direction, v, t);
  AppendLocal(transform(), v, t, vertices, indices);
}

void MeshCollider::AppendTriangles(std::vector<vec3>& verts, std::vector<int>& indices) const {
  // One bad index or an incomplete triangle drops the whole mesh, before anything is appended to
  // the caller's buffers.
  if (triangles.size() % 3 != 0) return;
  for (int i : triangles)
    if (i < 0 || static_cast<size_t>(i) >= vertices.size()) return;
  AppendLocal(transform(), vertices, triangles, verts, indices);
}

// ---- in the physics world ----

void Collider::OnEnable() {
  if (PhysicsSystem* s = physics_detail::SystemFor(*this)) s->AddCollider(this);
}

void Collider::OnDisable() {
  if (system_) system_->RemoveCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // An existing entry decides the answer, even a null one. Without it the search starts at this
  // object and climbs, so the nearest Rigidbody wins.
  if (entry_) return entry_->rb;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb;
  }
  return nullptr;
}

bool Collider::inPhysicsWorld() const {
  return entry_ && entry_->inWorld;
}

bool Collider::GetBounds(vec3& mn, vec3& mx) const {
  if (!entry_ || !entry_->inWorld) return false;
  btVector3 a, b;
  // Passing the body's world transform makes the box world-space and axis-aligned; on the false
  // return above, mn and mx stay untouched.
  entry_->body->getCollisionShape()->getAabb(entry_->body->getWorldTransform(), a, b);
  mn = G(a);
  mx = G(b);
  return true;
}

}  // namespace eng
