#include "MeshAssembly.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace convert {

namespace {

constexpr size_t kMaxCount = static_cast<size_t>(std::numeric_limits<int32_t>::max());
constexpr float kEmptyMin = 1.0e38f, kEmptyMax = -1.0e38f;

uint32_t bitsOf(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

size_t hashOf(const float p[3]) {
  uint64_t h = bitsOf(p[0]) * 0x9E3779B97F4A7C15ull;
  h ^= bitsOf(p[1]) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
  h *= 0xC2B2AE3D27D4EB4Full;
  h ^= bitsOf(p[2]) + (h << 6) + (h >> 2);
  h *= 0x165667B19E3779F9ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

} // namespace

MeshAssembly::MeshAssembly(Placement placement)
    : placement_(placement),
      identity_(placement.scale == 1.0 && placement.translate[0] == 0 && placement.translate[1] == 0 &&
                placement.translate[2] == 0),
      mirrored_(placement.scale < 0) {
  table_.assign(1024, 0);
}

bool MeshAssembly::selectGroup(int input, Colour colour, std::string& error) {
  for (size_t g = 0; g < groups_.size(); ++g) {
    if (groups_[g].input == input && groups_[g].colour == colour) {
      selected_ = static_cast<int>(g);
      return true;
    }
  }
  if (groups_.size() >= static_cast<size_t>(kMaxColourGroups)) {
    error = "more than " + std::to_string(kMaxColourGroups) +
            " colour groups (materials or colours); an ORN surface holds " + std::to_string(kMaxColourGroups) +
            " and its whole-surface group";
    return false;
  }
  groups_.push_back(Group{input, colour, {}});
  selected_ = static_cast<int>(groups_.size() - 1);
  return true;
}

void MeshAssembly::grow() {
  std::vector<uint32_t> bigger(table_.size() * 2, 0);
  const size_t mask = bigger.size() - 1;
  const size_t n = vertexCount();
  for (size_t v = 0; v < n; ++v) {
    size_t slot = hashOf(&positions_[3 * v]) & mask;
    while (bigger[slot]) slot = (slot + 1) & mask;
    bigger[slot] = static_cast<uint32_t>(v + 1);
  }
  table_.swap(bigger);
}

uint32_t MeshAssembly::vertexOf(const float p[3]) {
  const size_t mask = table_.size() - 1;
  size_t slot = hashOf(p) & mask;
  while (uint32_t entry = table_[slot]) {
    const float* q = &positions_[3 * (entry - 1)];
    if (q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) return entry - 1;
    slot = (slot + 1) & mask;
  }
  const uint32_t index = static_cast<uint32_t>(vertexCount());
  positions_.insert(positions_.end(), p, p + 3);
  table_[slot] = index + 1;
  // Half full at most, so that probes stay short.
  if (2 * vertexCount() > table_.size()) grow();
  return index;
}

bool MeshAssembly::addTriangle(const float a[3], const float b[3], const float c[3], std::string& error) {
  if (selected_ < 0) selectGroup(0, kDefaultColour, error);
  const float* corners[3] = {a, b, c};
  float placed[3][3];
  for (int k = 0; k < 3; ++k) {
    for (int axis = 0; axis < 3; ++axis) {
      const float v = corners[k][axis];
      float w = identity_ ? v
                          : static_cast<float>(placement_.scale * v + placement_.translate[axis]);
      if (!std::isfinite(v) || !std::isfinite(w)) {
        error = std::isfinite(v) ? "a coordinate is out of the single-precision range after scaling"
                                 : "a vertex coordinate is not a finite number";
        return false;
      }
      placed[k][axis] = w + 0.0f; // -0 and +0 are one position
    }
  }
  if (triangleTotal_ + 1 > kMaxCount || vertexCount() + 3 > kMaxCount) {
    error = "more than 2^31 - 1 triangles or vertices";
    return false;
  }
  std::vector<uint32_t>& list = groups_[static_cast<size_t>(selected_)].indices;
  const uint32_t first = vertexOf(placed[0]), second = vertexOf(placed[1]), third = vertexOf(placed[2]);
  list.insert(list.end(), {first, mirrored_ ? third : second, mirrored_ ? second : third});
  ++triangleTotal_;
  return true;
}

OrnMesh MeshAssembly::finish() {
  OrnMesh mesh;
  const size_t n = vertexCount();
  mesh.vertexCount = static_cast<int32_t>(n);
  table_ = std::vector<uint32_t>(1024, 0);

  // Area-weighted face normals: the cross product's length is twice the
  // area, and its direction follows the winding.
  std::vector<float> normals(3 * n, 0.0f);
  for (const Group& group : groups_) {
    const std::vector<uint32_t>& list = group.indices;
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
      const float* p = &positions_[3 * list[i]];
      const float* q = &positions_[3 * list[i + 1]];
      const float* r = &positions_[3 * list[i + 2]];
      const float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
      const float w[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
      const float face[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      for (int k = 0; k < 3; ++k) {
        float* sum = &normals[3 * list[i + k]];
        sum[0] += face[0];
        sum[1] += face[1];
        sum[2] += face[2];
      }
    }
  }
  mesh.inwardNormals.resize(3 * n);
  for (size_t v = 0; v < n; ++v) {
    float* s = &normals[3 * v];
    const double length = std::sqrt(static_cast<double>(s[0]) * s[0] + static_cast<double>(s[1]) * s[1] +
                                    static_cast<double>(s[2]) * s[2]);
    for (int a = 0; a < 3; ++a) {
      s[a] = length > 0 && std::isfinite(length) ? static_cast<float>(s[a] / length) : 0.0f;
      mesh.inwardNormals[3 * v + a] = -s[a];
    }
  }

  for (int a = 0; a < 3; ++a) {
    mesh.boundsMin[a] = kEmptyMin;
    mesh.boundsMax[a] = kEmptyMax;
  }
  for (size_t v = 0; v < n; ++v)
    for (int a = 0; a < 3; ++a) {
      const float c = positions_[3 * v + a];
      if (c < mesh.boundsMin[a]) mesh.boundsMin[a] = c;
      if (c > mesh.boundsMax[a]) mesh.boundsMax[a] = c;
    }
  mesh.positions = std::move(positions_);
  mesh.normals = std::move(normals);
  positions_.clear();

  std::vector<uint32_t> whole;
  whole.reserve(3 * triangleTotal_);
  for (const Group& group : groups_) whole.insert(whole.end(), group.indices.begin(), group.indices.end());
  const Colour wholeColour = groups_.empty() ? kDefaultColour : groups_[0].colour;
  for (Group& group : groups_) {
    mesh.colours.insert(mesh.colours.end(), {group.colour.red, group.colour.green, group.colour.blue});
    mesh.forward.push_back(std::move(group.indices));
  }
  mesh.colours.insert(mesh.colours.end(), {wholeColour.red, wholeColour.green, wholeColour.blue});
  mesh.forward.push_back(std::move(whole));
  groups_.clear();
  selected_ = -1;
  triangleTotal_ = 0;

  mesh.groupCount = static_cast<int32_t>(mesh.forward.size());
  mesh.reverse.resize(mesh.forward.size());
  for (size_t g = 0; g < mesh.forward.size(); ++g) {
    const std::vector<uint32_t>& list = mesh.forward[g];
    mesh.triangleCounts.push_back(static_cast<int32_t>(list.size() / 3));
    // The same triangles, last first, each keeping its corner order.
    std::vector<uint32_t>& reversed = mesh.reverse[g];
    reversed.resize(list.size());
    const size_t count = list.size() / 3;
    for (size_t t = 0; t < count; ++t)
      std::memcpy(&reversed[3 * t], &list[3 * (count - 1 - t)], 3 * sizeof(uint32_t));
  }
  return mesh;
}

OrnMesh emptySurface() {
  MeshAssembly assembly;
  return assembly.finish();
}

} // namespace convert
