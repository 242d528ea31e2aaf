#include "MeshAssembly.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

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

MeshAssembly::MeshAssembly(Placement placement, SurfaceOptions surface)
    : placement_(placement),
      surface_(surface),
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

namespace {

// Twice the area times the unit normal of triangle (p, q, r), following its
// winding; in double so that thin triangles keep their direction.
void faceCross(const float* p, const float* q, const float* r, double out[3]) {
  const double u[3] = {double(q[0]) - p[0], double(q[1]) - p[1], double(q[2]) - p[2]};
  const double w[3] = {double(r[0]) - p[0], double(r[1]) - p[1], double(r[2]) - p[2]};
  out[0] = u[1] * w[2] - u[2] * w[1];
  out[1] = u[2] * w[0] - u[0] * w[2];
  out[2] = u[0] * w[1] - u[1] * w[0];
}

// Union-find over corners: the root of a set is its smallest corner.
uint32_t rootOf(std::vector<uint32_t>& parent, uint32_t c) {
  while (parent[c] != c) {
    parent[c] = parent[parent[c]];
    c = parent[c];
  }
  return c;
}

void join(std::vector<uint32_t>& parent, uint32_t a, uint32_t b) {
  a = rootOf(parent, a);
  b = rootOf(parent, b);
  if (a < b) parent[b] = a;
  else if (b < a) parent[a] = b;
}

// Faces folded flat onto each other (normals within about 1 degree of
// opposite) are never joined, whatever the crease angle: their normals
// would cancel.
constexpr double kBackToBack = -0.9998;

// Faces sharing one edge compared pairwise up to this many; past it (only a
// deliberately odd file puts so many faces on one edge) each face is
// compared with this many neighbours in the list, so the work stays linear.
constexpr size_t kPairwiseFaces = 32;

constexpr double kPi = 3.14159265358979323846;

} // namespace

void MeshAssembly::orient(std::vector<TurnedInput>* turned) {
  int inputs = 0;
  for (const Group& group : groups_) inputs = std::max(inputs, group.input + 1);
  std::vector<uint64_t> edges;
  for (int input = 0; input < inputs; ++input) {
    // The signed volume first (cheap): only a negative one needs the edges.
    // Tetrahedra from a point of the input keep the numbers small, whatever
    // the surface's distance from the origin.
    double volume = 0;
    const float* reference = nullptr;
    float low[3] = {kEmptyMin, kEmptyMin, kEmptyMin}, high[3] = {kEmptyMax, kEmptyMax, kEmptyMax};
    for (const Group& group : groups_) {
      if (group.input != input) continue;
      const std::vector<uint32_t>& list = group.indices;
      for (size_t i = 0; i + 2 < list.size(); i += 3) {
        const float* p = &positions_[3 * list[i]];
        const float* q = &positions_[3 * list[i + 1]];
        const float* r = &positions_[3 * list[i + 2]];
        if (!reference) reference = p;
        for (int k = 0; k < 3; ++k) {
          low[k] = std::min({low[k], p[k], q[k], r[k]});
          high[k] = std::max({high[k], p[k], q[k], r[k]});
        }
        const double a[3] = {double(p[0]) - reference[0], double(p[1]) - reference[1], double(p[2]) - reference[2]};
        const double b[3] = {double(q[0]) - reference[0], double(q[1]) - reference[1], double(q[2]) - reference[2]};
        const double c[3] = {double(r[0]) - reference[0], double(r[1]) - reference[1], double(r[2]) - reference[2]};
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
      }
    }
    // A shell that encloses next to nothing (a sheet drawn from both sides)
    // has no inside to speak of; rounding alone decides its sign.
    double extent = 0;
    for (int k = 0; k < 3; ++k) extent = std::max(extent, double(high[k]) - low[k]);
    if (!(volume < -1e-9 * extent * extent * extent)) continue;

    // Closed and consistent: every edge of the proper triangles, as (low,
    // high, direction), comes exactly twice, once each way.
    edges.clear();
    for (const Group& group : groups_) {
      if (group.input != input) continue;
      const std::vector<uint32_t>& list = group.indices;
      for (size_t i = 0; i + 2 < list.size(); i += 3) {
        const uint32_t v[3] = {list[i], list[i + 1], list[i + 2]};
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;
        for (int k = 0; k < 3; ++k) {
          const uint64_t a = v[k], b = v[(k + 1) % 3];
          edges.push_back(a < b ? (a << 33 | b << 1) : (b << 33 | a << 1 | 1));
        }
      }
    }
    std::sort(edges.begin(), edges.end());
    bool closed = !edges.empty();
    for (size_t e = 0; e < edges.size() && closed; e += 2)
      closed = e + 1 < edges.size() && (edges[e] >> 1) == (edges[e + 1] >> 1) && (edges[e] & 1) == 0 &&
               (edges[e + 1] & 1) == 1 && (e + 2 >= edges.size() || (edges[e + 2] >> 1) != (edges[e] >> 1));
    if (!closed) continue;
    if (!surface_.keepWinding) {
      for (Group& group : groups_)
        if (group.input == input)
          for (size_t i = 0; i + 2 < group.indices.size(); i += 3) std::swap(group.indices[i + 1], group.indices[i + 2]);
    }
    if (turned) turned->push_back(TurnedInput{input, volume});
  }
  std::vector<uint64_t>().swap(edges);
}

