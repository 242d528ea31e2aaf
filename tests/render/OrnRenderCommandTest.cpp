// The orn-render program as a user runs it, with no X display: bad input
// of every kind gets one line on stderr and its exit status and leaves no
// picture behind; good input writes the pictures and says nothing.
#include "PngFile.h"
#include "RenderOptions.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

using testsupport::ProgramRun;

// Every run in this file starts the orn-render program, ORN_RENDER, through the shared helper and
// hands it the fixture's scratch directory.
ProgramRun runProgram(const std::vector<std::string>& arguments, const testsupport::TempDir& scratch) {
  return testsupport::runProgram(ORN_RENDER, arguments, scratch);
}

// Sorts the names because directory_iterator gives no fixed order, so the list can be compared
// with an expected vector; an empty directory gives an empty list, which is how a refusal is shown
// to leave no picture.
std::vector<std::string> filesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A teaching-model directory made of links to the generated one, less some files.
std::string teachingCopy(const testsupport::TempDir& dir, const std::string& name,
                         const std::vector<std::string>& leaveOut) {
  // The copy holds symbolic links rather than copies, so it costs nothing; leaveOut is matched on
  // the bare file name, and a test may then write its own file under a left-out name.
  const std::string copy = dir.file(name);
  fs::create_directory(copy);
  for (const auto& entry : fs::directory_iterator(TEACHING_MODEL_DIR)) {
    const std::string file = entry.path().filename().string();
    if (std::find(leaveOut.begin(), leaveOut.end(), file) == leaveOut.end())
      fs::create_symlink(entry.path(), copy + "/" + file);
  }
  return copy;
}

// Each test gets its own scratch directory, holding an `inputs` tree of damaged and good files and
// an empty `outputs` directory.
class OrnRenderCommand : public ::testing::Test {
protected:
  void SetUp() override {
    // Inputs live in `inputs`; pictures go to `outputs`, which must stay empty
    // after every refusal.
    fs::create_directory(inputs());
    // Both directories must exist before any write below, since every later path lies inside
    // `inputs`.
    fs::create_directory(outputs());
    // Four bytes, too short for a header, so the file is refused with "the file ends inside the
    // header".
    scratch_.write("inputs/cut.orn", std::string("\x03\x00\x00\x00", 4));
    // A VRML 1.0 header and nothing else, refused as "Wrong file format".
    scratch_.write("inputs/old.wrl", "#VRML V1.0 ascii\n");
    // A network entry naming a surface that does not exist beside the teaching directory, with a
    // valid opacity of 0.5, so only the path makes entry 1 fail.
    scratch_.write("inputs/missing-entry.net", std::string(TEACHING_MODEL_DIR) + "/../no.wrl\n0.5\n");
    // The one good surface, used by bad-number.net, by the sections case that needs a teaching set
    // and by the turntable run.
    scratch_.write("inputs/good.wrl", readFile(std::string(VIEWER_SOURCE_DIR) +
                                               "/tests/models_vrml/fixtures/small_surface.wrl"));
    // The path here exists; only the opacity "half" is wrong, so the refusal is about the number.
    scratch_.write("inputs/bad-number.net", inputs() + "/good.wrl\nhalf\n");
    teachingCopy(scratch_, "inputs/short-volume", {"RW-sections.raw"});
    // Stands in for the left-out volume with 1000 bytes, fewer than the sections need, which gives
    // "holds 1000 bytes".
    scratch_.write("inputs/short-volume/RW-sections.raw", std::string(1000, '\0'));
    teachingCopy(scratch_, "inputs/no-bone", {"bone.orn"});
    // A directory with a picture's name, so writing to it fails with "is a directory" and not a
    // naming error.
    fs::create_directory(input("folder.png"));
  }

  // These paths follow the scratch directory, so they hold only while scratch_ lives.
  std::string inputs() const { return scratch_.file("inputs"); }
  std::string outputs() const { return scratch_.file("outputs"); }
  std::string input(const std::string& name) const { return inputs() + "/" + name; }

  // Built before SetUp runs, because members are initialised when the fixture is constructed.
  testsupport::TempDir scratch_{"orn_render"};
};

struct BadInput {
  const char* name;
  std::vector<std::string> arguments; // {DIR} teaching model, {IN} inputs, {OUT} outputs
  int status;
  const char* says; // part of the one stderr line
};

