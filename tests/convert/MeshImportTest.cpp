// Damaged meshes through the real importers: what the libraries do not check
// is checked before they use it, and what they still do wrong stays in the
// guard's child. Then a fixed-seed mutation run through orn-convert.
#include "ConvertTestSupport.h"
#include "MeshImport.h"
#include "OrnConvert.h"

#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdlib>
#include <random>
#include <regex>

namespace {

using namespace convert;
using namespace convert_test;

// The outcome of one import: success, message, and the triangle and group counts the assembly
// holds afterwards.
struct Imported {
  bool ok;
  std::string error;
  size_t triangles;
  int groups;
};

// Writes text under name in dir, imports it as input 0 with default options into a fresh assembly,
// and reports the counts whether or not the import succeeded.
Imported importText(const TempDir& dir, const std::string& name, const std::string& text) {
  MeshAssembly assembly;
  std::string error;
  const bool ok = importMeshFile(dir.write(name, text), 0, InputOptions{}, assembly, error);
  return {ok, error, assembly.triangleCount(), assembly.groupCount()};
}

// An ASCII PLY with three vertices and one face whose list is a uchar count followed by int
// indices; cases append that face line.
const char* kPlyHeader = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                         "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                         "0 0 0\n1 0 0\n0 1 0\n";

// The four corners of a unit square in the z = 0 plane, so valid coordinate indices run from 0 to
// 3.
const char* kSquareCoord = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }";

// Wraps fields in one VRML 2.0 Shape whose IndexedFaceSet holds the square's four points, so any
// index of 4 or more, or below -1, is past them.
std::string vrml2Face(const std::string& fields) {
  return std::string("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { ") + kSquareCoord + " " + fields + " } }\n";
}

// A VRML 1.0 Separator with the same four coordinates; body follows them, so its nodes see those
// coordinates.
std::string vrml1(const std::string& body) {
  return "#VRML V1.0 ascii\nSeparator {\n Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n" + body + "\n}\n";
}

// Indices past their arrays, each in the format that reads them; the
// libraries would read outside the arrays (or crash) without the checks.
TEST(MeshImport, IndicesPastTheirArraysAreRefusedInOneLine) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* file;
    std::string text;
    const char* error;
  };
  // Exact messages are compared: the PLY one comes through assimp's validation, the rest name the
  // node and field. For example, an ElevationGrid of 3 by 3 needs 9 heights but has 4, and with
  // colours bound per vertex, coordIndex 2 indexes a list of 2 colours.
  const Case cases[] = {
      {"PLY face index", "bad.ply", std::string(kPlyHeader) + "3 0 1 99999999\n",
       "not read as a mesh: Validation failed: aiMesh::mFaces[0]::mIndices[2] is out of range"},
      {"VRML 2.0 coordIndex", "coord.wrl", vrml2Face("coordIndex [ 0 1 2 -1 0 2 9 -1 ]"),
       "IndexedFaceSet: coordIndex 9 is outside its 4 points"},
      {"VRML 2.0 negative coordIndex", "negative.wrl", vrml2Face("coordIndex [ 0 1 -7 ]"),
       "IndexedFaceSet: coordIndex -7 is outside its 4 points"},
      {"VRML 2.0 colorIndex", "colour.wrl",
       vrml2Face("color Color { color [ 1 0 0 ] } colorPerVertex FALSE coordIndex [ 0 1 2 -1 ] colorIndex [ 3 ]"),
       "IndexedFaceSet: colorIndex 3 is outside its 1 colours"},
      {"VRML 2.0 face colour -1", "faceend.wrl",
       vrml2Face("color Color { color [ 1 0 0 ] } colorPerVertex FALSE coordIndex [ 0 1 2 -1 0 2 3 ] colorIndex [ 0 -1 ]"),
       "IndexedFaceSet: colorIndex -1 is outside its 1 colours"},
      {"VRML 2.0 colours by coordinate", "pervertex.wrl",
       vrml2Face("color Color { color [ 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ]"),
       "IndexedFaceSet: coordIndex (standing for its colorIndex) 2 is outside its 2 colours"},
      {"VRML 2.0 too few face colours", "perface.wrl",
       vrml2Face("color Color { color [ 1 0 0 ] } colorPerVertex FALSE coordIndex [ 0 1 2 -1 0 2 3 -1 ]"),
       "IndexedFaceSet: 2 faces, but only 1 colours"},
      {"VRML 2.0 elevation grid", "grid.wrl",
       "#VRML V2.0 utf8\nShape { geometry ElevationGrid { xDimension 3 zDimension 3 height [ 0 0 0 0 ] } }\n",
       "ElevationGrid: xDimension times zDimension is more than its 4 heights"},
      {"VRML 1.0 coordIndex", "v1.wrl", vrml1("IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 4, -1 ] }"),
       "IndexedFaceSet: coordIndex 4 is outside its 4 coordinates"},
      {"VRML 1.0 materialIndex", "v1material.wrl",
       vrml1("Material { diffuseColor [ 1 0 0, 0 1 0 ] } MaterialBinding { value PER_FACE_INDEXED }\n"
             "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] materialIndex [ 5 ] }"),
       "IndexedFaceSet: materialIndex 5 is outside its 2 materials"},
      {"Inventor face set", "faces.iv",
       "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
       "FaceSet { numVertices [ 3, 3 ] } }\n",
       "FaceSet: numVertices need 6 coordinates, but there are 3"},
      {"Inventor start index", "start.iv",
       "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
       "TriangleStripSet { startIndex 7 numVertices [ 3 ] } }\n",
       "TriangleStripSet: startIndex 7 is outside its 3 coordinates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported got = importText(dir, c.file, c.text);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, c.error);
  }
}

