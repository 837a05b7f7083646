/*
 * Scalar, angle, vector and rotation helpers that work in degrees and keep no state of their own.
 * Angle work rests on Repeat, which DeltaAngle turns into a shortest signed turn for the lerp,
 * move and damp variants. Rotations pass through AngleAxis, Slerp and LookRotation, and degenerate
 * input such as a zero axis gives a defined result instead of a division by zero. A SmoothDamp
 * caller must keep the velocity and hand it back on the next call.
 */
#include "engine/core/math.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

namespace eng::math {

// A NaN fails both comparisons and comes back unchanged, so this does not filter bad values.
float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
// Also works with a > b: InverseLerp(10, 0, 2.5) is -7.5 / -10 = 0.75.
float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}
float Mod(float a, float b) {
  return b == 0.0f ? 0.0f : std::fmod(a, b);
}
// Uses floor rather than fmod so negative input wraps upwards: Repeat(-30, 360) is -30 + 360 =
// 330.
float Repeat(float t, float length) {
  if (length == 0.0f) return 0.0f;
  float r = t - std::floor(t / length) * length;
  // A tiny negative t rounds up to exactly `length`; that is 0 on the circle.
  if (length > 0.0f && r >= length) return 0.0f;
  return Clamp(r, 0.0f, length);
}
// Folds a sawtooth of twice the length into a triangle: with length 3, t = 4 gives 3 - |4 - 3| =
// 2.
float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}
// From 350 to 10 the wrapped difference is 20; from 10 to 350 it is 340, which becomes -20.
float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}
float LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * Clamp01(t);
}
// The tolerance is relative for large values, with a floor of about 9.5e-7 so that numbers near
// zero can still match.
bool Approximately(float a, float b) {
  return std::fabs(b - a) <
         std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8.0f);
}
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// The result is not wrapped: from 350 towards 10 with a step of 15 it returns 365. Within reach it
// returns `target` exactly as given.
float MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  if (-maxDelta < d && d < maxDelta) return target;
  return MoveTowards(current, current + d, maxDelta);
}
vec3 MoveTowards(const vec3& current, const vec3& target, float maxDistance) {
  vec3 d = target - current;
  float len = glm::length(d);
  // The zero test matters when maxDistance is negative, where the first test fails and the
  // division below would give NaN.
  if (len <= maxDistance || len == 0.0f) return target;
  return current + d / len * maxDistance;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  // Game Programming Gems 4, ch. 1.10: a critically damped spring.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance still to go is what caps the speed. The target is then pulled in to
  // match, so the real one is kept in `original` for the overshoot test.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * expo;
  float out = target + (change + temp) * expo;
  // True when the step reached or passed the real target, from either side. The result then lands
  // on it and the velocity ends at 0, so the spring does not swing back.
  if ((original - current > 0.0f) == (out > original)) {
    out = original;
    velocity = deltaTime > 0 ? (out - original) / deltaTime : 0.0f;
  }
  return out;
}
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float maxSpeed, float deltaTime) {
  // Restates the target as the nearest equivalent angle, so 350 towards 10 damps towards 370 and
  // never goes the long way round.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}
vec3 SmoothDamp(const vec3& current, const vec3& target, vec3& velocity, float smoothTime,
                float maxSpeed, float deltaTime) {
  vec3 out;
  for (int i = 0; i < 3; ++i) {
    // Per-axis damping keeps each axis critically damped; the speed cap is per axis.
    out[i] = SmoothDamp(current[i], target[i], velocity[i], smoothTime, maxSpeed, deltaTime);
  }
  return out;
}

float Angle(const vec3& from, const vec3& to) {
  float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine of parallel vectors just past 1, where Acos would return NaN.
  float d = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
  return Acos(d) * kRad2Deg;
}
// The cross product's side of `axis` gives the sign: forward to right about up is +90. A zero dot
// product counts as positive.
float SignedAngle(const vec3& from, const vec3& to, const vec3& axis) {
  float a = Angle(from, to);
  vec3 c = glm::cross(from, to);
  float s = glm::dot(axis, c) < 0.0f ? -1.0f : 1.0f;
  return a * s;
}
// q and -q are the same rotation, hence the fabs. Rotations closer than about 0.16 degrees report
// exactly 0, which RotateTowards tests for.
float Angle(const quat& a, const quat& b) {
  float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : Acos(d) * 2.0f * kRad2Deg;
}

quat AngleAxis(float degrees, const vec3& axis) {
  float len = glm::length(axis);
  if (len < 1e-9f) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}
quat Euler(float x, float y, float z) {
  return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}
quat Euler(const vec3& d) {
  return Euler(d.x, d.y, d.z);
}

// Undoes Euler(), so the two must keep the same multiplication order. Away from the poles cos(x)
// is a common factor of both Atan2 arguments and cancels out.
vec3 EulerAngles(const quat& qIn) {
  quat q = glm::normalize(qIn);
  glm::mat3 m = glm::mat3_cast(q);
  // m = Ry * Rx * Rz; m[col][row]. Element (row 1, col 2) = -sin(x).
  float sx = -m[2][1];
  sx = Clamp(sx, -1.0f, 1.0f);
  float x = Asin(sx);
  float y, z;
  // Past this limit, within about 0.8 degrees of straight up or down, cos(x) is too small for the
  // Atan2 pairs to be reliable.
  if (std::fabs(sx) < 0.9999f) {
    y = Atan2(m[2][0], m[2][2]);
    z = Atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold roll into yaw.
    y = Atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  auto wrap = [](float deg) {
    float r = Repeat(deg, 360.0f);
    // Rounding just below zero would otherwise read as 359.9999 instead of 0.
    if (r >= 360.0f - 1e-4f) r = 0.0f;
    return r;
  };
  return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}

quat LookRotation(const vec3& forwardIn, const vec3& upIn) {
  float flen = glm::length(forwardIn);
  if (flen < 1e-9f || !IsFinite(forwardIn)) return Identity();
  vec3 f = forwardIn / flen;
  vec3 up = upIn;
  vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking along the up axis: pick any perpendicular right vector.
    r = glm::cross(std::fabs(f.y) < 0.99f ? kUp : kForward, f);
  }
  r = glm::normalize(r);
  // Recomputed from f and r, so the three axes are perpendicular even when the given `up` is only
  // roughly upright.
  vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

quat RotateTowards(const quat& from, const quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  // Also keeps the division below away from zero. Otherwise the step is a fraction of the arc: 30
  // degrees of 90 gives t = 1/3.
  if (angle == 0.0f) return to;
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}
quat Slerp(const quat& a, const quat& b, float t) {
  return SlerpUnclamped(a, b, Clamp01(t));
}
quat SlerpUnclamped(const quat& a, const quat& b, float t) {
  quat z = b;
  float cosTheta = glm::dot(a, b);
  // The shorter way round.
  if (cosTheta < 0.0f) {
    // Negating all four parts leaves the rotation the same but makes the arc at most 180 degrees.
    z = -b;
    cosTheta = -cosTheta;
  }
  // For nearly equal rotations sin(angle) goes to zero, so a plain linear blend replaces the
  // division.
  if (cosTheta > 1.0f - glm::epsilon<float>())
    return quat(glm::mix(a.w, z.w, t), glm::mix(a.x, z.x, t), glm::mix(a.y, z.y, t),
                glm::mix(a.z, z.z, t));
  const float angle = Acos(cosTheta);
  return (std::sin((1.0f - t) * angle) * a + std::sin(t * angle) * z) / std::sin(angle);
}
float Asin(float x) {
  return static_cast<float>(std::asin(static_cast<double>(x)));
}
float Acos(float x) {
  return static_cast<float>(std::acos(static_cast<double>(x)));
}
float Atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
quat FromToRotation(const vec3& from, const vec3& to) {
  float la = glm::length(from), lb = glm::length(to);
  if (la < 1e-9f || lb < 1e-9f) return Identity();
  return glm::rotation(from / la, to / lb);
}

vec3 ClampMagnitude(const vec3& v, float maxLength) {
  float l = glm::length(v);
  return l > maxLength && l > 0 ? v / l * maxLength : v;
}
// Dividing by the squared length means `n` need not be a unit vector.
vec3 ProjectOnPlane(const vec3& v, const vec3& n) {
  float l2 = glm::dot(n, n);
  if (l2 < 1e-12f) return v;
  return v - n * (glm::dot(v, n) / l2);
}
float Distance(const vec3& a, const vec3& b) {
  return glm::length(a - b);
}
bool IsFinite(float v) {
  return std::isfinite(v);
}
bool IsFinite(const vec3& v) {
  return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

}  // namespace eng::math
