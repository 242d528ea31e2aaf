// What the assembly makes of the triangles' shape: hard edges kept by the
// crease angle, faces back to back kept apart, and closed inputs wound
// inside out turned round (or kept, and reported either way).
#include "ConvertTestSupport.h"
#include "MeshMeasures.h"

#include "MeshAssembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using convert::MeshAssembly;
using convert::SurfaceOptions;
using convert::TurnedInput;
using convert_test::signedVolume;
using convert_test::Triangle;

void add(MeshAssembly& assembly, const std::vector<Triangle>& triangles, int input = 0, bool inverted = false) {
  std::string error;
  ASSERT_TRUE(assembly.selectGroup(input, convert::Colour{0.5f, 0.5f, 0.5f}, error)) << error;
  for (const Triangle& t : triangles)
    ASSERT_TRUE(inverted ? assembly.addTriangle(t.p[0], t.p[2], t.p[1], error)
                         : assembly.addTriangle(t.p[0], t.p[1], t.p[2], error))
        << error;
}

// The face normal (unit) of triangle t of the whole-surface group.
void faceNormal(const OrnMesh& mesh, size_t t, double n[3]) {
  const auto& all = mesh.forward.back();
  const float* p = &mesh.positions[3 * all[3 * t]];
  const float* q = &mesh.positions[3 * all[3 * t + 1]];
  const float* r = &mesh.positions[3 * all[3 * t + 2]];
  const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, w[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  n[0] = u[1] * w[2] - u[2] * w[1];
  n[1] = u[2] * w[0] - u[0] * w[2];
  n[2] = u[0] * w[1] - u[1] * w[0];
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int a = 0; a < 3; ++a) n[a] /= length;
}

// The smallest cosine between a triangle's face normal and the vertex
// normals at its corners, over all triangles: 1 when every face is shaded flat.
double worstAgreement(const OrnMesh& mesh) {
  double worst = 1;
  for (size_t t = 0; t < mesh.forward.back().size() / 3; ++t) {
    double n[3];
    faceNormal(mesh, t, n);
    for (int k = 0; k < 3; ++k) {
      const float* v = &mesh.normals[3 * mesh.forward.back()[3 * t + k]];
      worst = std::min(worst, n[0] * v[0] + n[1] * v[1] + n[2] * v[2]);
    }
  }
  return worst;
}

