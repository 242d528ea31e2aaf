// orn-convert: every input format through the real importers (assimp, Coin)
// into one welded surface, its options, the files it refuses, its usage
// errors, and the written files read back by the viewer's own readers.
#include "ConvertTestSupport.h"

#include "OrnConvert.h"
#include "OrnFormat.h"
#include "SurfaceModel.h"
#include "VrmlFormat.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace convert_test;
using convert::runOrnConvert;

namespace {

using testsupport::readFile;

// ------------------------------------------------------------ fixtures

const char* kCubeObj = R"(mtllib cube.mtl
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
usemtl red
f 1 4 3 2
f 5 6 7 8
usemtl blue
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f 4 1 5 8
)";
const char* kCubeMtl = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";

// Six quads, each line a corner count then four zero-based indices into kCubeCorners; the PLY and
// OFF fixtures share it.
const char* kCubeFaces = "4 0 3 2 1\n4 4 5 6 7\n4 0 1 5 4\n4 1 2 6 5\n4 2 3 7 6\n4 3 0 4 7\n";
// The unit cube's eight corners, one x y z per line, in the order the face indices refer to.
const char* kCubeCorners = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n";

// The header declares 8 vertices and 6 faces to match kCubeCorners and kCubeFaces, which follow it
// unchanged as the body.
std::string cubePly() {
  return std::string("ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\n"
                     "property float z\nelement face 6\nproperty list uchar int vertex_indices\nend_header\n") +
         kCubeCorners + kCubeFaces;
}

// Same header as cubePly but binary little endian; the body is built from the same text tables, so
// both PLY fixtures describe the same cube.
std::string cubeBinaryPly() {
  std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex 8\nproperty float x\n"
                      "property float y\nproperty float z\nelement face 6\n"
                      "property list uchar int vertex_indices\nend_header\n";
  std::istringstream corners(kCubeCorners), faces(kCubeFaces);
  float c;
  while (corners >> c) bytes.append(reinterpret_cast<const char*>(&c), 4);
  int n;
  // For each face the corner count is read first and written as one byte, the uchar of the list,
  // then each index as 4 bytes, the int.
  while (faces >> n) {
    bytes += static_cast<char>(n);
    for (int k = 0; k < n; ++k) {
      int32_t index;
      faces >> index;
      bytes.append(reinterpret_cast<const char*>(&index), 4);
    }
  }
  return bytes;
}

// The OFF header gives 8 vertices, 6 faces and 0 edges, followed by the same two tables.
std::string cubeOff() { return std::string("OFF\n8 6 0\n") + kCubeCorners + kCubeFaces; }

// Faces given clockwise, which the shape hints say: the outside must still
// come out as the outside.
const char* kClockwiseInventor = R"(#Inventor V2.1 ascii
Separator {
  ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }
  Material { diffuseColor [ 0 1 0 ] }
  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }
  IndexedFaceSet { coordIndex [ 1, 2, 3, 0, -1, 7, 6, 5, 4, -1, 4, 5, 1, 0, -1,
                                5, 6, 2, 1, -1, 6, 7, 3, 2, -1, 7, 4, 0, 3, -1 ] }
}
)";

// VRML 1.0 with one material per face pair: two colour groups.
const char* kVrml1PerFace = R"(#VRML V1.0 ascii
Separator {
  Material { diffuseColor [ 1 1 0, 0 1 1 ] }
  MaterialBinding { value PER_FACE_INDEXED }
  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }
  IndexedFaceSet {
    coordIndex [ 0, 3, 2, 1, -1, 4, 5, 6, 7, -1, 0, 1, 5, 4, -1,
                 1, 2, 6, 5, -1, 2, 3, 7, 6, -1, 3, 0, 4, 7, -1 ]
    materialIndex [ 0, 0, 1, 1, 1, 1 ]
  }
}
)";

// A mirroring transform: the winding turns round with it.
const char* kMirroredVrml = R"(#VRML V2.0 utf8
Transform { scale -1 1 1 children [ Shape { geometry IndexedFaceSet {
  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }
  coordIndex [ 0 3 2 1 -1, 4 5 6 7 -1, 0 1 5 4 -1, 1 2 6 5 -1, 2 3 7 6 -1, 3 0 4 7 -1 ] } } ] }
)";

