// orn-convert's notes and warnings on stderr (an input turned the right way
// out, a size that suggests another unit), its --crease and --keep-winding
// options, and counts in words; none of them changes the exit status.
#include "ConvertTestSupport.h"
#include "MeshMeasures.h"

#include "OrnConvert.h"
#include "OrnFormat.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace convert_test;
using convert::runOrnConvert;

namespace {

using convert_test::signedVolume;
using testsupport::readFile;

// Multiplies every coordinate of every corner by factor about the origin, so a cube from 0 to 1
// becomes one from 0 to factor; the by-value copy is what comes back.
std::vector<Triangle> scaled(std::vector<Triangle> triangles, float factor) {
  for (Triangle& t : triangles)
    for (auto& p : t.p)
      for (float& c : p) c *= factor;
  return triangles;
}

// Swapping the second and third corner reverses each triangle's winding, which flips the sign of a
// closed surface's signed volume without moving any point.
std::vector<Triangle> insideOut(std::vector<Triangle> triangles) {
  for (Triangle& t : triangles) std::swap(t.p[1], t.p[2]);
  return triangles;
}

// Parses the written file with the viewer's .orn reader; a failed parse is recorded as a test
// failure with the reader's message, and the mesh is still returned as far as it got.
OrnMesh readBack(const std::string& path) {
  const std::string bytes = readFile(path);
  OrnMesh mesh;
  std::string error;
  EXPECT_TRUE(parseOrn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), mesh, error)) << error;
  return mesh;
}

class OrnConvertNotesTest : public ::testing::Test {
protected:
  // Arguments go in the order program name, inputs, -o with the fixture's out.orn, then options,
  // so every case writes over the same output file.
  ProgramRun convert(const std::vector<std::string>& inputs, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"orn-convert"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), {"-o", dir.file("out.orn")});
    args.insert(args.end(), options.begin(), options.end());
    return runProgram(runOrnConvert, args);
  }
  TempDir dir{"orn_convert_notes"};
};

TEST_F(OrnConvertNotesTest, AClosedInputWoundInsideOutIsTurnedRoundAndSaidSo) {
  // The signed volumes of the two unit cubes add up: +1 and -1 make 0 when the wrong one is kept,
  // and +1 and +1 make 2 when it is turned.
  const std::string right = dir.write("right.stl", binaryStl(cubeTriangles(2)));
  const std::string wrong = dir.write("wrong.stl", binaryStl(insideOut(cubeTriangles())));
  // Only the wrong file is named, since only it has a negative volume; the text stops at the colon
  // so each case can append what was done about it.
  const std::string turned = "orn-convert: " + wrong +
                             ": closed and wound inside out (signed volume -1 cubic units), so its colours would "
                             "show only inside: ";
  struct Case {
    std::vector<std::string> options;
    std::string err;
    double volume; // of the written surface: both unit cubes
  };
  // With -q the note is silenced but the turning still happens, so that case still expects a
  // volume of 2.
  const Case cases[] = {
      {{}, turned + "turned the right way out (--keep-winding keeps it as it is)\n", 2},
      {{"--keep-winding"}, turned + "kept as it is (--keep-winding)\n", 0},
      {{"-q"}, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const ProgramRun run = convert({right, wrong}, c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_NEAR(signedVolume(readBack(dir.file("out.orn"))), c.volume, 1e-5);
  }
}

TEST_F(OrnConvertNotesTest, ASizeOutsideOneToAThousandUnitsIsWarnedAboutWithAScale) {
  struct Case {
    float size;                       // of the cube in the file
    std::vector<std::string> options;
    std::string warning;              // "" for none
  };
  const std::string head = "orn-convert: warning: the surface is ";
  // A size below 1 or above 1000 gets a power of ten that brings it to millimetres: 0.012 × 1000 =
  // 12 mm, 2000 × 0.001 = 2 mm, 5e-05 × 1000000 = 50 mm. After --scale 2 the size is 0.024 and the
  // suggestion, 2000, is the whole factor, 2 × 1000, giving 24 mm. Sizes of exactly 1 and 1000 are
  // inside the range and get no warning.
  const Case cases[] = {
      {0.012f, {}, head + "0.012 units across, and the viewer's unit is the millimetre: if the file is in metres, "
                          "--scale 1000 makes it 12 mm across\n"},
      {2000, {}, head + "2000 units across, and the viewer's unit is the millimetre: if the file is in "
                        "micrometres, --scale 0.001 makes it 2 mm across\n"},
      // The size after --scale counts, and the suggestion includes it.
      {0.012f, {"--scale", "2"}, head + "0.024 units across, and the viewer's unit is the millimetre: --scale 2000 "
                                        "makes it 24 mm across\n"},
      {0.012f, {"--scale", "1000"}, ""},
      {5e-5f, {}, head + "5e-05 units across, and the viewer's unit is the millimetre: --scale 1000000 makes it "
                         "50 mm across\n"},
      {1, {}, ""},
      {1000, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string input = dir.write("cube.stl", binaryStl(scaled(cubeTriangles(), c.size)));
    const ProgramRun run = convert({input}, c.options);
    // A size warning must leave the exit status at 0, still write the file and still print the
    // usual wrote line on stdout.
    EXPECT_EQ(run.status, 0) << "a warning only";
    EXPECT_EQ(run.err, c.warning);
    EXPECT_TRUE(fileExists(dir.file("out.orn")));
    EXPECT_EQ(run.out.rfind("orn-convert: wrote ", 0), 0u) << run.out;
  }
}

TEST_F(OrnConvertNotesTest, CreaseOptionAndCountsInWords) {
  const std::string cube = dir.write("cube.stl", binaryStl(cubeTriangles()));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string stream; // what stdout (0) or stderr (2) starts with after the program's name
  };
  const std::string wrote = "wrote " + dir.file("out.orn") + ": ";
  // The cube's 8 corners give 24 vertices by default, one per face at each corner; --crease 180
  // welds across every edge into 8, and --crease=0 keeps every triangle corner apart, 12 × 3 = 36.
  // The single triangle checks the singular words "1 triangle".
  const Case cases[] = {
      {{cube}, 0, wrote + "24 vertices, 12 triangles, 1 colour group\n"},
      {{cube, "--crease", "180"}, 0, wrote + "8 vertices, 12 triangles, 1 colour group\n"},
      {{cube, "--crease=0"}, 0, wrote + "36 vertices, 12 triangles, 1 colour group\n"},
      {{dir.write("one.stl", binaryStl({Triangle{{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}}}))}, 0,
       wrote + "3 vertices, 1 triangle, 1 colour group\n"},
      {{cube, "--crease", "181"}, 2, "--crease takes an angle in degrees from 0 to 180"},
      {{cube, "--crease=-1"}, 2, "--crease takes"},
      {{cube, "--crease", "sharp"}, 2, "--crease takes"},
      {{cube, "--crease", "30", "--crease", "40"}, 2, "--crease is given twice"},
      {{cube, "--colour", "1,0,0", "--colour", "0,1,0"}, 2, "--colour is given 2 times for 1 input: give it once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ProgramRun run = convert(c.arguments, {});
    EXPECT_EQ(run.status, c.status) << run.err;
    // Successful runs are checked on stdout and usage errors (status 2) on stderr; rfind at 0
    // tests only the start of the stream, after the program's name.
    EXPECT_EQ((c.status == 0 ? run.out : run.err).rfind("orn-convert: " + c.stream, 0), 0u) << run.out << run.err;
  }
}

} // namespace
