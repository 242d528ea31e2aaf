#pragma once
// A minimal 3-D vector for building the teaching model (double precision:
// the geometry is computed in doubles and stored as floats at the end).
#include <cmath>

namespace teaching {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return s * a; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) {
  double l = length(a);
  return l > 0 ? (1.0 / l) * a : a;
}
inline Vec3 lerp(Vec3 a, Vec3 b, double t) { return a + t * (b - a); }

// A point of a cross-section, in the section's own (u, v) coordinates.
struct Vec2 {
  double u = 0, v = 0;
};

inline Vec2 lerp(Vec2 a, Vec2 b, double t) { return {a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)}; }

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

inline double smoothstep(double t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return t * t * (3 - 2 * t);
}

} // namespace teaching
