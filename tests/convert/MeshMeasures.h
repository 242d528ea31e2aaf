#pragma once
// Figures the converter tests measure on a written mesh, independently of
// how the converter computes its own.
#include "OrnFormat.h"

namespace convert_test {

// Signed volume of the whole-surface group (its last forward list):
// positive when the triangles wind counter-clockwise seen from outside.
inline double signedVolume(const OrnMesh& mesh) {
  double volume = 0;
  const auto& all = mesh.forward.back();
  for (size_t i = 0; i + 2 < all.size(); i += 3) {
    const float* p = &mesh.positions[3 * all[i]];
    const float* q = &mesh.positions[3 * all[i + 1]];
    const float* r = &mesh.positions[3 * all[i + 2]];
    volume += (p[0] * (q[1] * r[2] - q[2] * r[1]) + p[1] * (q[2] * r[0] - q[0] * r[2]) +
               p[2] * (q[0] * r[1] - q[1] * r[0])) / 6.0;
  }
  return volume;
}

} // namespace convert_test
