#pragma once
// Small mesh and volume files written by the tests, and a way to run the
// programs in the test process with their output captured.
#include "TempDir.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace convert_test {

using testsupport::TempDir;

struct Triangle {
  float p[3][3];
};

// The unit cube [0,1]^3 as 12 triangles, counter-clockwise from outside,
// moved by `offset`.
inline std::vector<Triangle> cubeTriangles(float offset = 0) {
  static const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                  {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  auto corner = [&](int v, float out[3]) {
    out[0] = ((v == 1 || v == 2 || v == 5 || v == 6) ? 1.0f : 0.0f) + offset;
    out[1] = ((v == 2 || v == 3 || v == 6 || v == 7) ? 1.0f : 0.0f) + offset;
    out[2] = (v >= 4 ? 1.0f : 0.0f) + offset;
  };
  std::vector<Triangle> out;
  for (const auto& f : faces) {
    Triangle a, b;
    corner(f[0], a.p[0]), corner(f[1], a.p[1]), corner(f[2], a.p[2]);
    corner(f[0], b.p[0]), corner(f[2], b.p[1]), corner(f[3], b.p[2]);
    out.push_back(a);
    out.push_back(b);
  }
  return out;
}

// A UV sphere of radius 1 around `centre`: `segments` around, `bands` from
// pole to pole; (bands - 1) * segments + 2 distinct vertices and
// 2 * segments * (bands - 1) triangles, counter-clockwise from outside.
inline std::vector<Triangle> sphereTriangles(int segments, int bands, const float centre[3]) {
  const double pi = 3.14159265358979323846;
  auto point = [&](int band, int segment, float out[3]) {
    const double theta = pi * band / bands, phi = 2 * pi * (segment % segments) / segments;
    out[0] = static_cast<float>(centre[0] + std::sin(theta) * std::cos(phi));
    out[1] = static_cast<float>(centre[1] + std::sin(theta) * std::sin(phi));
    out[2] = static_cast<float>(centre[2] + std::cos(theta));
    if (band == 0 || band == bands) out[0] = centre[0], out[1] = centre[1]; // one pole vertex
  };
  std::vector<Triangle> out;
  for (int b = 0; b < bands; ++b)
    for (int s = 0; s < segments; ++s) {
      float p00[3], p01[3], p10[3], p11[3];
      point(b, s, p00), point(b, s + 1, p01), point(b + 1, s, p10), point(b + 1, s + 1, p11);
      Triangle t;
      // At the poles one of the two triangles has collapsed.
      if (b != bands - 1) {
        std::memcpy(t.p[0], p00, 12), std::memcpy(t.p[1], p10, 12), std::memcpy(t.p[2], p11, 12);
        out.push_back(t);
      }
      if (b != 0) {
        std::memcpy(t.p[0], p00, 12), std::memcpy(t.p[1], p11, 12), std::memcpy(t.p[2], p01, 12);
        out.push_back(t);
      }
    }
  return out;
}

// Binary STL: 80-byte header, count, 50 bytes a triangle (normal, corners,
// attribute); the normal is the face's, as exporters write it.
inline std::string binaryStl(const std::vector<Triangle>& triangles) {
  std::string bytes(80, ' ');
  const uint32_t n = static_cast<uint32_t>(triangles.size());
  bytes.append(reinterpret_cast<const char*>(&n), 4);
  for (const Triangle& t : triangles) {
    float normal[3] = {0, 0, 1};
    bytes.append(reinterpret_cast<const char*>(normal), 12);
    bytes.append(reinterpret_cast<const char*>(t.p), 36);
    bytes.append(2, '\0');
  }
  return bytes;
}

inline std::string asciiStl(const std::vector<Triangle>& triangles) {
  std::string text = "solid test\n";
  char line[200];
  for (const Triangle& t : triangles) {
    text += " facet normal 0 0 1\n  outer loop\n";
    for (const auto& p : t.p) {
      std::snprintf(line, sizeof line, "   vertex %.9g %.9g %.9g\n", p[0], p[1], p[2]);
      text += line;
    }
    text += "  endloop\n endfacet\n";
  }
  return text + "endsolid test\n";
}

// The specimen of the teaching-set tests: a 30 x 20 x 8 volume of 0.5 mm
// voxels whose first voxel centre is at world (10, 20, 30), grey `background`
// with a bright (1000) block over voxels x 10..19, y 6..13, z 2..5. The
// block's outer faces lie at world x 14.75..19.75, y 22.75..26.75,
// z 30.75..32.75; the volume's world box starts at (9.75, 19.75, 29.75), so
// in the teaching grid (corner there) the block spans model x 5..10,
// y 3..7, z 1..3.
struct Specimen {
  static constexpr int kDims[3] = {30, 20, 8};
  static constexpr double kSpacing = 0.5;
  static constexpr double kFirstCentre[3] = {10, 20, 30};
  static constexpr float kBlockWorldMin[3] = {14.75f, 22.75f, 30.75f};
  static constexpr float kBlockWorldMax[3] = {19.75f, 26.75f, 32.75f};
  static constexpr float kBlockModelMin[3] = {5, 3, 1};
  static constexpr float kBlockModelMax[3] = {10, 7, 3};

  static bool inBlock(int x, int y, int z) { return x >= 10 && x <= 19 && y >= 6 && y <= 13 && z >= 2 && z <= 5; }
  static std::vector<uint16_t> voxels(uint16_t background) {
    std::vector<uint16_t> v;
    for (int z = 0; z < kDims[2]; ++z)
      for (int y = 0; y < kDims[1]; ++y)
        for (int x = 0; x < kDims[0]; ++x) v.push_back(inBlock(x, y, z) ? 1000 : background);
    return v;
  }
  // As a NRRD file with its space directions and origin.
  static std::string nrrd(uint16_t background) {
    std::string text = "NRRD0004\ntype: unsigned short\ndimension: 3\nspace: right-anterior-superior\n"
                       "sizes: 30 20 8\nspace directions: (0.5,0,0) (0,0.5,0) (0,0,0.5)\n"
                       "space origin: (10,20,30)\nendian: little\nencoding: raw\n\n";
    const std::vector<uint16_t> v = voxels(background);
    text.append(reinterpret_cast<const char*>(v.data()), v.size() * 2);
    return text;
  }
  // The block's surface as a binary STL in world coordinates.
  static std::string blockStl() {
    std::vector<Triangle> cube = cubeTriangles();
    for (Triangle& t : cube)
      for (auto& p : t.p)
        for (int a = 0; a < 3; ++a) p[a] = p[a] ? kBlockWorldMax[a] : kBlockWorldMin[a];
    return binaryStl(cube);
  }
};

// Grid voxel nearest to model point (x, y, z) in a teaching set's
// RW-sections.raw (cell centres at (i + 0.5) * spacing).
inline size_t gridIndex(float x, float y, float z) {
  const size_t i = static_cast<size_t>(x / 0.0253f), j = static_cast<size_t>(y / 0.0253f),
               k = static_cast<size_t>(z / 0.04f);
  return (k * 448 + j) * 781 + i;
}

// Runs a program's run function with its standard output and error going to
// strings.
struct ProgramRun {
  int status = -1;
  std::string out, err;
};

template <class Function>
ProgramRun runProgram(Function function, const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ProgramRun run;
  run.status = function(static_cast<int>(arguments.size()), argv.data(), out, err);
  auto slurp = [](std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
  };
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

inline bool fileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

} // namespace convert_test
