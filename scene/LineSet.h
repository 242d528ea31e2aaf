#pragma once
// Optional overlay of 3-D polylines drawn as thin white lines in the scene.
#include <vector>

class LineSet {
public:
  static constexpr int kPathCapacity = 500;

  int read();   // 0 on success (also for an empty set), -1 on failure
  void draw() const;
  void translateToCentre() const;
  void clear(); // drops every line; bounds, path and shown stay

  std::vector<std::vector<float>> lines; // x, y, z per point
  std::vector<int> pointCounts;
  char path[kPathCapacity] = {};
  float boundsMin[3] = {1e38f, 1e38f, 1e38f};
  float boundsMax[3] = {-1e38f, -1e38f, -1e38f};
  bool shown = false;
};
