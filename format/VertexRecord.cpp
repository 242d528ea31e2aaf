#include "VertexRecord.h"

#include <cmath>
#include <initializer_list>

void addFaceNormal(VertexRecord* records, size_t count, uint32_t i0, uint32_t i1, uint32_t i2) {
  if (i0 >= count || i1 >= count || i2 >= count) return;
  const float* A = records[i0].position;
  const float* B = records[i1].position;
  const float* C = records[i2].position;
  float nx = (B[1] - A[1]) * (C[2] - B[2]) - (B[2] - A[2]) * (C[1] - B[1]);
  float ny = (B[2] - A[2]) * (C[0] - B[0]) - (B[0] - A[0]) * (C[2] - B[2]);
  float nz = (B[0] - A[0]) * (C[1] - B[1]) - (B[1] - A[1]) * (C[0] - B[0]);
  float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Degenerate (zero area), or so large or broken that the length is not a
  // finite positive number: skipped, so no NaN reaches the normals.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  nx /= length;
  ny /= length;
  nz /= length;
  for (uint32_t i : {i0, i1, i2}) {
    float* normal = records[i].normal;
    normal[0] += nx;
    normal[1] += ny;
    normal[2] += nz;
  }
}

void finishNormal(VertexRecord& record) {
  float* normal = record.normal;
  float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  if (length > 0.0f && std::isfinite(length)) {
    const float s = 1.0f / length;
    if (std::isfinite(s)) {
      for (int a = 0; a < 3; ++a) normal[a] *= s;
    } else { // a subnormal length: 1 / length overflows, dividing does not
      for (int a = 0; a < 3; ++a) normal[a] /= length;
    }
  } else {
    // Zero (only degenerate triangles, or none): stays zero, never NaN.
    for (int a = 0; a < 3; ++a) normal[a] = 0.0f;
  }
  for (int a = 0; a < 3; ++a) record.inwardNormal[a] = normal[a] == 0.0f ? 0.0f : -normal[a];
}
