// Physical values taken from components: which are refused, what is used instead, and the
// one log line per refused value and component.
#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/physics/physics_internal.hpp"

namespace eng {

namespace physics_detail {

namespace {

using physics_detail::kHuge;

std::string Show(float v) {
  return fmt::format("{}", v);
}
std::string Show(const vec3& v) {
  return fmt::format("({}, {}, {})", v.x, v.y, v.z);
}

// isfinite turns away NaN and both infinities. Both ends are exclusive, so 0 and kHuge itself are
// refused.
bool Positive(float v) {
  return std::isfinite(v) && v > 0 && v < kHuge;
}
// Differs from Positive only in letting 0 through, for settings where zero means no effect, such
// as drag or friction.
bool NonNegative(float v) {
  return std::isfinite(v) && v >= 0 && v < kHuge;
}

// The limit is written out in these texts while the tests use kHuge, so changing kHuge means
// changing the wording too.
constexpr const char* kPositive = "must be above 0 and below 1e6";
constexpr const char* kNonNegative = "must be from 0 to below 1e6";

// Joins the parts into one entry: type "SphereCollider", field "radius" and value "-3" give the
// field "SphereCollider.radius" and the message "must be above 0 and below 1e6, is -3". The bit
// identifies the field to SafeMaterial and WarnOnce.
void Add(std::vector<FieldProblem>& out, uint32_t bit, const std::string& type, const char* field,
         const char* rule, const std::string& value) {
  out.push_back({bit, type + "." + field, std::string(rule) + ", is " + value});
}

}  // namespace

// Appends to out without clearing it, so ValidateFields can gather shape and material problems in
// one list. An untouched out means the shape is accepted.
void ShapeProblems(const ColliderShape& s, const std::string& type,
                   std::vector<FieldProblem>& out) {
  using K = ColliderShape::Kind;
  if (s.kind != K::Mesh && s.kind != K::ConvexMesh && !Sane(s.center))
    Add(out, kCenter, type, "center", "must be finite and within 1e6", Show(s.center));
  switch (s.kind) {
    case K::Box:
      if (!Positive(s.size.x) || !Positive(s.size.y) || !Positive(s.size.z))
        Add(out, kSize, type, "size", "must be above 0 and below 1e6 on every axis", Show(s.size));
      break;
    case K::Capsule:
      if (!NonNegative(s.height)) Add(out, kHeight, type, "height", kNonNegative, Show(s.height));
      if (s.direction < 0 || s.direction > 2)
        Add(out, kDirection, type, "direction", "must be 0, 1 or 2", std::to_string(s.direction));
      // A capsule has a radius as well, so it shares the sphere's check.
      [[fallthrough]];
    case K::Sphere:
      if (!Positive(s.radius)) Add(out, kRadius, type, "radius", kPositive, Show(s.radius));
      break;
    case K::Mesh:
    case K::ConvexMesh: {
      // The pointer tests come first, because everything below dereferences both arrays.
      if (!s.vertices || !s.triangles || s.vertices->empty()) {
        // Nothing else about an empty mesh is worth a second line.
        out.push_back({kVertices, type + ".vertices", "must not be empty"});
        break;
      }
      // Stops at the first bad vertex, so a mesh with thousands of them still yields one entry.
      for (const vec3& v : *s.vertices) {
        if (!Sane(v)) {
          Add(out, kVertices, type, "vertices", "must be finite and within 1e6", Show(v));
          break;
        }
      }
      // Only a plain Mesh needs whole triangles: 7 indices are refused here but pass for a
      // ConvexMesh, whose indices still go through the range check below.
      if (s.kind == K::Mesh && (s.triangles->empty() || s.triangles->size() % 3 != 0)) {
        out.push_back({kTriangles, type + ".triangles", "must hold three indices per triangle"});
        break;
      }
      for (int i : *s.triangles) {
        // With 4 vertices the valid indices are 0 to 3. The sign is tested before the cast to the
        // unsigned size_t.
        if (i < 0 || static_cast<size_t>(i) >= s.vertices->size()) {
          Add(out, kTriangles, type, "triangles", "must index the vertices", std::to_string(i));
          break;
        }
      }
      break;
    }
  }
}

void MaterialProblems(const PhysicMaterial& m, const std::string& type,
                      std::vector<FieldProblem>& out) {
  if (!NonNegative(m.dynamicFriction))
    Add(out, kDynamicFriction, type, "material.dynamicFriction", kNonNegative,
        Show(m.dynamicFriction));
  if (!NonNegative(m.staticFriction))
    Add(out, kStaticFriction, type, "material.staticFriction", kNonNegative,
        Show(m.staticFriction));
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(m.bounciness >= 0 && m.bounciness <= 1))
    Add(out, kBounciness, type, "material.bounciness", "must be from 0 to 1", Show(m.bounciness));
}

void BodyProblems(const Rigidbody& rb, std::vector<FieldProblem>& out) {
  const std::string& type = rb.Type().name;
  // A kinematic body's mass is never used.
  if (!rb.isKinematic && !Positive(rb.mass))
    Add(out, kMass, type, "mass", kPositive, Show(rb.mass));
  if (!NonNegative(rb.drag)) Add(out, kDrag, type, "drag", kNonNegative, Show(rb.drag));
  if (!NonNegative(rb.angularDrag))
    Add(out, kAngularDrag, type, "angularDrag", kNonNegative, Show(rb.angularDrag));
  if (!NonNegative(rb.maxAngularVelocity))
    Add(out, kMaxAngularVelocity, type, "maxAngularVelocity", kNonNegative,
        Show(rb.maxAngularVelocity));
}

// Returns true only when a line was logged. The path is looked up after the bit check, so a value
// refused on every step doesn't pay for it again.
bool WarnOnce(Component& c, uint32_t& mask, uint32_t bit, const std::string& field,
              const std::string& message) {
  if (!FirstTime(mask, bit)) return false;
  spdlog::warn("physics: {} on \"{}\" refused: {}", field, PathOf(c.gameObject()), message);
  return true;
}

namespace {

// Returns v when it passes, otherwise the fallback. The component's field is left as it was, so a
// corrected value is used from the next call. A mass of -3 stays -3 on the Rigidbody while the
// caller gets 1.
float SafeSetting(Rigidbody& rb, uint32_t bit, const char* field, float v, bool positive,
                  float fallback) {
  if (positive ? Positive(v) : NonNegative(v)) return v;
  WarnOnce(rb, BodyAccess::logged(rb), bit, std::string("Rigidbody.") + field,
           fmt::format("{}, is {}; using {}", positive ? kPositive : kNonNegative, v, fallback));
  return fallback;
}

}  // namespace

// Judges the mass whatever isKinematic says, unlike BodyProblems.
float SafeMass(Rigidbody& rb) {
  return SafeSetting(rb, kMass, "mass", rb.mass, true, 1.0f);
}
float SafeDrag(Rigidbody& rb) {
  return SafeSetting(rb, kDrag, "drag", rb.drag, false, 0.0f);
}
float SafeAngularDrag(Rigidbody& rb) {
  return SafeSetting(rb, kAngularDrag, "angularDrag", rb.angularDrag, false, 0.05f);
}
float SafeMaxAngularVelocity(Rigidbody& rb) {
  return SafeSetting(rb, kMaxAngularVelocity, "maxAngularVelocity", rb.maxAngularVelocity, false,
                     7.0f);
}

// Works on a copy and replaces just the refused fields: with a bounciness of 1.5 and valid
// frictions, only the bounciness falls back to the PhysicMaterial default. The collider's own
// material isn't changed.
PhysicMaterial SafeMaterial(Collider& c) {
  std::vector<FieldProblem> problems;
  MaterialProblems(c.material, c.Type().name, problems);
  PhysicMaterial m = c.material;
  const PhysicMaterial defaults;
  for (const FieldProblem& p : problems) {
    // Each entry from MaterialProblems carries one bit, so one of the tests below sets this for
    // the log line.
    float used = 0;
    if (p.bit == kDynamicFriction) used = m.dynamicFriction = defaults.dynamicFriction;
    if (p.bit == kStaticFriction) used = m.staticFriction = defaults.staticFriction;
    if (p.bit == kBounciness) used = m.bounciness = defaults.bounciness;
    WarnOnce(c, BodyAccess::logged(c), p.bit, p.field,
             fmt::format("{}; using {}", p.message, used));
  }
  return m;
}

}  // namespace physics_detail

// Logs nothing and leaves the warn-once masks alone, so checking a component here doesn't use up
// its later warning.
std::vector<std::string> PhysicsSystem::ValidateFields(const Component& c) {
  std::vector<physics_detail::FieldProblem> problems;
  if (auto* col = dynamic_cast<const Collider*>(&c)) {
    physics_detail::ShapeProblems(col->Shape(), c.Type().name, problems);
    physics_detail::MaterialProblems(col->material, c.Type().name, problems);
  } else if (auto* rb = dynamic_cast<const Rigidbody*>(&c)) {
    physics_detail::BodyProblems(*rb, problems);
  }
  std::vector<std::string> out;
  for (const auto& p : problems) out.push_back("field \"" + p.field + "\": " + p.message);
  return out;
}

}  // namespace eng