OrnMesh MeshAssembly::finish(std::vector<TurnedInput>* turned) {
  orient(turned);
  table_ = std::vector<uint32_t>(1024, 0);
  const size_t positionCount = vertexCount();

  // Corners are numbered in 32 bits below.
  if (3 * triangleTotal_ >= UINT32_MAX) throw std::length_error("more than 1,431,655,764 triangles in one surface");

  // Every corner, groups in order: corner c belongs to face c / 3.
  std::vector<uint32_t> corners;
  corners.reserve(3 * triangleTotal_);
  for (const Group& group : groups_) corners.insert(corners.end(), group.indices.begin(), group.indices.end());
  const size_t faceCount = corners.size() / 3;
  std::vector<double> faces(3 * faceCount);
  std::vector<uint8_t> proper(faceCount); // three distinct corners and an area
  for (size_t f = 0; f < faceCount; ++f) {
    const uint32_t* v = &corners[3 * f];
    faceCross(&positions_[3 * v[0]], &positions_[3 * v[1]], &positions_[3 * v[2]], &faces[3 * f]);
    const double* n = &faces[3 * f];
    proper[f] = v[0] != v[1] && v[1] != v[2] && v[2] != v[0] && (n[0] != 0 || n[1] != 0 || n[2] != 0) &&
                std::isfinite(n[0] + n[1] + n[2]);
  }

  // The corners at each position, in corner order.
  std::vector<uint32_t> first(positionCount + 1, 0), around(corners.size());
  for (uint32_t v : corners) ++first[v + 1];
  for (size_t v = 0; v < positionCount; ++v) first[v + 1] += first[v];
  {
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (size_t c = 0; c < corners.size(); ++c) around[fill[corners[c]]++] = static_cast<uint32_t>(c);
  }

  // Join the corners of faces that share an edge through the position and
  // meet at less than the crease angle.
  const double cosCrease = std::cos(std::min(std::max(surface_.creaseDegrees, 0.0), 180.0) * kPi / 180.0);
  std::vector<uint32_t> parent(corners.size());
  for (size_t c = 0; c < parent.size(); ++c) parent[c] = static_cast<uint32_t>(c);
  auto smoothTogether = [&](uint32_t a, uint32_t b) {
    const double* m = &faces[3 * (a / 3)];
    const double* n = &faces[3 * (b / 3)];
    const double dot = m[0] * n[0] + m[1] * n[1] + m[2] * n[2];
    const double lengths = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) *
                           std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // (At 0 degrees nothing is joined, even where rounding puts the dot
    // product of two coplanar faces a hair above the product of lengths.)
    return cosCrease < 1 && dot > cosCrease * lengths && dot > kBackToBack * lengths;
  };
  std::vector<std::pair<uint32_t, uint32_t>> neighbours; // (other position, corner here)
  for (size_t v = 0; v < positionCount; ++v) {
    neighbours.clear();
    for (uint32_t k = first[v]; k < first[v + 1]; ++k) {
      const uint32_t c = around[k];
      if (!proper[c / 3]) continue;
      const uint32_t base = c - c % 3;
      neighbours.emplace_back(corners[base + (c + 1) % 3], c);
      neighbours.emplace_back(corners[base + (c + 2) % 3], c);
    }
    std::sort(neighbours.begin(), neighbours.end());
    for (size_t run = 0; run < neighbours.size();) {
      size_t end = run + 1;
      while (end < neighbours.size() && neighbours[end].first == neighbours[run].first) ++end;
      for (size_t i = run; i < end; ++i)
        for (size_t j = i + 1; j < end && j - i <= kPairwiseFaces; ++j)
          if (smoothTogether(neighbours[i].second, neighbours[j].second))
            join(parent, neighbours[i].second, neighbours[j].second);
      run = end;
    }
    // Zero-area faces take the normal of the first proper face here.
    uint32_t anchor = UINT32_MAX;
    for (uint32_t k = first[v]; k < first[v + 1] && anchor == UINT32_MAX; ++k)
      if (proper[around[k] / 3]) anchor = around[k];
    for (uint32_t k = first[v]; k < first[v + 1]; ++k)
      if (!proper[around[k] / 3]) join(parent, anchor == UINT32_MAX ? around[first[v]] : anchor, around[k]);
  }

  // One vertex per set of joined corners, in position order.
  std::vector<uint32_t> vertexOfRoot(corners.size(), UINT32_MAX), vertexOfCorner(corners.size());
  std::vector<float> positions;
  positions.reserve(3 * positionCount);
  std::vector<double> normalSums;
  normalSums.reserve(3 * positionCount);
  for (size_t v = 0; v < positionCount; ++v) {
    for (uint32_t k = first[v]; k < first[v + 1]; ++k) {
      const uint32_t c = around[k];
      const uint32_t root = rootOf(parent, c);
      if (vertexOfRoot[root] == UINT32_MAX) {
        if (positions.size() / 3 + 1 > kMaxCount) throw std::length_error("more than 2^31 - 1 vertices");
        vertexOfRoot[root] = static_cast<uint32_t>(positions.size() / 3);
        positions.insert(positions.end(), &positions_[3 * v], &positions_[3 * v] + 3);
        normalSums.insert(normalSums.end(), {0.0, 0.0, 0.0});
      }
      const uint32_t vertex = vertexOfRoot[root];
      vertexOfCorner[c] = vertex;
      if (proper[c / 3])
        for (int a = 0; a < 3; ++a) normalSums[3 * vertex + a] += faces[3 * (c / 3) + a];
    }
  }
  {
    size_t c = 0;
    for (Group& group : groups_)
      for (uint32_t& index : group.indices) index = vertexOfCorner[c++];
  }
  std::vector<uint32_t>().swap(parent);
  std::vector<uint32_t>().swap(vertexOfRoot);
  std::vector<uint32_t>().swap(vertexOfCorner);
  std::vector<uint32_t>().swap(around);
  std::vector<uint32_t>().swap(corners);
  std::vector<double>().swap(faces);
  std::vector<float>().swap(positions_);

  OrnMesh mesh;
  const size_t n = positions.size() / 3;
  mesh.vertexCount = static_cast<int32_t>(n);
  std::vector<float> normals(3 * n, 0.0f);
  mesh.inwardNormals.resize(3 * n);
  for (size_t v = 0; v < n; ++v) {
    const double* s = &normalSums[3 * v];
    const double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (int a = 0; a < 3; ++a) {
      normals[3 * v + a] = length > 0 && std::isfinite(length) ? static_cast<float>(s[a] / length) : 0.0f;
      mesh.inwardNormals[3 * v + a] = -normals[3 * v + a];
    }
  }

  for (int a = 0; a < 3; ++a) {
    mesh.boundsMin[a] = kEmptyMin;
    mesh.boundsMax[a] = kEmptyMax;
  }
  for (size_t v = 0; v < n; ++v)
    for (int a = 0; a < 3; ++a) {
      const float c = positions[3 * v + a];
      if (c < mesh.boundsMin[a]) mesh.boundsMin[a] = c;
      if (c > mesh.boundsMax[a]) mesh.boundsMax[a] = c;
    }
  mesh.positions = std::move(positions);
  mesh.normals = std::move(normals);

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