// Normals and texture coordinates are not used: bad indices into them drop
// them instead of refusing the surface.
TEST(MeshImport, BadNormalAndTextureIndicesAreDroppedNotRefused) {
  TempDir dir;
  // normalIndex 4 and 9 point past the single normal, and the texture coordinates go unused; both
  // are dropped and the two square faces still give two triangles.
  const Imported got = importText(
      dir, "normals.wrl",
      vrml2Face("normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 4 9 -1 ] "
                "texCoord TextureCoordinate { point [ 0 0 ] } coordIndex [ 0 1 2 -1 0 2 3 -1 ]"));
  EXPECT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.triangles, 2u);
}

// assimp's OBJ importer makes a two-corner face of "f 1 2" without telling
// its mesh holds lines; the check before post-processing must not refuse
// the file for that, and the triangles stay.
TEST(MeshImport, FacesOfOneOrTwoCornersAreLeftOutNotRefused) {
  TempDir dir;
  // Of the four faces, "f 1 2" has two corners and "f 2" has one; only "f 1 2 3" and "f 2 4 3"
  // become triangles.
  const Imported got = importText(dir, "stray.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 1 2\nf 2\nf 2 4 3\n");
  EXPECT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.triangles, 2u);
}

TEST(MeshImport, X3dClassicEncodingIsRefusedSayingSo) {
  TempDir dir;
  const char* said =
      "X3D's classic text encoding (.x3dv) is not read; export the scene as X3D XML (.x3d) or VRML 2.0 (.wrl)";
  const std::string scene = "#X3D V3.2 utf8\nPROFILE Interchange\nShape { geometry IndexedFaceSet { "
                            "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] } }\n";
  EXPECT_EQ(importText(dir, "scene.x3dv", scene).error, said);
  // The ".txt" name is still refused by the X3D header, and "garbage" under ".X3DV" by the name
  // alone, with upper case matched too.
  EXPECT_EQ(importText(dir, "scene.txt", scene).error, said); // by its header
  EXPECT_EQ(importText(dir, "scene.X3DV", "garbage").error, said); // by its name
}

