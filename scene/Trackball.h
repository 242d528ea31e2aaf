#pragma once
// Quaternion trackball: drag rotations, composition and the rotation matrix.
// A quaternion is (x, y, z, w); the identity is (0, 0, 0, 1).

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
};

constexpr float kTrackballRadius = 0.8f;

// Height of the trackball surface above the screen point (x, y).
float sphereHeight(float x, float y);

// The rotation that carries screen point P1 to P2 (both in -1 … 1).
Quaternion dragRotation(float p1x, float p1y, float p2x, float p2y);

// dest = q1 composed with q2 (dest may alias q2). Every 98th composition in
// the program rescales dest by its squared norm.
void composeRotation(const Quaternion &q1, const Quaternion &q2, Quaternion &dest);

// Column-major 4 × 4 rotation matrix, as handed to glMultMatrixf.
void rotationMatrix(const Quaternion &q, float m[16]);

// The orientation set at start-up and by Reset: a half turn about x.
Quaternion homeOrientation();

// Compositions since the last rescale (program-wide).
extern int composeCount;
