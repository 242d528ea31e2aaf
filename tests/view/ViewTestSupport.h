#pragma once
// Hand-made surfaces for the view's tests: one triangle in the separate-array
// layout with two groups (one coloured, then the whole-surface group).
#include "SurfaceModel.h"

#include <algorithm>
#include <memory>

inline std::unique_ptr<SurfaceModel> makeTriangleModel(const float a[3], const float b[3], const float c[3],
                                                       const float colour[3] = nullptr) {
  auto model = std::make_unique<SurfaceModel>("hand-made");
  model->vertexCount = 3;
  model->groupCount = 2;
  model->positions = {a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
  model->normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  model->inwardNormals = {0, 0, -1, 0, 0, -1, 0, 0, -1};
  model->forwardIndices = {{0, 1, 2}, {0, 1, 2}};
  model->reverseIndices = {{0, 2, 1}, {0, 2, 1}};
  for (int g = 0; g < 2; ++g) {
    model->triangleCount[g] = 1;
    for (int k = 0; k < 3; ++k)
      model->groupColour[g][k] = colour ? colour[k] : 1.0f;
  }
  for (int k = 0; k < 3; ++k) {
    model->boundsMin[k] = std::min(a[k], std::min(b[k], c[k]));
    model->boundsMax[k] = std::max(a[k], std::max(b[k], c[k]));
  }
  return model;
}

// A model that only occupies a box (its triangle lies far behind the camera
// of every test, so it never covers a pixel that a test reads).
inline std::unique_ptr<SurfaceModel> makeBoxModel(const float boxMin[3], const float boxMax[3]) {
  const float a[3] = {0, 0, 1e4f}, b[3] = {1, 0, 1e4f}, c[3] = {0, 1, 1e4f};
  auto model = makeTriangleModel(a, b, c);
  for (int k = 0; k < 3; ++k) {
    model->boundsMin[k] = boxMin[k];
    model->boundsMax[k] = boxMax[k];
  }
  return model;
}