TEST(MeshImport, MissingMaterialLibraryIsSaidOnceAndTheConversionGoesOn) {
  TempDir dir;
  dir.write("cube.obj", "mtllib cube.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
  const ProgramRun run = runProgram(runOrnConvert, {"orn-convert", dir.file("cube.obj"), "-o", dir.file("c.orn")});
  EXPECT_EQ(run.status, 0) << run.err;
  // A missing library is a warning: exit 0 with exactly one stderr line naming the input and the
  // library.
  EXPECT_EQ(run.err, "orn-convert: " + dir.file("cube.obj") +
                         ": the material library cube.mtl is missing; its materials take the default colour\n");
  // With the library there, nothing is said.
  dir.write("cube.mtl", "newmtl red\nKd 1 0 0\n");
  const ProgramRun found = runProgram(runOrnConvert, {"orn-convert", dir.file("cube.obj"), "-o", dir.file("c.orn")});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.err, "");
}

TEST(MeshImport, MeshFileNamesAreKnownByExtension) {
  // The last extension decides, case-insensitively, and ".wrl.gz" counts too; a dot in a directory
  // name, or a known extension followed by another, does not.
  for (const char* mesh : {"a.obj", "a.STL", "dir.x/a.ply", "a.fbx", "a.wrl", "a.wrl.gz", "a.iv", "a.x3dv", "a.glb"})
    EXPECT_TRUE(isMeshFileName(mesh)) << mesh;
  for (const char* other : {"a.orn.txt", "network", "a.", "dir.obj/file", "a.png", "a.nrrd"})
    EXPECT_FALSE(isMeshFileName(other)) << other;
}

// ---- mutants ----

// The seed files: the formats users export, small enough to mutate quickly.
std::vector<std::pair<std::string, std::string>> seedFiles(const TempDir& dir) {
  const float centre[3] = {0, 0, 0};
  const std::vector<Triangle> sphere = sphereTriangles(10, 6, centre);
  std::vector<std::pair<std::string, std::string>> seeds = {
      {"stl", dir.write("ascii.stl", asciiStl(sphere))},
      {"stl", dir.write("binary.stl", binaryStl(sphere))},
  };
  // Each triangle writes three new vertices, so face i uses the 1-based indices 3i+1 to 3i+3: the
  // first face is "f 1 2 3", the second "f 4 5 6".
  std::string obj = "mtllib s.mtl\n";
  char line[128];
  for (const Triangle& t : sphere)
    for (const auto& p : t.p) {
      std::snprintf(line, sizeof line, "v %.6g %.6g %.6g\n", p[0], p[1], p[2]);
      obj += line;
    }
  obj += "usemtl red\n";
  for (size_t i = 0; i < sphere.size(); ++i) {
    std::snprintf(line, sizeof line, "f %zu %zu %zu\n", 3 * i + 1, 3 * i + 2, 3 * i + 3);
    obj += line;
  }
  // The library is present, so the unmutated OBJ converts with an empty stderr, as a converted
  // mutant must.
  dir.write("s.mtl", "newmtl red\nKd 1 0 0\n");
  seeds.push_back({"obj", dir.write("s.obj", obj)});
  Assimp::Importer importer;
  // The OBJ as read back by assimp is the scene that every PLY and FBX seed is exported from.
  const aiScene* scene = importer.ReadFile(dir.file("s.obj"), aiProcess_Triangulate);
  EXPECT_NE(scene, nullptr);
  Assimp::Exporter exporter;
  // Each entry is a format label, an assimp exporter id and a file name: ASCII and binary PLY,
  // then ASCII and binary FBX.
  for (const auto& [format, id, name] : {std::tuple<const char*, const char*, const char*>{"ply", "ply", "a.ply"},
                                         {"ply", "plyb", "b.ply"},
                                         {"fbx", "fbxa", "a.fbx"},
                                         {"fbx", "fbx", "b.fbx"}}) {
    EXPECT_EQ(exporter.Export(scene, id, dir.file(name)), AI_SUCCESS) << id;
    if (std::string(id) == "fbxa") {
      // The exporter writes the time of day into the file; a fixed one keeps
      // the mutants the same from run to run.
      std::string text = testsupport::readFile(dir.file(name));
      // \b anchors the field names and $1 keeps the name, so "Hour: 14" becomes "Hour: 1".
      text = std::regex_replace(text, std::regex(R"(\b(Year|Month|Day|Hour|Minute|Second|Millisecond): \d+)"), "$1: 1");
      dir.write(name, text);
    }
    seeds.push_back({format, dir.file(name)});
  }
  seeds.push_back({"vrml", std::string(CONVERT_FIXTURE_DIR) + "/def_use_materials.wrl"});
  seeds.push_back({"vrml", dir.write("face.wrl", vrml2Face("coordIndex [ 0 1 2 -1 0 2 3 -1 ]"))});
  seeds.push_back({"vrml", dir.write("v1.wrl", vrml1("IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }"))});
  return seeds;
}