// Status 2 marks a command line refused before any reading; status 1 marks an input that cannot be
// read or an output that cannot be written.
const BadInput kBadInputs[] = {
    {"no arguments", {}, 2, "no input given"},
    {"no output", {"{DIR}"}, 2, "no output given"},
    {"unknown option", {"{DIR}", "-o", "{OUT}/a.png", "--colour", "red"}, 2, "unknown option --colour"},
    {"option without value", {"{DIR}", "-o", "{OUT}/a.png", "--size"}, 2, "--size needs a value"},
    {"missing input", {"{IN}/none.orn", "-o", "{OUT}/a.png"}, 1, "none.orn: No such file or directory"},
    {"refused orn", {"{IN}/cut.orn", "-o", "{OUT}/a.png"}, 1, "cut.orn: the file ends inside the header"},
    {"refused wrl", {"{IN}/old.wrl", "-o", "{OUT}/a.png"}, 1, "old.wrl: Wrong file format"},
    {"teaching set without a file", {"{IN}/no-bone", "-o", "{OUT}/a.png"}, 1,
     "no-bone/bone.orn: No such file or directory"},
    {"network entry missing", {"{IN}/missing-entry.net", "-o", "{OUT}/a.png"}, 1,
     "missing-entry.net: entry 1: "},
    {"network opacity not a number", {"{IN}/bad-number.net", "-o", "{OUT}/a.png"}, 1,
     "bad-number.net: entry 1: "},
    {"size over the limit", {"{DIR}", "-o", "{OUT}/a.png", "--size", "8193x100"}, 2, "over the limit"},
    {"size not WxH", {"{DIR}", "-o", "{OUT}/a.png", "--size=640"}, 2, "expected WIDTHxHEIGHT"},
    {"output directory missing", {"{DIR}", "-o", "{OUT}/none/a.png"}, 1, "none/a.png: cannot write there"},
    {"output is a directory", {"{DIR}", "-o", "{IN}/folder.png"}, 1, "folder.png: is a directory"},
    {"hidden name unknown", {"{DIR}", "-o", "{OUT}/a.png", "--hide", "Stapes"}, 2,
     "--hide Stapes: no surface of that name"},
    {"opacity out of range", {"{DIR}", "-o", "{OUT}/a.png", "--opacity", "bone=1.5"}, 2, "--opacity bone=1.5"},
    {"sections without teaching set", {"{IN}/good.wrl", "-o", "{OUT}/a.png", "--sections", "1,1,1"}, 2,
     "--sections"},
    {"section number outside", {"{DIR}", "-o", "{OUT}/a.png", "--sections", "102,-,-"}, 2,
     "the X Plane section must be '-' or 1 to 101"},
    {"section numbers start at 1", {"{DIR}", "-o", "{OUT}/a.png", "--sections", "-,0,-"}, 2,
     "the Y Plane section must be '-' or 1 to 781"},
    {"output not a PNG name", {"{DIR}", "-o", "{OUT}/a.jpg"}, 2, "a.jpg: pictures are written as PNG"},
    {"turntable output not a PNG name", {"{DIR}", "--output={OUT}/spin.jpeg", "--turntable", "3"}, 2,
     "spin.jpeg: pictures are written as PNG"},
    {"clip without sections", {"{DIR}", "-o", "{OUT}/a.png", "--clip"}, 2, "--clip"},
    {"section volume too short", {"{IN}/short-volume", "-o", "{OUT}/a.png", "--sections", "-,-,3"}, 1,
     "RW-sections.raw: holds 1000 bytes"},
    {"no turntable pictures", {"{DIR}", "-o", "{OUT}/a.png", "--turntable", "0"}, 2, "--turntable 0"},
    {"zoom not positive", {"{DIR}", "-o", "{OUT}/a.png", "--view", "0,0,0"}, 2, "zoom must be greater than 0"},
};

// Only the first place each token appears is replaced, in the order {DIR}, {IN}, {OUT};
// "--output={OUT}/spin.jpeg" works because find looks anywhere in the word, giving "--output=" +
// out + "/spin.jpeg".
std::string expand(std::string word, const std::string& in, const std::string& out) {
  for (const auto& [token, value] :
       {std::pair<std::string, std::string>{"{DIR}", TEACHING_MODEL_DIR}, {"{IN}", in}, {"{OUT}", out}}) {
    const std::size_t at = word.find(token);
    if (at != std::string::npos) word.replace(at, token.size(), value);
  }
  return word;
}