// A box with a thin wall inside, its two sides drawn as two faces back to
// back (the same corners, both windings), as CAD exports write thin parts.
const char* kBackToBackVrml = R"(#VRML V2.0 utf8
Shape { geometry IndexedFaceSet {
  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1,
                             0.5 0.1 0.1, 0.5 0.9 0.1, 0.5 0.9 0.9, 0.5 0.1 0.9 ] }
  coordIndex [ 0 3 2 1 -1, 4 5 6 7 -1, 0 1 5 4 -1, 1 2 6 5 -1, 2 3 7 6 -1, 3 0 4 7 -1,
               8 9 10 11 -1, 8 11 10 9 -1 ] } }
)";

std::string gzipped(const std::string& bytes) {
  // compressBound covers the raw deflate stream; the extra 64 bytes leave room for the gzip header
  // and trailer, so the single Z_FINISH call below can finish inside this buffer.
  uLongf size = compressBound(static_cast<uLong>(bytes.size())) + 64;
  std::string out(size, '\0');
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY); // gzip framing
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Trims the buffer to the bytes deflate actually produced.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The OBJ cube written by assimp's own exporter in another format.
std::string exported(const TempDir& dir, const char* formatId, const char* name) {
  // Reads the cube.obj written in SetUp, with its cube.mtl, so every exported format starts from
  // the same two-colour cube.
  Assimp::Importer importer;
  // Triangulated first: the 3MF exporter writes only the first three corners of a polygon.
  const aiScene* scene = importer.ReadFile(dir.file("cube.obj"), aiProcess_Triangulate);
  // An empty path tells the caller the fixture could not be made, which the formats test asserts
  // on.
  if (!scene) return "";
  Assimp::Exporter exporter;
  // The path is returned only when the exporter reports success; the file lands in dir under name.
  if (exporter.Export(scene, formatId, dir.file(name)) != AI_SUCCESS) return "";
  return dir.file(name);
}

// ------------------------------------------------------------ checks

struct Expect {
  // Counts and box a converted surface must have; groups leaves out the whole-surface group that
  // the mesh adds after the coloured ones.
  int triangles;
  int vertices;
  int groups; // coloured groups
  float boxMin[3], boxMax[3];
};

