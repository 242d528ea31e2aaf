#pragma once
// The ORN mesh file: a little-endian binary dump of one surface (counts,
// group colours, bounds, positions, normals, inward normals, then forward and
// reverse triangle lists per group). No toolkit, no GL.
#include <cstdint>
#include <string>
#include <vector>

struct OrnMesh {
  static constexpr int kMaxGroups = 50;

  int32_t vertexCount = 0;
  int32_t groupCount = 0;
  std::vector<int32_t> triangleCounts; // groupCount entries
  std::vector<float> colours;          // 3 per group: red, green, blue
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};
  std::vector<float> positions;        // 3 per vertex
  std::vector<float> normals;          // 3 per vertex, outward
  std::vector<float> inwardNormals;    // 3 per vertex
  std::vector<std::vector<uint32_t>> forward; // 3 indices per triangle, per group
  std::vector<std::vector<uint32_t>> reverse;
};

// Writes `mesh` as an ORN file. False with `error` set on failure.
bool writeOrn(const OrnMesh& mesh, const char* path, std::string& error);
