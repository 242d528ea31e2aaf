// orn-render's inputs beyond the viewer's own files: mesh files through the
// same guarded import as orn-convert, and anything that is neither a
// surface, a teaching directory nor a network file refused as such.
#include "SceneLoader.h"

#include "PngFile.h"
#include "SurfaceModel.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testsupport::TempDir;

// The unit cube, red by its material, as an OBJ file with its MTL.
std::string redCubeObj(const TempDir& dir) {
  dir.write("cube.mtl", "newmtl red\nKd 1 0 0\n");
  return dir.write("cube.obj", "mtllib cube.mtl\n"
                               "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                               "usemtl red\n"
                               "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
}

TEST(SceneLoaderMesh, KindsFollowTheNameAndDirectories) {
  TempDir dir;
  EXPECT_EQ(render::inputKindOf(dir.path()), render::InputKind::TeachingDirectory);
  EXPECT_EQ(render::inputKindOf("a.ORN"), render::InputKind::Orn);
  EXPECT_EQ(render::inputKindOf("a.wrl"), render::InputKind::Vrml);
  for (const char* mesh : {"cochlea.obj", "a.stl", "a.PLY", "a.fbx", "a.iv", "a.wrl.gz", "a.x3dv"})
    EXPECT_EQ(render::inputKindOf(mesh), render::InputKind::Mesh) << mesh;
  for (const char* other : {"set.net", "list", "picture.png"})
    EXPECT_EQ(render::inputKindOf(other), render::InputKind::Network) << other;
}

TEST(SceneLoaderMesh, NetworkFilesAreToldFromOtherFilesByTheirFirstEntry) {
  struct Case {
    std::string text;
    bool network;
  };
  const Case cases[] = {
      {"a.wrl\n1\n", true},
      {"/models/part one.wrl\r\n0.35\r\nb.wrl\n", true}, // only the first entry is looked at
      {"a.wrl\n0.5", true},
      {"", false},
      {"\n1\n", false},                                  // no path
      {"Hello\nworld\n", false},                         // no opacity
      {"a.wrl\n2\n", false},                             // not an opacity
      {std::string(ORN_RENDER) + "\nhalf\n", true},      // a damaged entry of a surface that is there
      {"a.wrl", false},
      {std::string("\x89PNG\r\n\x1a\n", 8), false},
      {std::string("a.wrl\n1\n\0", 9), false},
  };
  for (const Case& c : cases) EXPECT_EQ(render::looksLikeNetwork(c.text), c.network) << c.text;
}

TEST(SceneLoaderMesh, AMeshLoadsAsOneSurfaceInItsColours) {
  TempDir dir;
  const std::string obj = redCubeObj(dir);
  render::Scene scene;
  render::Refusal refusal;
  ASSERT_TRUE(render::loadInputs({obj}, scene, refusal)) << refusal.reason;
  ASSERT_EQ(scene.view.models.size(), 1u);
  const SurfaceModel& model = *scene.view.models[0];
  EXPECT_EQ(model.vertexCount, 24); // welded, then split at the cube's edges (crease angle)
  ASSERT_EQ(model.groupCount, 2); // red and the whole-surface group
  EXPECT_EQ(model.triangleCount[1], 12);
  EXPECT_EQ(model.groupColour[0][0], 1.0f);
  EXPECT_EQ(model.groupColour[0][1], 0.0f);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(model.boundsMin[a], 0.0f);
    EXPECT_EQ(model.boundsMax[a], 1.0f);
  }
  EXPECT_EQ(render::modelsNamed(scene, "cube"), std::vector<int>{0});
  EXPECT_TRUE(scene.notes.empty());
}