TEST(MeshShapingTest, CreaseAngleKeepsHardEdgesAndSmoothSurfacesSmooth) {
  const float centre[3] = {0, 0, 0};
  struct Case {
    const char* name;
    std::vector<Triangle> triangles;
    double crease;
    int vertices;
    bool flat; // every vertex normal is its faces' normal
  };
  const Case cases[] = {
      // Faces at 90 degrees: split below 90, joined above.
      {"cube, default", convert_test::cubeTriangles(), SurfaceOptions{}.creaseDegrees, 24, true},
      {"cube, 89", convert_test::cubeTriangles(), 89, 24, true},
      {"cube, 91", convert_test::cubeTriangles(), 91, 8, false},
      {"cube, 180 welds everything", convert_test::cubeTriangles(), 180, 8, false},
      // Two coplanar triangles of a face meet at 0 degrees: not less than 0.
      {"cube, 0 shades every triangle alone", convert_test::cubeTriangles(), 0, 36, true},
      // 48 segments: neighbouring faces meet at 7.5 degrees or less.
      {"sphere, default", convert_test::sphereTriangles(48, 53, centre), SurfaceOptions{}.creaseDegrees, 2498, false},
      {"sphere, 0 shades every triangle alone", convert_test::sphereTriangles(48, 53, centre), 0, 3 * 4992, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceOptions options;
    options.creaseDegrees = c.crease;
    MeshAssembly assembly({}, options);
    add(assembly, c.triangles);
    const OrnMesh mesh = assembly.finish();
    EXPECT_EQ(mesh.vertexCount, c.vertices);
    if (c.flat) {
      EXPECT_NEAR(worstAgreement(mesh), 1.0, 1e-6);
    } else {
      EXPECT_GT(worstAgreement(mesh), 0.3); // smoothed, yet facing the way of every face around
    }
  }
}

TEST(MeshShapingTest, FacesBackToBackAreNeverAveraged) {
  // A wall of two triangles seen from both sides (the same corners, both
  // windings), as CAD exports put thin parts; even at 180 degrees its two
  // sides keep their own normals instead of cancelling.
  const Triangle front[2] = {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, {{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}};
  std::vector<Triangle> wall(front, front + 2);
  for (const Triangle& t : front) wall.push_back(Triangle{{{t.p[0][0], t.p[0][1], t.p[0][2]},
                                                           {t.p[2][0], t.p[2][1], t.p[2][2]},
                                                           {t.p[1][0], t.p[1][1], t.p[1][2]}}});
  for (double crease : {60.0, 180.0}) {
    SCOPED_TRACE(crease);
    SurfaceOptions options;
    options.creaseDegrees = crease;
    MeshAssembly assembly({}, options);
    add(assembly, wall);
    const OrnMesh mesh = assembly.finish();
    EXPECT_EQ(mesh.vertexCount, 8);
    EXPECT_NEAR(worstAgreement(mesh), 1.0, 1e-6);
  }
}

TEST(MeshShapingTest, ClosedInputsWoundInsideOutAreTurnedRound) {
  std::vector<Triangle> open = convert_test::cubeTriangles();
  open.pop_back(); // one face half gone: an open box
  std::vector<Triangle> oneFaceWrong = convert_test::cubeTriangles();
  std::swap(oneFaceWrong[0].p[1], oneFaceWrong[0].p[2]);
  std::swap(oneFaceWrong[1].p[1], oneFaceWrong[1].p[2]);

  struct Part {
    std::vector<Triangle> triangles;
    bool inverted;
  };
  struct Case {
    const char* name;
    std::vector<Part> inputs;
    bool keepWinding;
    std::vector<int> turned; // inputs reported
  };
  const std::vector<Triangle> cube = convert_test::cubeTriangles(), farCube = convert_test::cubeTriangles(10000);
  // A tilted quad drawn from both sides, each side cut along the other
  // diagonal: closed, but enclosing next to nothing (its corners, rounded to
  // floats, leave -0.00078 cubic units in a shape 140 units across); that
  // does not make it inside out.
  const float q[4][3] = {{56, 30.4285717f, 16},
                         {75.7692261f, 102.274727f, 78},
                         {96.6783142f, 150.456543f, 155.727264f},
                         {76.9090881f, 78.6103897f, 93.727272f}};
  std::vector<Triangle> sheet;
  for (const auto& t : {std::array<int, 3>{0, 2, 1}, {0, 3, 2}, {1, 3, 0}, {3, 1, 2}}) {
    Triangle triangle;
    for (int k = 0; k < 3; ++k) std::copy(q[t[k]], q[t[k]] + 3, triangle.p[k]);
    sheet.push_back(triangle);
  }
  const Case cases[] = {
      {"a sheet drawn from both sides", {{sheet, false}}, false, {}},
      {"right way out", {{cube, false}}, false, {}},
      {"inside out", {{cube, true}}, false, {0}},
      {"inside out, kept", {{cube, true}}, true, {0}},
      {"inside out, far from the origin", {{farCube, true}}, false, {0}},
      // Only whole, consistently wound shells have an inside.
      {"open and inside out", {{open, true}}, false, {}},
      {"one face wound the other way", {{oneFaceWrong, true}}, false, {}},
      // Each input on its own: the second is turned, the first left alone.
      {"two inputs, the second inside out", {{cube, false}, {convert_test::cubeTriangles(3), true}}, false, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceOptions options;
    options.keepWinding = c.keepWinding;
    MeshAssembly assembly({}, options);
    for (size_t i = 0; i < c.inputs.size(); ++i) add(assembly, c.inputs[i].triangles, static_cast<int>(i), c.inputs[i].inverted);
    std::vector<TurnedInput> turned;
    const OrnMesh mesh = assembly.finish(&turned);
    std::vector<int> inputs;
    for (const TurnedInput& t : turned) {
      inputs.push_back(t.input);
      EXPECT_NEAR(t.signedVolume, -1.0, 1e-6) << "the unit cube's volume, before turning";
    }
    EXPECT_EQ(inputs, c.turned);
    // Each triangle as added, or turned round if its input was.
    size_t t = 0;
    for (size_t i = 0; i < c.inputs.size(); ++i) {
      const bool turnedHere = !c.keepWinding && std::count(c.turned.begin(), c.turned.end(), static_cast<int>(i));
      const double sign = (c.inputs[i].inverted ? -1 : 1) * (turnedHere ? -1 : 1);
      for (const Triangle& given : c.inputs[i].triangles) {
        const float* p = given.p[0];
        const float* q = given.p[1];
        const float* r = given.p[2];
        const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, w[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        const double g[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        double n[3];
        faceNormal(mesh, t++, n);
        EXPECT_GT(sign * (n[0] * g[0] + n[1] * g[1] + n[2] * g[2]), 0) << "input " << i << ", triangle " << t - 1;
      }
    }
    // A closed shell turned round is shaded like one read the right way.
    if (!c.turned.empty() && !c.keepWinding) {
      EXPECT_GT(signedVolume(mesh), 0);
    }
  }
}

} // namespace
