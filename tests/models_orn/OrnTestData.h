#pragma once
// Test data for the ORN tests: a temporary directory, a little-endian byte
// writer that follows the ORN file layout by hand (independent of
// writeOrn), the field-by-field fixture and a closed box for drawing.
#include "OrnFormat.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace orntest {

using testsupport::TempDir;

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  ASSERT_EQ(std::fclose(f), 0);
}

// Little-endian words, whatever the host.
class Bytes {
public:
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& u32(uint32_t v) {
    for (int k = 0; k < 4; ++k) data.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return *this;
  }
  Bytes& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
  }
  Bytes& raw(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
  std::vector<uint8_t> data;
};

// The fixture: 5 vertices, 4 groups (2, 0, 1 and 3 triangles: group 1 is
// empty, group 3 is the whole-surface group), every value distinct.
constexpr int32_t kN = 5;
constexpr int32_t kM = 4;
const int32_t kTriangles[kM] = {2, 0, 1, 3};
const float kColours[kM][3] = {{1.0f, 0.25f, 0.125f}, {0.0f, 1.0f, 0.5f}, {0.75f, 0.5f, 1.0f},
                               {0.2f, 0.4f, 0.6f}};
const float kMin[3] = {-1.5f, -2.25f, -3.0f};
const float kMax[3] = {4.0f, 5.5f, 6.75f};
inline float position(int v, int a) { return 0.5f * static_cast<float>(v) + static_cast<float>(a) - 1.5f; }
inline float normal(int v, int a) { return 0.0625f * static_cast<float>(3 * v + a); }
inline float inwardNormal(int v, int a) { return -0.03125f * static_cast<float>(3 * v + a) - 7.0f; }
const std::vector<uint32_t> kForward[kM] = {{0, 1, 2, 2, 3, 4}, {}, {1, 3, 4}, {0, 1, 2, 2, 3, 4, 1, 3, 4}};
const std::vector<uint32_t> kReverse[kM] = {{2, 3, 4, 0, 1, 2}, {}, {1, 3, 4}, {1, 3, 4, 2, 3, 4, 0, 1, 2}};
const char kTrailing[] = "TRAILING BYTES ARE IGNORED\xff\xff\xff\xff";

// The fixture in file order, without the trailing bytes.
inline Bytes fixtureBytes() {
  Bytes b;
  b.i32(kN).i32(kM);
  for (int32_t t : kTriangles) b.i32(t);
  for (const auto& c : kColours) b.f32(c[0]).f32(c[1]).f32(c[2]);
  for (float v : kMin) b.f32(v);
  for (float v : kMax) b.f32(v);
  for (int v = 0; v < kN; ++v) b.f32(position(v, 0)).f32(position(v, 1)).f32(position(v, 2));
  for (int v = 0; v < kN; ++v) b.f32(normal(v, 0)).f32(normal(v, 1)).f32(normal(v, 2));
  for (int v = 0; v < kN; ++v) b.f32(inwardNormal(v, 0)).f32(inwardNormal(v, 1)).f32(inwardNormal(v, 2));
  for (const auto& list : kForward)
    for (uint32_t i : list) b.u32(i);
  for (const auto& list : kReverse)
    for (uint32_t i : list) b.u32(i);
  return b;
}

// The same fixture as an OrnMesh (for writeOrn).
inline OrnMesh fixtureMesh() {
  OrnMesh m;
  m.vertexCount = kN;
  m.groupCount = kM;
  for (int g = 0; g < kM; ++g) {
    m.triangleCounts.push_back(kTriangles[g]);
    m.colours.insert(m.colours.end(), kColours[g], kColours[g] + 3);
    m.forward.push_back(kForward[g]);
    m.reverse.push_back(kReverse[g]);
  }
  for (int a = 0; a < 3; ++a) {
    m.boundsMin[a] = kMin[a];
    m.boundsMax[a] = kMax[a];
  }
  for (int v = 0; v < kN; ++v)
    for (int a = 0; a < 3; ++a) {
      m.positions.push_back(position(v, a));
      m.normals.push_back(normal(v, a));
      m.inwardNormals.push_back(inwardNormal(v, a));
    }
  return m;
}

// A closed cube -1 .. 1 with outward normals, counter-clockwise seen from
// outside. Group 0: the +z, +x and +y faces; group 1: the -z, -x and -y faces;
// group 2: the whole surface (never drawn). Vertex normals are the face
// normals (24 vertices, 4 per face), so every face is lit evenly.
inline OrnMesh boxMesh(const float colour0[3], const float colour1[3], const float wholeColour[3]) {
  OrnMesh m;
  struct Face {
    float n[3], u[3], v[3]; // outward normal and two in-plane axes with u x v = n
  };
  const Face faces[6] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  std::vector<uint32_t> groups[2];
  for (int f = 0; f < 6; ++f) {
    uint32_t base = static_cast<uint32_t>(m.positions.size() / 3);
    for (const auto& c : corner)
      for (int a = 0; a < 3; ++a) {
        m.positions.push_back(faces[f].n[a] + c[0] * faces[f].u[a] + c[1] * faces[f].v[a]);
        m.normals.push_back(faces[f].n[a]);
        m.inwardNormals.push_back(-faces[f].n[a]);
      }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) groups[f < 3 ? 0 : 1].push_back(base + i);
  }
  m.vertexCount = static_cast<int32_t>(m.positions.size() / 3);
  m.groupCount = 3;
  std::vector<uint32_t> whole = groups[0];
  whole.insert(whole.end(), groups[1].begin(), groups[1].end());
  const float* colours[3] = {colour0, colour1, wholeColour};
  for (int g = 0; g < 3; ++g) {
    const std::vector<uint32_t>& list = g < 2 ? groups[g] : whole;
    m.triangleCounts.push_back(static_cast<int32_t>(list.size() / 3));
    m.colours.insert(m.colours.end(), colours[g], colours[g] + 3);
    m.forward.push_back(list);
    std::vector<uint32_t> reversed;
    for (size_t t = list.size() / 3; t-- > 0;) reversed.insert(reversed.end(), &list[3 * t], &list[3 * t] + 3);
    m.reverse.push_back(reversed);
  }
  for (int a = 0; a < 3; ++a) {
    m.boundsMin[a] = -1;
    m.boundsMax[a] = 1;
  }
  return m;
}

// The fixture's bounds and vertex arrays, in an OrnMesh or a SurfaceModel
// alike (both name them the same way).
template <class Mesh> void expectFixtureBoundsAndVertices(const Mesh& m) {
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(m.boundsMin[a], kMin[a]);
    EXPECT_EQ(m.boundsMax[a], kMax[a]);
  }
  ASSERT_EQ(m.positions.size(), static_cast<size_t>(3 * kN));
  ASSERT_EQ(m.normals.size(), static_cast<size_t>(3 * kN));
  ASSERT_EQ(m.inwardNormals.size(), static_cast<size_t>(3 * kN));
  for (int v = 0; v < kN; ++v)
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(m.positions[3 * v + a], position(v, a));
      EXPECT_EQ(m.normals[3 * v + a], normal(v, a));
      EXPECT_EQ(m.inwardNormals[3 * v + a], inwardNormal(v, a));
    }
}

} // namespace orntest
