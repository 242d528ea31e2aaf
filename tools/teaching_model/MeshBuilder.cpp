/*
 * Collects vertices and per-group triangle index lists, then finish() turns them into the float
 * arrays of an OrnMesh: area-weighted vertex normals and their negations, an axis-aligned bounding
 * box, the drawn groups followed by one group listing every triangle, and each group's triangles
 * in reverse order. Callers add vertices first and pass the returned indices to addTriangle.
 * finish is const, so it can be called at any point without changing the builder.
 */
#include "MeshBuilder.h"

#include <algorithm>
#include <stdexcept>

namespace teaching {

MeshBuilder::MeshBuilder(std::vector<Colour> groupColours)
    : colours_(std::move(groupColours)), triangles_(colours_.size()) {
  // The ORN format holds at most 50 groups, one of them the whole surface.
  if (colours_.empty() || colours_.size() >= static_cast<size_t>(OrnMesh::kMaxGroups))
    throw std::invalid_argument("a surface needs 1 to 49 colour groups");
}

uint32_t MeshBuilder::addVertex(Vec3 position) {
  // Indices start at 0 and follow insertion order, which lets shape builders compute indices as a
  // base plus an offset.
  positions_.push_back(position);
  return static_cast<uint32_t>(positions_.size() - 1);
}

void MeshBuilder::addTriangle(int group, uint32_t a, uint32_t b, uint32_t c) {
  // at() throws std::out_of_range for a group outside 0..groupCount()-1; vertex indices are not
  // checked.
  auto& list = triangles_.at(static_cast<size_t>(group));
  list.insert(list.end(), {a, b, c});
}

size_t MeshBuilder::triangleCount() const {
  size_t n = 0;
  for (const auto& list : triangles_) n += list.size() / 3;
  return n;
}

OrnMesh MeshBuilder::finish() const {
  OrnMesh mesh;
  const size_t n = positions_.size();
  mesh.vertexCount = static_cast<int32_t>(n);

  std::vector<Vec3> sums(n);
  for (const auto& list : triangles_) {
    for (size_t i = 0; i < list.size(); i += 3) {
      Vec3 a = positions_[list[i]], b = positions_[list[i + 1]], c = positions_[list[i + 2]];
      // Summing unnormalised face normals weights each face by its area, so a large face steers a
      // shared vertex normal more than a sliver does.
      Vec3 areaNormal = cross(b - a, c - a); // length = twice the area
      for (int k = 0; k < 3; ++k) sums[list[i + k]] = sums[list[i + k]] + areaNormal;
    }
  }

  mesh.positions.reserve(3 * n);
  mesh.normals.reserve(3 * n);
  mesh.inwardNormals.reserve(3 * n);
  for (int axis = 0; axis < 3; ++axis) {
    // The sentinels are replaced by the first vertex; an empty mesh reports a zero box instead.
    mesh.boundsMin[axis] = n ? 1e30f : 0.0f;
    mesh.boundsMax[axis] = n ? -1e30f : 0.0f;
  }
  for (size_t i = 0; i < n; ++i) {
    const float p[3] = {static_cast<float>(positions_[i].x), static_cast<float>(positions_[i].y),
                        static_cast<float>(positions_[i].z)};
    Vec3 normal = normalized(sums[i]);
    const float q[3] = {static_cast<float>(normal.x), static_cast<float>(normal.y),
                        static_cast<float>(normal.z)};
    for (int axis = 0; axis < 3; ++axis) {
      mesh.positions.push_back(p[axis]);
      mesh.normals.push_back(q[axis]);
      mesh.inwardNormals.push_back(-q[axis]);
      mesh.boundsMin[axis] = std::min(mesh.boundsMin[axis], p[axis]);
      mesh.boundsMax[axis] = std::max(mesh.boundsMax[axis], p[axis]);
    }
  }

  // Drawn groups, then the whole-surface group listing all their triangles.
  std::vector<uint32_t> whole;
  whole.reserve(3 * triangleCount());
  for (size_t g = 0; g < triangles_.size(); ++g) {
    mesh.forward.push_back(triangles_[g]);
    whole.insert(whole.end(), triangles_[g].begin(), triangles_[g].end());
    mesh.colours.insert(mesh.colours.end(),
                        {colours_[g].red, colours_[g].green, colours_[g].blue});
  }
  mesh.forward.push_back(std::move(whole));
  // The whole-surface group takes the first drawn group's colour.
  mesh.colours.insert(mesh.colours.end(),
                      {colours_[0].red, colours_[0].green, colours_[0].blue});

  mesh.groupCount = static_cast<int32_t>(mesh.forward.size());
  for (const auto& list : mesh.forward) {
    mesh.triangleCounts.push_back(static_cast<int32_t>(list.size() / 3));
    // The same triangles, last first (each keeps its own corner order).
    std::vector<uint32_t> reversed;
    reversed.reserve(list.size());
    // Lists always hold multiples of three, so i steps 6, 3 for two triangles and the loop stops
    // at 0; an empty list is skipped.
    for (size_t i = list.size(); i >= 3; i -= 3)
      reversed.insert(reversed.end(), {list[i - 3], list[i - 2], list[i - 1]});
    mesh.reverse.push_back(std::move(reversed));
  }
  return mesh;
}

} // namespace teaching
