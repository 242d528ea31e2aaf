// The mesh assembly alone: welding by exact position, the group limit, the
// normals of odd triangles, and the empty surface.
#include "MeshAssembly.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using convert::Colour;
using convert::MeshAssembly;

TEST(MeshAssemblyTest, WeldsByExactPositionOnly) {
  MeshAssembly assembly;
  std::string error;
  ASSERT_TRUE(assembly.selectGroup(0, Colour{1, 0, 0}, error));
  // Four triangles in one plane, all facing +z: nothing but position splits them.
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, d[3] = {-1, 0, 0};
  const float negativeZero[3] = {-0.0f, 0, -0.0f}, near[3] = {std::nextafter(1.0f, 2.0f), 0, 0};
  ASSERT_TRUE(assembly.addTriangle(a, b, c, error));
  ASSERT_TRUE(assembly.addTriangle(negativeZero, c, d, error)); // -0 is 0: same vertex
  ASSERT_TRUE(assembly.addTriangle(a, near, c, error));         // one ulp away: a new vertex
  // The positions are a, b, c, d and the one-ulp neighbour of b, five in all; negativeZero merges
  // with a because -0.0f compares equal to 0.0f.
  EXPECT_EQ(assembly.vertexCount(), 5u);
  const OrnMesh mesh = assembly.finish();
  EXPECT_EQ(mesh.vertexCount, 5);
  // Indices follow first appearance: triangle two reuses 0 and 2 and adds d as 3, and triangle
  // three reuses 0 and 2 and adds near as 4.
  EXPECT_EQ(mesh.forward[0], (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 4, 2}));
}

TEST(MeshAssemblyTest, FiftiethColourGroupIsRefused) {
  MeshAssembly assembly;
  std::string error;
  // kMaxColourGroups groups are filled from input 0 with the distinct colours g/100; the first of
  // them has colour 0,0,0.
  for (int g = 0; g < convert::kMaxColourGroups; ++g)
    ASSERT_TRUE(assembly.selectGroup(0, Colour{g / 100.0f, 0, 0}, error)) << g;
  EXPECT_TRUE(assembly.selectGroup(0, Colour{0, 0, 0}, error)) << "an existing group is found again";
  // A group is keyed by input and colour together, so black from input 1 needs a new group, which
  // would be one past the limit of 49.
  EXPECT_FALSE(assembly.selectGroup(1, Colour{0, 0, 0}, error)) << "same colour, another input";
  EXPECT_NE(error.find("more than 49 colour groups"), std::string::npos) << error;
}

TEST(MeshAssemblyTest, ZeroAreaFacesGiveZeroNormalsAndNonFiniteCoordinatesAreRefused) {
  MeshAssembly assembly;
  std::string error;
  const float a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, c[3] = {2, 2, 2};
  ASSERT_TRUE(assembly.addTriangle(a, b, c, error)); // on one line
  const float inf[3] = {INFINITY, 0, 0};
  EXPECT_FALSE(assembly.addTriangle(a, b, inf, error));
  EXPECT_NE(error.find("not a finite number"), std::string::npos);
  const OrnMesh mesh = assembly.finish();
  // Collinear corners give a zero cross product; every normal must be exactly 0, which a NaN from
  // dividing by a zero length would fail.
  for (float n : mesh.normals) EXPECT_EQ(n, 0.0f);

  convert::Placement huge;
  // A scale of 1e38 times the coordinate 100 gives 1e40, beyond float's maximum of about 3.4e38.
  huge.scale = 1e38;
  MeshAssembly scaled(huge);
  const float big[3] = {100, 0, 0};
  EXPECT_FALSE(scaled.addTriangle(a, big, b, error));
  EXPECT_NE(error.find("out of the single-precision range"), std::string::npos);
}

TEST(MeshAssemblyTest, EmptySurfaceHasOnlyAnEmptyWholeSurfaceGroupAndTheEmptyBox) {
  const OrnMesh mesh = convert::emptySurface();
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(mesh.groupCount, 1);
  EXPECT_EQ(mesh.triangleCounts, std::vector<int32_t>{0});
  for (int a = 0; a < 3; ++a) {
    // The empty box is inverted, with its minimum at +1e38 and its maximum at -1e38.
    EXPECT_EQ(mesh.boundsMin[a], 1e38f);
    EXPECT_EQ(mesh.boundsMax[a], -1e38f);
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(encodeOrn(mesh, bytes, error)) << error;
  EXPECT_EQ(bytes.size(), 32u + 16u);
}

} // namespace