// What every converted surface must be, whatever its source.
void expectSoundSurface(const OrnMesh& mesh, const Expect& e, bool convex) {
  // The one extra group is the whole surface, kept last.
  ASSERT_EQ(mesh.groupCount, e.groups + 1);
  ASSERT_EQ(mesh.vertexCount, e.vertices);
  // triangleCounts holds one count per group, so its last entry, the whole surface's, is the
  // total.
  EXPECT_EQ(mesh.triangleCounts.back(), e.triangles);
  for (int a = 0; a < 3; ++a) {
    // (The sphere's vertices miss its equator by a little.)
    EXPECT_NEAR(mesh.boundsMin[a], e.boxMin[a], 1e-3) << "axis " << a;
    EXPECT_NEAR(mesh.boundsMax[a], e.boxMax[a], 1e-3) << "axis " << a;
  }
  // The whole-surface group is every coloured group's triangles in order;
  // each reverse list is its forward list last triangle first.
  std::vector<uint32_t> whole;
  for (int g = 0; g + 1 < mesh.groupCount; ++g) whole.insert(whole.end(), mesh.forward[g].begin(), mesh.forward[g].end());
  EXPECT_EQ(mesh.forward.back(), whole);
  for (int g = 0; g < mesh.groupCount; ++g) {
    const auto& f = mesh.forward[g];
    const auto& r = mesh.reverse[g];
    ASSERT_EQ(f.size(), r.size());
    // Triangle t of the reverse list is triangle size/3 − 1 − t of the forward list, corners in
    // the same order: forward a b c d e f gives reverse d e f a b c.
    for (size_t t = 0; t < f.size() / 3; ++t)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(r[3 * t + k], f[f.size() - 3 * (t + 1) + k]) << "group " << g;
  }
  // The box is the vertices'.
  for (int a = 0; a < 3; ++a) {
    // Starting from extreme values lets the first vertex set both lo and hi; the stored bounds
    // must equal these exactly, not just nearly.
    float lo = 1e30f, hi = -1e30f;
    for (int v = 0; v < mesh.vertexCount; ++v) {
      lo = std::min(lo, mesh.positions[3 * v + a]);
      hi = std::max(hi, mesh.positions[3 * v + a]);
    }
    EXPECT_EQ(mesh.boundsMin[a], lo);
    EXPECT_EQ(mesh.boundsMax[a], hi);
  }
  // Unit normals agreeing with the winding of every face around them;
  // inward = -outward.
  for (int v = 0; v < mesh.vertexCount; ++v) {
    const float* n = &mesh.normals[3 * v];
    // A squared length within 1e-4 of 1 checks unit length without a square root.
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-4);
    // Inward normals must be exact negations, so EXPECT_EQ is used rather than a tolerance.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(mesh.inwardNormals[3 * v + a], -n[a]);
  }
  const auto& all = mesh.forward.back();
  for (size_t i = 0; i < all.size(); i += 3) {
    const float* p = &mesh.positions[3 * all[i]];
    const float* q = &mesh.positions[3 * all[i + 1]];
    const float* r = &mesh.positions[3 * all[i + 2]];
    const float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, w[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    // Cross product of two edges from the first corner; its direction follows the triangle's
    // winding, which is what the normals are checked against.
    const float face[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    for (int k = 0; k < 3; ++k) {
      const float* n = &mesh.normals[3 * all[i + k]];
      // Each corner's normal must lie strictly on the winding side of the face; a zero dot product
      // fails as well.
      ASSERT_GT(n[0] * face[0] + n[1] * face[1] + n[2] * face[2], 0.0f) << "triangle " << i / 3;
    }
  }
  // A convex shape's normals point away from its centre: outward.
  if (convex) {
    float c[3];
    // The expected box's centre stands for the shape's centre, which holds for the cube and the
    // sphere passed as convex.
    for (int a = 0; a < 3; ++a) c[a] = (e.boxMin[a] + e.boxMax[a]) / 2;
    for (int v = 0; v < mesh.vertexCount; ++v) {
      const float* p = &mesh.positions[3 * v];
      const float* n = &mesh.normals[3 * v];
      // A normal pointing from the centre towards its vertex gives a positive dot product.
      ASSERT_GT(n[0] * (p[0] - c[0]) + n[1] * (p[1] - c[1]) + n[2] * (p[2] - c[2]), 0.0f) << "vertex " << v;
    }
  }
}

OrnMesh convertFiles(const std::vector<std::string>& inputs, bool& ok, std::string& error,
                     const convert::OrnConvertOptions& base = {}) {
  // The caller's base options are copied and only the input list replaced, so other options can be
  // passed through.
  convert::OrnConvertOptions options = base;
  options.inputs = inputs;
  OrnMesh mesh;
  std::string file;
  ok = convert::convertInputs(options, mesh, file, error);
  // Prefixes the file that convertInputs named as at fault, so a failing assertion shows which
  // file it was.
  if (!ok) error = file + ": " + error;
  return mesh;
}

class OrnConvertTest : public ::testing::Test {
protected:
  // Written before each test, since the OBJ case, exported() and the colour and read-back tests
  // all read cube.obj.
  void SetUp() override {
    dir.write("cube.obj", kCubeObj);
    dir.write("cube.mtl", kCubeMtl);
  }
  TempDir dir{"orn_convert"};
};

// ------------------------------------------------------------ formats

TEST_F(OrnConvertTest, EveryFormatGivesTheWeldedSurfaceWithOutwardNormals) {
  // A sphere of radius 1 about this point gives the sphere's expected box, centre ± 1 on each
  // axis.
  const float centre[3] = {0.5f, -1.0f, 2.0f};
  // Hard edges stay hard: each corner of a cube is three vertices, one per face.
  const Expect cube{12, 24, 1, {0, 0, 0}, {1, 1, 1}};
  // The same cube in two coloured groups, red and blue, as kCubeObj's materials give.
  Expect twoColours = cube;
  twoColours.groups = 2;
  const Expect sphere{4992, 2498, 1, {-0.5f, -2.0f, 1.0f}, {1.5f, 0.0f, 3.0f}};
  // The mirror scales x by −1, so the box moves from 0..1 to −1..0 on x alone.
  Expect mirrored = cube;
  mirrored.boxMin[0] = -1;
  mirrored.boxMax[0] = 0;

  struct Case {
    const char* name;
    std::function<std::string()> write; // returns the input's path ("" when it cannot be made)
    Expect expect;
  };
  // The fixture scene is read once and written twice, plain and gzipped, so both cases expect the
  // same surface.
  const std::string vrml2 = readFile(std::string(CONVERT_FIXTURE_DIR) + "/def_use_materials.wrl");
  // Three boxes of 12 triangles and 24 vertices each make 36 and 72.
  const Expect vrmlScene{36, 72, 2, {-2, 0, -0.5f}, {3, 5.5f, 1}};
  // Each side of the wall keeps its own normals: 4 corners twice.
  const Expect backToBack{16, 32, 1, {0, 0, 0}, {1, 1, 1}};
  const Case cases[] = {
      // Face normals in the STL records must not split the 2,498 vertices.
      {"binary STL sphere", [&] { return dir.write("sphere.stl", binaryStl(sphereTriangles(48, 53, centre))); }, sphere},
      {"ASCII STL", [&] { return dir.write("cube_ascii.stl", asciiStl(cubeTriangles())); }, cube},
      {"OBJ with MTL", [&] { return dir.file("cube.obj"); }, twoColours},
      {"PLY ASCII", [&] { return dir.write("cube.ply", cubePly()); }, cube},
      {"PLY binary", [&] { return dir.write("cube_binary.ply", cubeBinaryPly()); }, cube},
      {"OFF", [&] { return dir.write("cube.off", cubeOff()); }, cube},
      {"glTF", [&] { return exported(dir, "gltf2", "cube.gltf"); }, twoColours},
      {"GLB", [&] { return exported(dir, "glb2", "cube.glb"); }, twoColours},
      {"3MF", [&] { return exported(dir, "3mf", "cube.3mf"); }, twoColours},
      {"X3D", [&] { return exported(dir, "x3d", "cube.x3d"); }, twoColours},
      {"COLLADA", [&] { return exported(dir, "collada", "cube.dae"); }, twoColours},
      {"VRML 2.0, DEF/USE, two materials", [&] { return dir.write("scene.wrl", vrml2); }, vrmlScene},
      {"VRML 2.0 gzipped", [&] { return dir.write("scene.wrl.gz", gzipped(vrml2)); }, vrmlScene},
      {"VRML 1.0, material per face", [&] { return dir.write("v1.wrl", kVrml1PerFace); }, twoColours},
      {"Inventor, clockwise faces", [&] { return dir.write("cw.iv", kClockwiseInventor); }, cube},
      {"VRML 2.0, mirroring transform", [&] { return dir.write("mirror.wrl", kMirroredVrml); }, mirrored},
      {"VRML 2.0, faces back to back", [&] { return dir.write("wall.wrl", kBackToBackVrml); }, backToBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case makes its input inside the loop, so a failing exporter stops only its own case.
    const std::string path = c.write();
    ASSERT_FALSE(path.empty()) << "fixture not made";
    bool ok = false;
    std::string error;
    const OrnMesh mesh = convertFiles({path}, ok, error);
    // The convex check below is switched off by triangle count, 36 for the VRML scene and 16 for
    // the wall; any other case with either count would lose its convex check too.
    ASSERT_TRUE(ok) << error;
    // The VRML scene is three boxes, and the wall lies inside its box: not
    // one convex shape.
    expectSoundSurface(mesh, c.expect, c.expect.triangles != 36 && c.expect.triangles != 16);
  }
}

TEST_F(OrnConvertTest, MaterialColoursBecomeGroupsInFileOrder) {
  bool ok = false;
  std::string error;
  const OrnMesh obj = convertFiles({dir.file("cube.obj")}, ok, error);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(obj.groupCount, 3);
  // The first six floats are the two coloured groups' RGB: red from the first usemtl, blue from
  // the second.
  EXPECT_EQ(std::vector<float>(obj.colours.begin(), obj.colours.begin() + 6), (std::vector<float>{1, 0, 0, 0, 0, 1}));
  // Each quad splits into two triangles: 2 × 2 = 4 red, 4 × 2 = 8 blue, and the last count, 12, is
  // the whole surface.
  EXPECT_EQ(obj.triangleCounts, (std::vector<int32_t>{4, 8, 12})); // two quads red, four blue

  const OrnMesh vrml = convertFiles({std::string(CONVERT_FIXTURE_DIR) + "/def_use_materials.wrl"}, ok, error);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(vrml.groupCount, 3);
  // The DEF-ined red shape and its USE share one group; the green box is the second.
  EXPECT_EQ(std::vector<float>(vrml.colours.begin(), vrml.colours.begin() + 6), (std::vector<float>{1, 0, 0, 0, 1, 0}));
  // The shared red group holds two boxes, 24 triangles, the green group one box, 12, and the whole
  // surface all 36.
  EXPECT_EQ(vrml.triangleCounts, (std::vector<int32_t>{24, 12, 36}));
}

// ------------------------------------------------------------ options

TEST_F(OrnConvertTest, ScaleTranslateAndColourOptions) {
  // a is the unit cube at the origin and b, as the expected boxes show, reaches 6 on each axis;
  // together they make 24 triangles and 48 vertices in two groups.
  const std::string a = dir.write("a.stl", binaryStl(cubeTriangles()));
  const std::string b = dir.write("b.stl", binaryStl(cubeTriangles(5)));
  struct Case {
    std::vector<std::string> arguments;
    float boxMin[3], boxMax[3];
    std::vector<float> colours; // of the coloured groups
  };
  // Scale comes before translate: 0..6 doubled is 0..12, then shifted to 1..13, 2..14 and 3..15.
  // Without --colour each group is 0.8 grey; one --colour colours every input, and --color is
  // taken as the same option.
  const Case cases[] = {
      {{"--scale", "2", "--translate=1,2,3"}, {1, 2, 3}, {13, 14, 15}, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f}},
      {{"--colour=0.5,0.25,1"}, {0, 0, 0}, {6, 6, 6}, {0.5f, 0.25f, 1, 0.5f, 0.25f, 1}},
      {{"--colour", "1,0,0", "--color", "0,1,0"}, {0, 0, 0}, {6, 6, 6}, {1, 0, 0, 0, 1, 0}},
      // A mirroring scale keeps the outside outside.
      {{"--scale=-1"}, {-6, -6, -6}, {0, 0, 0}, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f}},
  };
  for (const Case& c : cases) {
    // -q must leave stdout empty, which is checked below.
    std::vector<std::string> args = {"orn-convert", a, b, "-o", dir.file("out.orn"), "-q"};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.arguments[0]);
    const ProgramRun run = runProgram(runOrnConvert, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "") << "quiet";
    OrnMesh mesh;
    std::string error;
    const std::string bytes = readFile(dir.file("out.orn"));
    ASSERT_TRUE(parseOrn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), mesh, error)) << error;
    // The last three floats, the whole-surface group's colour, are left out of the comparison.
    EXPECT_EQ(std::vector<float>(mesh.colours.begin(), mesh.colours.end() - 3), c.colours);
    Expect e{24, 48, 2, {c.boxMin[0], c.boxMin[1], c.boxMin[2]}, {c.boxMax[0], c.boxMax[1], c.boxMax[2]}};
    // Two separate cubes are not one convex shape, so the check from the box centre is skipped.
    expectSoundSurface(mesh, e, false);
  }
}