// VRML 2.0 beyond what the viewer's reader takes (DEF/USE, transforms, a
// Box) is drawn as orn-convert converts it; a file the viewer's reader
// takes stays the viewer's, and one neither reads keeps that reader's text.
TEST(SceneLoaderMesh, VrmlTheViewerDoesNotReadGoesThroughTheImport) {
  render::Scene scene;
  render::Refusal refusal;
  ASSERT_TRUE(render::loadInputs({std::string(VIEWER_SOURCE_DIR) + "/tests/convert/fixtures/def_use_materials.wrl"},
                                 scene, refusal))
      << refusal.reason;
  ASSERT_EQ(scene.view.models.size(), 1u);
  const SurfaceModel& model = *scene.view.models[0];
  EXPECT_EQ(model.vertexCount, 72); // three boxes split at their edges
  EXPECT_EQ(model.triangleCount[model.groupCount - 1], 36);
  EXPECT_EQ(model.groupCount, 3); // red, green, the whole surface

  TempDir dir;
  const std::string empty = dir.write("empty.wrl", "#VRML V1.0 ascii\n");
  render::Scene refused;
  EXPECT_FALSE(render::loadInputs({empty}, refused, refusal));
  EXPECT_EQ(refusal.reason.rfind("Wrong file format", 0), 0u) << refusal.reason;
  EXPECT_TRUE(refused.view.models.empty());
}

TEST(SceneLoaderMesh, AMissingMaterialLibraryIsNotedAndTheMeshLoads) {
  TempDir dir;
  const std::string obj = redCubeObj(dir);
  std::remove(dir.file("cube.mtl").c_str());
  render::Scene scene;
  render::Refusal refusal;
  ASSERT_TRUE(render::loadInputs({obj}, scene, refusal)) << refusal.reason;
  ASSERT_EQ(scene.view.models.size(), 1u);
  ASSERT_EQ(scene.notes.size(), 1u);
  EXPECT_EQ(scene.notes[0].first, obj);
  EXPECT_EQ(scene.notes[0].second, "the material library cube.mtl is missing; its materials take the default colour");
}

TEST(SceneLoaderMesh, WhatIsNoInputIsRefusedAndNothingStays) {
  TempDir dir;
  const std::string obj = redCubeObj(dir);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir.write("picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
       "not a surface, teaching directory or network file"},
      {dir.write("notes.txt", "# Blender v2.79 OBJ File\nv 0 0 0\n"), "not a surface, teaching directory or network file"},
      {dir.write("empty.list", ""), "not a surface, teaching directory or network file"},
      {dir.write("bad.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                            "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                            "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n"),
       "not read as a mesh: Validation failed: aiMesh::mFaces[0]::mIndices[2] is out of range"},
      {dir.write("empty.stl", ""), "the file is empty"},
      {dir.file("missing.obj"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    render::Scene scene;
    render::Refusal refusal;
    // A good mesh first: a refused input after it fails the whole load.
    EXPECT_FALSE(render::loadInputs({obj, c.path}, scene, refusal));
    EXPECT_EQ(refusal.file, c.path);
    EXPECT_EQ(refusal.reason, c.reason);
  }
}

// The program end to end, as the user of the issue ran it.
TEST(SceneLoaderMesh, OrnRenderDrawsAMeshFile) {
  TempDir dir;
  const std::string obj = redCubeObj(dir);
  const std::string png = dir.file("cube.png");
  const std::string command = "env -u DISPLAY '" + std::string(ORN_RENDER) + "' '" + obj + "' -o '" + png +
                              "' --size 64x64 >'" + dir.file("out.txt") + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << testsupport::readFile(dir.file("out.txt"));
  EXPECT_EQ(testsupport::readFile(dir.file("out.txt")), "");
  render::Image image;
  std::string error;
  ASSERT_TRUE(render::readPngFile(png, image, error)) << error;
  // The middle of the picture is the cube's red outside, lit.
  const uint8_t* centre = &image.rgb[3 * (32 * 64 + 32)];
  EXPECT_GT(centre[0], 100);
  EXPECT_LT(centre[1], 40);
  EXPECT_LT(centre[2], 40);
}

} // namespace
