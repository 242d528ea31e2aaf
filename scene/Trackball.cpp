#include "Trackball.h"

#include <cmath>

int composeCount = 0;

namespace {
// Compositions between two rescales; rounding drifts the norm away from 1.
constexpr int kRescaleAfter = 97;

void cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

float sphereHeight(float x, float y) {
  const float r = kTrackballRadius;
  const float d = std::sqrt(x * x + y * y);
  if (d < r * 0.70710678118654752440f)
    return std::sqrt(r * r - d * d);
  // Outside the sphere part the ball continues as a hyperbolic sheet, so a
  // drag far from the centre still turns the scene smoothly.
  const float t = r / 1.41421356237309504880f;
  return t * t / d;
}

Quaternion dragRotation(float p1x, float p1y, float p2x, float p2y) {
  if (p1x == p2x && p1y == p2y)
    return Quaternion{};

  const float p1[3] = {p1x, p1y, sphereHeight(p1x, p1y)};
  const float p2[3] = {p2x, p2y, sphereHeight(p2x, p2y)};
  float axis[3];
  cross(p2, p1, axis);

  const float d[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
  float s = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / (2.0f * kTrackballRadius);
  if (s > 1.0f)
    s = 1.0f;
  if (s < -1.0f)
    s = -1.0f;
  const float phi = 2.0f * std::asin(s);

  const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // Points so close that the axis vanishes in single precision: no turn,
  // rather than a NaN that would poison the orientation for good.
  if (!(length > 0.0f) || !std::isfinite(length))
    return Quaternion{};
  const float sinHalf = std::sin(phi / 2.0f);
  Quaternion q;
  q.x = axis[0] / length * sinHalf;
  q.y = axis[1] / length * sinHalf;
  q.z = axis[2] / length * sinHalf;
  q.w = std::cos(phi / 2.0f);
  return q;
}

void composeRotation(const Quaternion &q1, const Quaternion &q2, Quaternion &dest) {
  // Read every input before writing: dest may be q2.
  const float a[3] = {q1.x, q1.y, q1.z};
  const float b[3] = {q2.x, q2.y, q2.z};
  const float aw = q1.w, bw = q2.w;
  float c[3];
  cross(b, a, c);
  Quaternion out;
  out.x = a[0] * bw + b[0] * aw + c[0];
  out.y = a[1] * bw + b[1] * aw + c[1];
  out.z = a[2] * bw + b[2] * aw + c[2];
  out.w = aw * bw - (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);

  if (++composeCount > kRescaleAfter) {
    composeCount = 0;
    // Dividing by the squared norm (not the norm) is enough to pull a
    // slightly drifted quaternion back towards unit length.
    const float sum = out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w;
    out.x /= sum;
    out.y /= sum;
    out.z /= sum;
    out.w /= sum;
  }
  dest = out;
}

void rotationMatrix(const Quaternion &q, float m[16]) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  m[0] = 1.0f - 2.0f * (y * y + z * z);
  m[1] = 2.0f * (x * y - z * w);
  m[2] = 2.0f * (z * x + y * w);
  m[3] = 0.0f;

  m[4] = 2.0f * (x * y + z * w);
  m[5] = 1.0f - 2.0f * (z * z + x * x);
  m[6] = 2.0f * (y * z - x * w);
  m[7] = 0.0f;

  m[8] = 2.0f * (z * x - y * w);
  m[9] = 2.0f * (y * z + x * w);
  m[10] = 1.0f - 2.0f * (y * y + x * x);
  m[11] = 0.0f;

  m[12] = 0.0f;
  m[13] = 0.0f;
  m[14] = 0.0f;
  m[15] = 1.0f;
}

Quaternion homeOrientation() { return dragRotation(0.0f, 180.0f, 0.0f, 0.0f); }
