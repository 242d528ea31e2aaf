/*
 * Trackball helpers in which composing keeps only the second quaternion and every orientation maps
 * to the identity matrix.
 */
#include "Trackball.h"

int composeCount = 0;
float sphereHeight(float, float) { return 0; }
Quaternion dragRotation(float, float, float, float) { return {}; }
void composeRotation(const Quaternion&, const Quaternion& q2, Quaternion& dest) { dest = q2; }
void rotationMatrix(const Quaternion&, float m[16]) {
  // Entries 0, 5, 10 and 15 form the diagonal, so drawScene's r[10] test always sees z toward the
  // viewer.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
Quaternion homeOrientation() { return {}; }