std::string mutated(std::string bytes, std::mt19937& random) {
  // below(n) draws uniformly from 0 to n-1; for n of 0 it returns 0, since n - 1 would wrap to the
  // largest size_t.
  auto below = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  // One to four edits per mutant; the loop stops early once edits have emptied the bytes.
  const size_t edits = 1 + below(4);
  for (size_t e = 0; e < edits && !bytes.empty(); ++e) {
    const size_t at = below(bytes.size());
    // Cases 0 and 1 (twice as likely) overwrite 1 to 4 bytes, case 2 erases 1 to 64 bytes, case 3
    // inserts 1 to 16 random bytes, and the rest truncate at the chosen position.
    switch (below(5)) {
    case 0:
    case 1: {
      // A random byte, or one that a number or a count is made of.
      static const char kPlausible[] = {0, '\xff', '9', '-', '.', 'e', ' '};
      // Overwrites stop at the end of the string rather than growing it.
      for (size_t k = 0, n = 1 + below(4); k < n && at + k < bytes.size(); ++k)
        bytes[at + k] = below(2) ? static_cast<char>(below(256)) : kPlausible[below(sizeof kPlausible)];
      break;
    }
    case 2: bytes.erase(at, 1 + below(64)); break;
    case 3:
      // Every insertion goes at the same index, so the inserted run comes out in the reverse order
      // of its draws.
      for (size_t k = 0, n = 1 + below(16); k < n; ++k) bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<char>(below(256)));
      break;
    default: bytes.resize(at); break;
    }
  }
  return bytes;
}

// As the campaign of tools/import-mutation-campaign.py, smaller: every
// mutant is converted or refused in one line (exit 1), never a signal or a
// hang of the program.
TEST(MeshImport, MutatedFilesAreConvertedOrRefusedInOneLine) {
  // A mutant that sends a library round in circles ends at this limit.
  ::setenv("ORN_IMPORT_SECONDS", "3", 1);
  TempDir dir;
  const auto seeds = seedFiles(dir);
  // A fixed seed gives the same mutants on every run, so a failure can be repeated.
  std::mt19937 random(20261213);
  int converted = 0, refused = 0, timedOut = 0;
  for (const auto& [format, path] : seeds) {
    const std::string bytes = testsupport::readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    // The mutant keeps its seed's extension, so a mutated a.ply is still named ".ply" when
    // converted.
    const std::string ext = path.substr(path.rfind('.'));
    for (int m = 0; m < 16; ++m) {
      // Every mutant of a format overwrites the same file.
      const std::string mutant = dir.write("mutant" + ext, mutated(bytes, random));
      const ProgramRun run = runProgram(runOrnConvert, {"orn-convert", "-q", mutant, "-o", dir.file("out.orn")});
      SCOPED_TRACE(format + " mutant " + std::to_string(m) + " of " + path + ": " + run.err);
      // Runs stopped at the time limit are counted, but they must still be one-line refusals like
      // any other.
      if (run.err.find("time limit") != std::string::npos) ++timedOut;
      // A converted mutant must leave stderr empty; a refused one must exit with 1 and print
      // exactly one line beginning with the program name and the mutant's path.
      if (run.status == 0) {
        ++converted;
        EXPECT_EQ(run.err, "");
      } else {
        ++refused;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        EXPECT_EQ(run.err.rfind("orn-convert: " + mutant + ": ", 0), 0u);
      }
    }
  }
  ::unsetenv("ORN_IMPORT_SECONDS");
  // Both outcomes must occur, so the run exercises both the successful path and the refusal path.
  EXPECT_GT(refused, 0);
  EXPECT_GT(converted, 0);
  std::printf("%d converted, %d refused (%d at the time limit)\n", converted, refused, timedOut);
}

} // namespace
