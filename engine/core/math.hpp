// Maths helpers the game code expects from a game engine.
//
// Coordinate convention: +X right, +Y up, +Z forward (left-handed, like most game
// editors). Angles are degrees. Euler angles apply roll (Z), then pitch (X), then
// yaw (Y): q = yaw * pitch * roll. The renderer mirrors Z when building GL matrices.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  bool operator==(const Color&) const = default;
};

namespace math {

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;
inline constexpr float kEpsilon = 1e-5f;

inline constexpr vec3 kForward{0, 0, 1};
inline constexpr vec3 kUp{0, 1, 0};
inline constexpr vec3 kRight{1, 0, 0};

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
float InverseLerp(float a, float b, float v);
float LerpAngle(float a, float b, float t);
// Floating modulo with the result taking the dividend's sign (like C's fmod).
float Mod(float a, float b);
// Wraps into [0, length).
float Repeat(float t, float length);
float PingPong(float t, float length);
// Shortest signed difference from `current` to `target`, in (-180, 180].
float DeltaAngle(float current, float target);
bool Approximately(float a, float b);
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
vec3 MoveTowards(const vec3& current, const vec3& target, float maxDistance);
// Critically damped spring towards target; `velocity` carries state between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float maxSpeed, float deltaTime);
vec3 SmoothDamp(const vec3& current, const vec3& target, vec3& velocity, float smoothTime,
                float maxSpeed, float deltaTime);

// Unsigned angle between two vectors in degrees, [0, 180].
float Angle(const vec3& from, const vec3& to);
// Signed angle from `from` to `to` about `axis`.
float SignedAngle(const vec3& from, const vec3& to, const vec3& axis);
// Angle between two rotations in degrees.
float Angle(const quat& a, const quat& b);

quat Euler(const vec3& degrees);
quat Euler(float x, float y, float z);
// Euler angles in [0, 360) that rebuild `q` with Euler().
vec3 EulerAngles(const quat& q);
quat AngleAxis(float degrees, const vec3& axis);
// Rotation whose +Z looks along `forward` with +Y as close to `up` as possible.
quat LookRotation(const vec3& forward, const vec3& up = kUp);
quat RotateTowards(const quat& from, const quat& to, float maxDegrees);
quat Slerp(const quat& a, const quat& b, float t);
// Slerp without the clamp of t, as glm::slerp computes it but through Acos below.
quat SlerpUnclamped(const quat& a, const quat& b, float t);

// asin, acos and atan2 for floats. The C library's float versions differ in their last bits
// between its x86-64 and arm64 builds, enough for a seeded match to play out differently;
// its double versions round alike on both, so these go through double. Game and engine
// code use these, never the std:: or glm:: float forms (a test scans the sources).
float Asin(float x);
float Acos(float x);
float Atan2(float y, float x);
quat FromToRotation(const vec3& from, const vec3& to);
inline constexpr quat Identity() {
  return quat(1, 0, 0, 0);
}

vec3 ClampMagnitude(const vec3& v, float maxLength);
vec3 ProjectOnPlane(const vec3& v, const vec3& normal);
float Distance(const vec3& a, const vec3& b);
bool IsFinite(const vec3& v);
bool IsFinite(float v);

}  // namespace math
}  // namespace eng