TEST_F(OrnRenderCommand, BadInputIsRefusedInOneLineAndLeavesNoPicture) {
  for (const BadInput& bad : kBadInputs) {
    SCOPED_TRACE(bad.name);
    std::vector<std::string> arguments;
    for (const std::string& word : bad.arguments) arguments.push_back(expand(word, inputs(), outputs()));
    const ProgramRun run = runProgram(arguments, scratch_);
    EXPECT_EQ(run.status, bad.status) << run.err;
    // Every refusal names the program first and takes exactly one line: one newline on stderr,
    // nothing on stdout.
    EXPECT_EQ(run.err.rfind("orn-render: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(bad.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Checked after every case, so one refusal that left a file would also fail the cases after
    // it.
    EXPECT_TRUE(filesIn(outputs()).empty());
  }
}

TEST_F(OrnRenderCommand, WritesPicturesQuietlyWithoutADisplay) {
  const std::string one = outputs() + "/ear.png";
  ProgramRun run = runProgram({TEACHING_MODEL_DIR, "-o", one, "--size", "64x48"}, scratch_);
  EXPECT_EQ(run.status, 0) << run.err;
  // A good run writes nothing at all to either stream.
  EXPECT_TRUE(run.out.empty() && run.err.empty()) << run.out << run.err;
  render::Image image;
  std::string error;
  ASSERT_TRUE(render::readPngFile(one, image, error)) << error;
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 48);

  // A turntable writes its numbered pictures and nothing else; a VRML file and
  // a network file load like the viewer loads them.
  scratch_.write("inputs/two.net", input("good.wrl") + "\n1\n" + input("good.wrl") + "\n0.5\n");
  // Two inputs and three turntable pictures: the names come from turn.png with a three-digit
  // number from 000, and ear.png from the first run is still there.
  run = runProgram({input("good.wrl"), input("two.net"), "--output=" + outputs() + "/turn.png", "--size=32x32",
                    "--turntable", "3", "--opacity", "good=0.5"},
                   scratch_);
  EXPECT_EQ(run.status, 0) << run.err;
  // The sorted list must hold exactly these four, so any extra file fails the test.
  EXPECT_EQ(filesIn(outputs()),
            (std::vector<std::string>{"ear.png", "turn-000.png", "turn-001.png", "turn-002.png"}));
}

// --sections names the planes as the viewer's Sections panel does, each by
// its Section # there: X Plane moves along the volume's z axis, Y Plane
// along x, Z Plane along y.
TEST(OrnRenderSections, PlanesAreNamedAndNumberedAsInTheSectionsPanel) {
  // Expected indices are zero-based per volume axis; -1 means that plane is off.
  struct Case {
    const char* sections;
    int x, y, z; // section index along each axis of the volume, -1 none
  } cases[] = {
      {"50,-,-", -1, -1, 49},   // the X Plane as the viewer first shows it
      {"-,380,-", 379, -1, -1}, // the Y Plane at its first number
      {"-,-,214", -1, 213, -1}, // the Z Plane likewise
      {"1,781,448", 780, 447, 0},
  };
  for (const Case& c : cases) {
    // Only parsing runs, so "dir" and "a.png" are never opened; six words, hence argc 6.
    const char* argv[] = {"orn-render", "dir", "-o", "a.png", "--sections", c.sections};
    render::RenderOptions options;
    std::string message;
    ASSERT_EQ(render::parseArguments(6, argv, options, message), cli::ParseResult::Run) << message;
    // The X Plane number n lands in sections[2] as n-1, Y in sections[0] and Z in sections[1];
    // "1,781,448" gives x 780, y 447, z 0.
    EXPECT_EQ(options.sections[0], c.x) << c.sections;
    EXPECT_EQ(options.sections[1], c.y) << c.sections;
    EXPECT_EQ(options.sections[2], c.z) << c.sections;
  }
}

TEST_F(OrnRenderCommand, HelpShowsExamplesAndVersionItsNumber) {
  ProgramRun run = runProgram({"--help"}, scratch_);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Usage: orn-render INPUT... -o OUT.png"), std::string::npos);
  EXPECT_NE(run.out.find("Examples:"), std::string::npos);
  EXPECT_NE(run.out.find("X Plane, Y Plane and Z Plane"), std::string::npos);
  // The help gives section numbers as the panel shows them, and the text "minus 1" must not appear
  // in it.
  EXPECT_EQ(run.out.find("minus 1"), std::string::npos);
  run = runProgram({"--version"}, scratch_);
  EXPECT_EQ(run.status, 0);
  // Only the start of the version line is checked: the program name and a blank.
  EXPECT_EQ(run.out.rfind("orn-render ", 0), 0u);
}

} // namespace