// ------------------------------------------------------------ refusals

TEST_F(OrnConvertTest, BadInputsAreRefusedWithOneLineAndNoOutput) {
  std::string tooManyMaterials = "";
  std::string tooManyMtl;
  // Fifty materials, each a different shade of red from 0 to 0.98.
  for (int m = 0; m < 50; ++m) {
    tooManyMtl += "newmtl m" + std::to_string(m) + "\nKd " + std::to_string(m / 50.0) + " 0 0\n";
  }
  tooManyMaterials = "mtllib many.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
  // Each material gets its own triangle over the same three vertices, so the file asks for 50
  // colour groups; its output is a .wrl.
  for (int m = 0; m < 50; ++m) tooManyMaterials += "usemtl m" + std::to_string(m) + "\nf 1 2 3\n";
  dir.write("many.mtl", tooManyMtl);
  std::string stl = binaryStl(cubeTriangles());
  std::vector<Triangle> nan = cubeTriangles();
  // The z of corner 1 of triangle 3 becomes NaN, to reach the finite-number check.
  nan[3].p[1][2] = std::nanf("");
  ::mkdir(dir.file("a_directory").c_str(), 0755);

  struct Case {
    const char* fault;
    std::string input;  // path
    const char* output; // name in dir
    const char* message; // part of the stderr line
  };
  // An empty message matches any stderr, since find("") returns 0; those cases check only the exit
  // status, the line's start and that it is one line.
  const Case cases[] = {
      {"missing", dir.file("missing.stl"), "out.orn", "No such file"},
      {"a directory", dir.file("a_directory"), "out.orn", "is a directory"},
      {"empty", dir.write("empty.stl", ""), "out.orn", "empty"},
      {"truncated binary STL", dir.write("cut.stl", stl.substr(0, stl.size() - 30)), "out.orn", ""},
      {"not a mesh", dir.write("notes.txt", "These are my notes, not a mesh.\n"), "out.orn", ""},
      {"no triangles (points only)", dir.write("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"), "out.orn", ""},
      {"lines only", dir.write("lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n"), "out.orn", ""},
      {"non-finite coordinate", dir.write("nan.stl", binaryStl(nan)), "out.orn", "not a finite number"},
      {"index out of range", dir.write("index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"), "out.orn", ""},
      {"50 colour groups", dir.write("many.obj", tooManyMaterials), "out.wrl", "colour groups"},
      {"VRML that Coin refuses", dir.write("bad.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord [ }\n"),
       "out.orn", ""},
      {"output directory missing", dir.file("cube.obj"), "no/such/dir/out.orn", "cannot create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::string output = dir.file(c.output);
    const ProgramRun run = runProgram(runOrnConvert, {"orn-convert", c.input, "-o", output});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // One line naming the file at fault.
    const std::string named = std::string(c.fault) == "output directory missing" ? output : c.input;
    EXPECT_EQ(run.err.rfind("orn-convert: " + named + ": ", 0), 0u) << run.err;
    // Exactly one newline: one line, and nothing else on stderr.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refused conversion leaves no output file.
    EXPECT_FALSE(fileExists(output));
  }
  // Nothing is left beside the output either, and an existing output keeps
  // its content when the conversion is refused.
  dir.write("kept.orn", "old content");
  // empty.stl was written by the empty case in the loop above, which must run first.
  const ProgramRun run = runProgram(runOrnConvert, {"orn-convert", dir.file("empty.stl"), "-o", dir.file("kept.orn")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(readFile(dir.file("kept.orn")), "old content");
  // Any file beside the output carrying ".part-" in its name would be a leftover; none may remain
  // after the refusals.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

TEST_F(OrnConvertTest, UsageErrorsHelpAndVersion) {
  const std::string in = dir.file("cube.obj");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* expected; // in stderr (status 2) or stdout (status 0)
  };
  // Usage errors exit with 2 and report on stderr, help and version exit with 0 on stdout. Three
  // inputs with two colours are refused because --colour is taken once for all inputs or once per
  // input.
  const Case cases[] = {
      {{}, 2, "no input file"},
      {{in}, 2, "no output file"},
      {{in, "-o", "out.ply"}, 2, "must end in .orn or .wrl"},
      {{in, "-o"}, 2, "-o needs"},
      {{in, "-o", "x.orn", "--colour", "2,0,0"}, 2, "--colour takes"},
      {{in, "-o", "x.orn", "--colour", "1,0"}, 2, "--colour takes"},
      {{in, in, in, "-o", "x.orn", "--colour=1,0,0", "--colour=0,1,0"}, 2, "once per input"},
      {{in, "-o", "x.orn", "--scale=0"}, 2, "--scale takes"},
      {{in, "-o", "x.orn", "--translate", "1,2"}, 2, "--translate takes"},
      {{in, "-o", "x.wrl", "--name", "9 lives"}, 2, "--name takes"},
      {{in, "-o", "x.orn", "--fast"}, 2, "unknown option --fast"},
      {{"--help"}, 0, "Examples:"},
      {{"-h"}, 0, "orn-convert INPUT... -o OUTPUT"},
      {{"--version"}, 0, "orn-convert 1."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"orn-convert"};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.expected);
    const ProgramRun run = runProgram(runOrnConvert, args);
    EXPECT_EQ(run.status, c.status);
    // The expected text may appear anywhere in the stream, not only at its start.
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.expected), std::string::npos) << run.out << run.err;
  }
}

// ------------------------------------------------------------ read back

TEST_F(OrnConvertTest, WrittenFilesReadBackThroughTheViewersReaders) {
  const std::string scene = std::string(CONVERT_FIXTURE_DIR) + "/def_use_materials.wrl";
  bool ok = false;
  std::string error;
  // The scene comes first and the cube second, so groups keep input order: the scene's red and
  // green, then the cube's red and blue.
  const OrnMesh mesh = convertFiles({scene, dir.file("cube.obj")}, ok, error);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(mesh.groupCount, 5); // red, green; red, blue; whole surface

  // .orn: byte for byte the same surface, and the model reader takes it.
  const ProgramRun orn = runProgram(runOrnConvert, {"orn-convert", scene, dir.file("cube.obj"), "-o", dir.file("both.orn")});
  ASSERT_EQ(orn.status, 0) << orn.err;
  // 72 + 24 = 96 vertices and 36 + 12 = 48 triangles; the words leave out the whole-surface group,
  // so 5 groups are 4 colour groups.
  EXPECT_EQ(orn.out, "orn-convert: wrote " + dir.file("both.orn") + ": 96 vertices, 48 triangles, 4 colour groups\n");
  const std::string bytes = readFile(dir.file("both.orn"));
  OrnMesh back;
  ASSERT_TRUE(parseOrn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back, error)) << error;
  // Compared with the in-process conversion, so the program and convertInputs must give the same
  // surface for the same inputs.
  EXPECT_EQ(back.positions, mesh.positions);
  EXPECT_EQ(back.normals, mesh.normals);
  EXPECT_EQ(back.forward, mesh.forward);
  EXPECT_EQ(back.reverse, mesh.reverse);
  EXPECT_EQ(back.colours, mesh.colours);
  SurfaceModel ornModel(dir.file("both.orn").c_str());
  EXPECT_EQ(ornModel.readOrn(), 0);
  EXPECT_EQ(ornModel.vertexCount, 96);
  EXPECT_EQ(ornModel.groupCount, 5);

  // .wrl: the subset parser sees the same vertices, runs and triangles; the
  // reader recomputes normals that still point the same way.
  const ProgramRun wrl = runProgram(runOrnConvert,
                             {"orn-convert", scene, dir.file("cube.obj"), "-o", dir.file("both.wrl"), "--name=Both"});
  ASSERT_EQ(wrl.status, 0) << wrl.err;
  const std::string text = readFile(dir.file("both.wrl"));
  // The .wrl is checked twice: through parseVrml's fields, then through the model reader.
  const VrmlSurface surface = parseVrml(text);
  ASSERT_EQ(surface.result, 1) << surface.windowLine;
  EXPECT_EQ(surface.positions, mesh.positions);
  EXPECT_EQ(surface.groupCount, 5);
  EXPECT_EQ(surface.triangleCounts, mesh.triangleCounts);
  // Colours are compared without the whole-surface group's last three floats.
  EXPECT_EQ(std::vector<float>(surface.colours.begin(), surface.colours.end() - 3),
            std::vector<float>(mesh.colours.begin(), mesh.colours.end() - 3));
  // Each coloured group's triangles must match the .orn forward list; the whole-surface group is
  // not compared here.
  for (int g = 0; g + 1 < mesh.groupCount; ++g) EXPECT_EQ(surface.triangles[g], mesh.forward[g]) << "group " << g;
  SurfaceModel wrlModel(dir.file("both.wrl").c_str());
  EXPECT_EQ(wrlModel.readVrml(), 1);
  EXPECT_EQ(wrlModel.vertexCount, 96);
  // Each normal needs only a dot product above 0.5 with the converter's, not equality, since the
  // reader recomputes them.
  for (int v = 0; v < 96; ++v) {
    const float* n = wrlModel.vertexRecords[v].normal;
    const float* m = &mesh.normals[3 * v];
    EXPECT_GT(n[0] * m[0] + n[1] * m[1] + n[2] * m[2], 0.5f) << "vertex " << v;
  }
}

} // namespace
