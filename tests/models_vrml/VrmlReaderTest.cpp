// SurfaceModel::readVrml: the fields it fills, its exact console
// lines and error-window lines, and refusal of whatever is not the subset.
#include "ErrorPopup.h"
#include "SurfaceModel.h"
#include "VrmlFormat.h"
#include "VrmlTestSupport.h"

#include <FL/Fl_Browser.H>
#include <FL/Fl_Double_Window.H>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

using vrmltest::colourPairs;
using vrmltest::CoutCapture;
using vrmltest::haveDisplay;
using vrmltest::indexPairs;
using vrmltest::SubsetFile;
using vrmltest::TempDir;

namespace {

// Checks SurfaceModel::readVrml, and the in-memory parser parseVrml, against a small fixture,
// against files built in code with SubsetFile, and against a corpus of real files. readFile builds
// a model from a path, captures std::cout while readVrml runs, and returns the result, the console
// lines, the LoadFault and the model together in a ReadOutcome, which most tests then inspect.
// Every refused input is one row of the table from badInputs. Each row goes both through parseVrml
// on its bytes and through readVrml on a file written to a TempDir, and both must give the same
// console and window lines. A result of 1 means the file loaded and -1 means it was refused; tests
// that need the error window skip when DISPLAY is unset.
const std::string kFixture = std::string(VRML_FIXTURE_DIR) + "/small_surface.wrl";

// The model is held on the heap, so a test's reference to it, such as `const SurfaceModel& m =
// *read.model`, stays valid however the outcome itself is moved.
struct ReadOutcome {
  // Stays 0 only if readVrml is never called; readFile always overwrites it with 1 or -1.
  int result = 0;
  std::vector<std::string> console;
  LoadFault fault; // what the error window is to show
  std::unique_ptr<SurfaceModel> model;
};

// The model is constructed before the capture starts, so anything the constructor prints is not
// part of `console`. The lines are taken while the capture still lives, and its destructor then
// restores std::cout's buffer.
ReadOutcome readFile(const std::string& path) {
  ReadOutcome outcome;
  outcome.model = std::make_unique<SurfaceModel>(path.c_str());
  CoutCapture capture;
  // std::cout here writes into the capture's buffer, because CoutCapture swapped its rdbuf. The
  // fault receives the window text and line instead of a window being posted, so this path needs
  // no display.
  outcome.result = outcome.model->readVrml(std::cout, &outcome.fault);
  outcome.console = capture.lines();
  return outcome;
}

// The lines the error window shows for a read: none, or the fault's one.
std::vector<std::string> windowLines(const ReadOutcome& read) {
  // A refusal without window text gives no lines at all, as for the coordinate-count refusal (row
  // "seven_coordinates", whose window is "").
  if (!read.fault.hasWindowText()) return {};
  return {read.fault.windowText};
}

// Lines of an error window, 1-based as Fl_Browser counts.
std::vector<std::string> windowLines(const ErrorPopup& popup) {
  std::vector<std::string> lines;
  // Fl_Browser numbers its lines from 1, so the loop runs from 1 to size() inclusive.
  for (int i = 1; i <= popup.messages->size(); ++i) lines.emplace_back(popup.messages->text(i));
  return lines;
}

// Copies the three components into an array so that EXPECT_EQ can compare a whole colour. `group`
// is not range-checked; callers assert groupCount first.
std::array<float, 3> colourOf(const SurfaceModel& model, int group) {
  return {model.groupColour[group][0], model.groupColour[group][1], model.groupColour[group][2]};
}

// ---------------------------------------------------------------------------
// The small fixture: every field, every console line.

TEST(VrmlReader, SmallFixtureFillsEveryField) {
  // The fixture has six vertices, three colour runs and four triangles; each triangle contributes
  // a first face to its colour group and a second face to the whole-surface group.
  ReadOutcome read = readFile(kFixture);
  ASSERT_EQ(read.result, 1);
  const SurfaceModel& m = *read.model;

  // "# materials: 4" counts the three colour runs plus the whole-surface group. That last group's
  // 4 triangles equal 2 + 1 + 1, one second face for each first face.
  EXPECT_EQ(read.console, (std::vector<std::string>{"# vertices 6", "# materials: 4", "Material 0: # triangles: 2",
                                                    "Material 1: # triangles: 1", "Material 2: # triangles: 1",
                                                    "Material 3: # triangles: 4", "min: -1 -2 0", "max: 1 1 2"}));

  // Vertices, the last one from the closing token "1.5]".
  ASSERT_EQ(m.vertexCount, 6);
  // Each record carries position, normal and inwardNormal together; these are the interleaved data
  // checked below.
  ASSERT_EQ(m.vertexRecords.size(), 6u);
  const float expected[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 2}, {-1, -2, 1.5f}};
  for (int v = 0; v < 6; ++v)
    for (int a = 0; a < 3; ++a) EXPECT_EQ(m.vertexRecords[v].position[a], expected[v][a]) << "vertex " << v;
  // Per-axis extremes over all vertices: x and y minima (-1, -2) both come from vertex 5, the z
  // maximum 2 from vertex 4.
  EXPECT_EQ(std::vector<float>(m.boundsMin, m.boundsMin + 3), (std::vector<float>{-1, -2, 0}));
  EXPECT_EQ(std::vector<float>(m.boundsMax, m.boundsMax + 3), (std::vector<float>{1, 1, 2}));

  // Colour runs red, red | blue | red, then the whole-surface group.
  ASSERT_EQ(m.groupCount, 4);
  // triangleCount[3] is the number of triangles in the whole surface, because every second face
  // lands in the last group.
  EXPECT_EQ((std::vector<int>{m.triangleCount[0], m.triangleCount[1], m.triangleCount[2], m.triangleCount[3]}),
            (std::vector<int>{2, 1, 1, 4}));
  EXPECT_EQ(colourOf(m, 0), (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(colourOf(m, 1), (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(colourOf(m, 2), (std::array<float, 3>{1, 0, 0}));
  // The whole-surface colour is the same value in the AABA test below, where the file's colours
  // differ, so it does not come from the colour list.
  EXPECT_EQ(colourOf(m, 3), (std::array<float, 3>{0.698039f, 0.8f, 0.8f}));

  // First faces in their colour groups, second faces in the whole-surface group.
  ASSERT_EQ(m.groupForward.size(), 4u);
  // Indices are flattened three per triangle: group 0 holds the first faces (0,1,2) and (0,2,3) of
  // the two red triangles.
  EXPECT_EQ(m.groupForward[0], (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(m.groupForward[1], (std::vector<uint32_t>{0, 1, 4}));
  EXPECT_EQ(m.groupForward[2], (std::vector<uint32_t>{3, 5, 4}));
  EXPECT_EQ(m.groupForward[3], (std::vector<uint32_t>{2, 1, 0, 3, 2, 0, 4, 1, 0, 4, 5, 3}));
  // Reverse orders: triangle n-1-t becomes triangle t, vertex order kept.
  ASSERT_EQ(m.groupReverse.size(), 4u);
  // With n = 2, forward {0,1,2 | 0,2,3} becomes {0,2,3 | 0,1,2}. Groups of one triangle, like 1
  // and 2, come out unchanged.
  EXPECT_EQ(m.groupReverse[0], (std::vector<uint32_t>{0, 2, 3, 0, 1, 2}));
  EXPECT_EQ(m.groupReverse[1], (std::vector<uint32_t>{0, 1, 4}));
  EXPECT_EQ(m.groupReverse[2], (std::vector<uint32_t>{3, 5, 4}));
  // Forward triangles (2,1,0) (3,2,0) (4,1,0) (4,5,3), taken last first, give (4,5,3) (4,1,0)
  // (3,2,0) (2,1,0).
  EXPECT_EQ(m.groupReverse[3], (std::vector<uint32_t>{4, 5, 3, 4, 1, 0, 3, 2, 0, 2, 1, 0}));

  // Interleaved layout only; every normal unit length, inward = -outward.
  EXPECT_TRUE(m.positions.empty());
  EXPECT_TRUE(m.forwardIndices.empty());
  for (const VertexRecord& r : m.vertexRecords) {
    // The length is computed in float, hence the 1e-6 tolerance. Inward normals, by contrast, are
    // compared exactly on the next lines, since negation does not round.
    float length = std::sqrt(r.normal[0] * r.normal[0] + r.normal[1] * r.normal[1] + r.normal[2] * r.normal[2]);
    EXPECT_NEAR(length, 1.0f, 1e-6f);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(r.inwardNormal[a], -r.normal[a]);
  }
  // A freshly read model is shown and fully opaque.
  EXPECT_TRUE(m.isShown());
  EXPECT_EQ(m.getOpacity(), 1.0f);
  // A successful read leaves the fault without window text.
  EXPECT_FALSE(read.fault.hasWindowText());
}

// ---------------------------------------------------------------------------
// Every bad input, one table: the console lines and the window line of each.

struct BadInput {
  // Used both in SCOPED_TRACE and as the file name, so every row writes a file of its own.
  const char* name;
  // The exact file contents, handed unchanged to parseVrml and to the file on disk.
  std::string bytes;
  // Expected VrmlStatus from parseVrml; the file reader is checked only through its result,
  // console and window.
  VrmlStatus status;
  // Expected console lines, identical for parseVrml's consoleLines and readVrml's captured output.
  std::vector<std::string> console;
  std::string window;  // empty: no window
};

// Each helper returns the default SubsetFile text with one part swapped. A points or colours text
// must carry its own closing "]".
std::string withPoints(const std::string& points) {
  SubsetFile f;
  f.points = points;
  return f.text();
}
std::string withColours(const std::string& colours) {
  SubsetFile f;
  f.colours = colours;
  return f.text();
}
std::string withIndices(const std::string& indices) {
  SubsetFile f;
  f.indices = indices;
  return f.text();
}
// The text of a good file cut right after `marker` (its first occurrence).
std::string cutAfter(const std::string& text, const std::string& marker) {
  // The marker itself is kept, so the file ends right after it with no line end; cutAfter(good, "0
  // 1 0 ]") ends the file just after the point list's bracket.
  return text.substr(0, text.find(marker) + marker.size());
}
// Replaces only the first occurrence. `from` must occur, since std::string::replace throws
// std::out_of_range for the npos position find would give.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

std::vector<BadInput> badInputs() {
  // `header` is the first five lines of a subset file ending in "point [", used to build a file
  // that stops inside the point list with nothing after it.
  const std::string good = SubsetFile().text();
  const std::string header = "#VRML V2.0 utf8\n# test\nShape {\n geometry IndexedFaceSet {\n  coord Coordinate { point [\n";
  std::vector<std::string> alternating;
  // Even i is red "1 0 0" and odd i blue "0 0 1", so each of the 50 colours differs from the one
  // before and starts a run of its own; fiftyPairs gives each run its one triangle.
  for (int i = 0; i < 50; ++i) alternating.push_back(i % 2 ? "0 0 1" : "1 0 0");
  std::vector<std::vector<int>> fiftyPairs(50, {0, 1, 2, 2, 1, 0});

  // The window texts have no space after "!" where the console texts do, which is why both are
  // spelled out in every row.
  const std::string wrongHeader = "Wrong file format!(#VRML V2.0 utf8)";
  const std::string wrongPoint = "Wrong file format!(point [)";
  // In "seven_coordinates" seven numbers print "# vertices 2", that is 7 / 3 rounded down, before
  // the refusal, and no window. Index and word tokens are echoed as written, such as "two," with
  // its comma or a 30-digit index, which shows that the reader reports the token text and not a
  // converted value.
  return {
      {"empty_file", "", VrmlStatus::missingHeader, {"Wrong file format! (#VRML V2.0 utf8)"}, wrongHeader},
      {"vrml1_header", replaced(good, "#VRML V2.0 utf8", "#VRML V1.0 ascii"), VrmlStatus::missingHeader,
       {"Wrong file format! (#VRML V2.0 utf8)"}, wrongHeader},
      {"point_on_line_6", replaced(good, "Shape {\n", "Shape {\n\n"), VrmlStatus::missingPoint,
       {"Wrong file format! (point ["}, wrongPoint},
      {"file_of_three_lines", "#VRML V2.0 utf8\n\n\n", VrmlStatus::missingPoint, {"Wrong file format! (point ["},
       wrongPoint},
      {"seven_coordinates", withPoints("0 0 0, 1 0 0, 1 ]"), VrmlStatus::notDivisibleBy3,
       {"# vertices 2", "Number of vertices is not divisible by 3!"}, ""},
      {"color_opener_missing", replaced(good, "  color Color { color [", "  color Color {"), VrmlStatus::missingColor,
       {"# vertices 3", "  color Color {", "Wrong file format! (color [)"}, "Wrong file format!(color [)"},
      {"file_ends_after_point_list", cutAfter(good, "0 1 0 ]"), VrmlStatus::missingColor,
       {"# vertices 3", "", "Wrong file format! (color [)"}, "Wrong file format!(color [)"},
      {"coordindex_opener_missing", replaced(good, "  coordIndex [", "  coordIndex"), VrmlStatus::missingCoordIndex,
       {"# vertices 3", "# materials: 2", "Material 0: # triangles: 1", "Material 1: # triangles: 1",
        "Wrong format! (coordIndex [)"},
       "Wrong file format!(coordIndex [)"},
      {"end_in_point_list", header + "0 0 0, 1 0 0, 0 1", VrmlStatus::endInPointList,
       {"Wrong file format! The file ends inside the point list (no closing ])."},
       "Wrong file format! The file ends inside the point list (no closing ])."},
      {"end_in_ignored_color", cutAfter(good, "0.5 0.25 1, 0.5"), VrmlStatus::endInColorList,
       {"# vertices 3", "Wrong file format! The file ends inside the color list (no closing ])."},
       "Wrong file format! The file ends inside the color list (no closing ])."},
      {"end_before_blue", cutAfter(good, "0.5 0.25"), VrmlStatus::endInColorList,
       {"# vertices 3", "Wrong file format! The file ends inside the color list (no closing ])."},
       "Wrong file format! The file ends inside the color list (no closing ])."},
      {"end_in_second_face", cutAfter(good, "0, 1, 2, -1, 2, 1"), VrmlStatus::endInIndexList,
       {"# vertices 3", "# materials: 2", "Material 0: # triangles: 1", "Material 1: # triangles: 1",
        "Wrong file format! The file ends inside the coordIndex list (triangle 1 of 1 is incomplete)."},
       "Wrong file format! The file ends inside the coordIndex list (triangle 1 of 1 is incomplete)."},
      {"end_before_last_face_end", cutAfter(good, "0, 1, 2, -1, 2, 1, 0,"), VrmlStatus::endInIndexList,
       {"# vertices 3", "# materials: 2", "Material 0: # triangles: 1", "Material 1: # triangles: 1",
        "Wrong file format! The file ends inside the coordIndex list (triangle 1 of 1 is incomplete)."},
       "Wrong file format! The file ends inside the coordIndex list (triangle 1 of 1 is incomplete)."},
      {"token_over_255_in_points", withPoints("0 0 0, 1 0 0, 0 1 " + std::string(256, '0') + " ]"),
       VrmlStatus::tokenTooLong, {"Wrong file format! A token on line 6 is longer than 255 characters."},
       "Wrong file format! A token on line 6 is longer than 255 characters."},
      {"token_over_255_ignored_color", withColours("1 0 0, 1 0 " + std::string(300, '0') + " ]"),
       VrmlStatus::tokenTooLong,
       {"# vertices 3", "Wrong file format! A token on line 10 is longer than 255 characters."},
       "Wrong file format! A token on line 10 is longer than 255 characters."},
      // A binary file (an ORN mesh chosen by mistake) has no line end early on.
      {"long_first_line_without_header", std::string(400, '\x01') + "\n" + good, VrmlStatus::missingHeader,
       {"Wrong file format! (#VRML V2.0 utf8)"}, "Wrong file format!(#VRML V2.0 utf8)"},
      {"line_over_255", replaced(good, "# test", "# " + std::string(254, 'x')), VrmlStatus::lineTooLong,
       {"Wrong file format! Line 2 is longer than 255 characters."},
       "Wrong file format! Line 2 is longer than 255 characters."},
      {"rest_of_closing_line_over_255", withPoints("0 0 0, 1 0 0, 0 1 0 ] " + std::string(300, '}')),
       VrmlStatus::lineTooLong,
       {"# vertices 3", "Wrong file format! Line 6 is longer than 255 characters."},
       "Wrong file format! Line 6 is longer than 255 characters."},
      {"fifty_color_runs", [&] {
         SubsetFile f;
         f.colours = colourPairs(alternating);
         f.indices = indexPairs(fiftyPairs);
         return f.text();
       }(),
       VrmlStatus::tooManyColorRuns,
       {"# vertices 3", "Too many colors! Line 59 starts color run 50; a surface holds at most 49 color runs."},
       "Too many colors! Line 59 starts color run 50; a surface holds at most 49 color runs."},
      {"index_out_of_range_first_face", withIndices("0, 1, 3, -1, 2, 1, 0, -1"), VrmlStatus::indexOutOfRange,
       {"# vertices 3", "# materials: 2", "Material 0: # triangles: 1", "Material 1: # triangles: 1",
        "Wrong file format! Index 3 on line 15 is out of range (the point list has 3 vertices)."},
       "Wrong file format! Index 3 on line 15 is out of range (the point list has 3 vertices)."},
      {"index_out_of_range_second_face", withIndices("0, 1, 2, -1, 2, 1, 70, -1"), VrmlStatus::indexOutOfRange,
       {"# vertices 3", "# materials: 2", "Material 0: # triangles: 1", "Material 1: # triangles: 1",
        "Wrong file format! Index 70 on line 15 is out of range (the point list has 3 vertices)."},
       "Wrong file format! Index 70 on line 15 is out of range (the point list has 3 vertices)."},
      {"negative_index", withIndices("0, -1, 2, -1, 2, 1, 0, -1"), VrmlStatus::indexOutOfRange,
       {"# vertices 3", "# materials: 2", "Material 0: # triangles: 1", "Material 1: # triangles: 1",
        "Wrong file format! Index -1 on line 15 is out of range (the point list has 3 vertices)."},
       "Wrong file format! Index -1 on line 15 is out of range (the point list has 3 vertices)."},
      {"index_beyond_64_bits", withIndices("0, 1, 2, -1, 2, 1, 123456789012345678901234567890, -1"),
       VrmlStatus::indexOutOfRange,
       {"# vertices 3", "# materials: 2", "Material 0: # triangles: 1", "Material 1: # triangles: 1",
        "Wrong file format! Index 123456789012345678901234567890 on line 15 is out of range (the point list "
        "has 3 vertices)."},
       "Wrong file format! Index 123456789012345678901234567890 on line 15 is out of range (the point list has 3 "
       "vertices)."},
      {"word_in_point_list", withPoints("0 0 0, 1 zero 0, 0 1 0 ]"), VrmlStatus::notANumber,
       {"Wrong file format! \"zero\" on line 6 is not a number (point list)."},
       "Wrong file format! \"zero\" on line 6 is not a number (point list)."},
      {"word_in_closing_token", withPoints("0 0 0, 1 0 0, 0 1 x]"), VrmlStatus::notANumber,
       {"Wrong file format! \"x]\" on line 6 is not a number (point list)."},
       "Wrong file format! \"x]\" on line 6 is not a number (point list)."},
      {"word_in_color_list", withColours("1 red 0, 1 0 0 ]"), VrmlStatus::notANumber,
       {"# vertices 3", "Wrong file format! \"red\" on line 10 is not a number (color list)."},
       "Wrong file format! \"red\" on line 10 is not a number (color list)."},
      {"word_in_index_list", withIndices("0, 1, two, -1, 2, 1, 0, -1"), VrmlStatus::notANumber,
       {"# vertices 3", "# materials: 2", "Material 0: # triangles: 1", "Material 1: # triangles: 1",
        "Wrong file format! \"two,\" on line 15 is not a number (coordIndex list)."},
       "Wrong file format! \"two,\" on line 15 is not a number (coordIndex list)."},
  };
}

// One TempDir serves every row; the file names differ by row name.
TEST(VrmlReader, BadInputsAreRefusedWithTheirMessages) {
  TempDir dir;
  for (const BadInput& bad : badInputs()) {
    SCOPED_TRACE(bad.name);
    // The parser alone (no display needed).
    VrmlSurface parsed = parseVrml(bad.bytes);
    // parseVrml works on the bytes alone, with no file or display; on refusal it returns -1 and no
    // positions or triangles.
    EXPECT_EQ(parsed.result, -1);
    EXPECT_EQ(parsed.status, bad.status);
    EXPECT_EQ(parsed.consoleLines, bad.console);
    EXPECT_EQ(parsed.windowLine, bad.window);
    EXPECT_TRUE(parsed.positions.empty());
    EXPECT_TRUE(parsed.triangles.empty());

    // The reader: console lines exactly, the window line and whether it shows.
    ReadOutcome read = readFile(dir.write(std::string(bad.name) + ".wrl", bad.bytes));
    EXPECT_EQ(read.result, -1);
    EXPECT_EQ(read.console, bad.console);
    // An empty `window` in the table means the read must leave no window text at all.
    if (bad.window.empty()) {
      EXPECT_TRUE(windowLines(read).empty());
    } else {
      EXPECT_EQ(windowLines(read), std::vector<std::string>{bad.window});
      // Format errors are posted as the first line of the window, unlike a missing file (see the
      // next test).
      EXPECT_EQ(read.fault.windowLine, 1);
    }
  }
}

TEST(VrmlReader, MissingFileIsInsertedAsLine5) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display for the error window";
  TempDir dir;
  std::string path = dir.file("missing.wrl");
  SurfaceModel model(path.c_str());
  ErrorPopup popup;
  for (int i = 1; i <= 6; ++i) popup.messages->add(("earlier " + std::to_string(i)).c_str());
  CoutCapture capture;
  LoadFault fault;
  EXPECT_EQ(model.readVrml(std::cout, &fault), -1);
  // On the console the path goes on a line of its own after "Unable to open file", while the
  // window joins the two parts with a space.
  EXPECT_EQ(capture.text(), "Unable to open file\n" + path + "!\n");
  // post takes both the text and the line number from the fault; the line number decides where the
  // message is inserted.
  popup.post(fault.windowText.c_str(), fault.windowLine);
  std::vector<std::string> lines = windowLines(popup);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4], "Unable to open file " + path + "!");
  EXPECT_EQ(lines[3], "earlier 4");
  EXPECT_EQ(lines[5], "earlier 5");
  EXPECT_TRUE(popup.window->shown());
}

TEST(VrmlReader, FormatErrorIsInsertedAsLine1) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display for the error window";
  TempDir dir;
  std::string path = dir.write("old.wrl", "#VRML V1.0 ascii\n");
  SurfaceModel model(path.c_str());
  ErrorPopup popup;
  popup.messages->add("earlier");
  CoutCapture capture;
  LoadFault fault;
  EXPECT_EQ(model.readVrml(std::cout, &fault), -1);
  popup.post(fault.windowText.c_str(), fault.windowLine);
  EXPECT_EQ(windowLines(popup), (std::vector<std::string>{"Wrong file format!(#VRML V2.0 utf8)", "earlier"}));
}

// ---------------------------------------------------------------------------
// Edge cases of the subset.

TEST(VrmlReader, ColourRunsAABAGiveThreeGroupsAndTheWholeSurface) {
  // Runs split wherever a colour differs from the one before, not by distinct colours: A,A make
  // one group of 2, B a group of 1, and the repeated A a third group of 1.
  TempDir dir;
  SubsetFile f;
  // A fourth vertex at (0,0,1) makes the maximum z 1, as the "max: 1 1 1" line expects.
  f.points = "0 0 0, 1 0 0, 0 1 0, 0 0 1 ]";
  f.colours = colourPairs({"0.2 0.4 0.6", "0.2 0.4 0.6", "1 1 0", "0.2 0.4 0.6"});
  f.indices = indexPairs({{0, 1, 2, 2, 1, 0}, {0, 1, 3, 3, 1, 0}, {0, 2, 3, 3, 2, 0}, {1, 2, 3, 3, 2, 1}});
  ReadOutcome read = readFile(dir.write("aaba.wrl", f.text()));
  ASSERT_EQ(read.result, 1);
  const SurfaceModel& m = *read.model;
  ASSERT_EQ(m.groupCount, 4);
  EXPECT_EQ((std::vector<int>{m.triangleCount[0], m.triangleCount[1], m.triangleCount[2], m.triangleCount[3]}),
            (std::vector<int>{2, 1, 1, 4}));
  EXPECT_EQ(colourOf(m, 0), (std::array<float, 3>{0.2f, 0.4f, 0.6f}));
  EXPECT_EQ(colourOf(m, 1), (std::array<float, 3>{1, 1, 0}));
  EXPECT_EQ(colourOf(m, 2), (std::array<float, 3>{0.2f, 0.4f, 0.6f}));
  EXPECT_EQ(colourOf(m, 3), (std::array<float, 3>{0.698039f, 0.8f, 0.8f}));
  EXPECT_EQ(read.console, (std::vector<std::string>{"# vertices 4", "# materials: 4", "Material 0: # triangles: 2",
                                                    "Material 1: # triangles: 1", "Material 2: # triangles: 1",
                                                    "Material 3: # triangles: 4", "min: 0 0 0", "max: 1 1 1"}));
}

TEST(VrmlReader, NormalsAreTheNormalisedSumOfUnitFirstFaceNormals) {
  // A fan of three first faces of very different areas around vertex 0; the
  // second faces are big and tilted, and must not count.
  const float pos[5][3] = {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {0, 0, 3}, {5, 5, 5}};
  std::string points;
  // std::to_string prints six decimals, such as "10.000000", and each point is followed by ",\n";
  // the closing "]" goes on a line of its own.
  for (const auto& p : pos)
    points += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + ",\n";
  points += "]";
  // First faces (0,1,2), (0,2,3) and (0,3,1) all contain vertex 0; second faces use vertex 4 and
  // must not change any normal.
  const std::vector<std::vector<int>> pairs = {{0, 1, 2, 4, 1, 3}, {0, 2, 3, 4, 2, 1}, {0, 3, 1, 4, 3, 2}};
  SubsetFile f;
  f.points = points;
  f.colours = colourPairs({"1 0 0", "1 0 0", "1 0 0"});
  f.indices = indexPairs(pairs);
  TempDir dir;
  ReadOutcome read = readFile(dir.write("normals.wrl", f.text()));
  ASSERT_EQ(read.result, 1);

  // Expected: sum of unit (B - A) x (C - B) over first faces, normalised.
  double sum[5][3] = {};
  for (const auto& t : pairs) {
    const float* A = pos[t[0]];
    const float* B = pos[t[1]];
    const float* C = pos[t[2]];
    // Cross product of (B - A) and (C - B). For face (0,1,2) it is (10,0,0) x (-10,1,0) =
    // (0,0,10), so +z, with length 10.
    double n[3] = {(B[1] - A[1]) * (C[2] - B[2]) - (B[2] - A[2]) * (C[1] - B[1]),
                   (B[2] - A[2]) * (C[0] - B[0]) - (B[0] - A[0]) * (C[2] - B[2]),
                   (B[0] - A[0]) * (C[1] - B[1]) - (B[1] - A[1]) * (C[0] - B[0])};
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) sum[t[k]][a] += n[a] / len;
  }
  // Vertex 4's sum is zero and would divide by zero here, so only vertices 0 to 3 are checked.
  for (int v = 0; v < 4; ++v) {  // vertex 4 is in second faces only
    double len = std::sqrt(sum[v][0] * sum[v][0] + sum[v][1] * sum[v][1] + sum[v][2] * sum[v][2]);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(read.model->vertexRecords[v].normal[a], sum[v][a] / len, 1e-5) << "vertex " << v << " axis " << a;
      EXPECT_EQ(read.model->vertexRecords[v].inwardNormal[a], -read.model->vertexRecords[v].normal[a]);
    }
  }
  // Vertex 0 touches one face in each coordinate plane (normals +z, +x, +y):
  // equal weights whatever the areas.
  const float third = static_cast<float>(1.0 / std::sqrt(3.0));
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(read.model->vertexRecords[0].normal[a], third, 1e-6);
}

TEST(VrmlReader, CrlfFileReadsLikeLf) {
  std::string lf;
  {
    // Binary mode keeps the fixture's bytes as they are, so the only difference between the two
    // files is the added "\r".
    std::ifstream in(kFixture, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    lf = text.str();
  }
  std::string crlf;
  // Every "\n" becomes "\r\n", so the lines and their numbers stay the same.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TempDir dir;
  ReadOutcome a = readFile(dir.write("lf.wrl", lf));
  ReadOutcome b = readFile(dir.write("crlf.wrl", crlf));
  ASSERT_EQ(a.result, 1);
  ASSERT_EQ(b.result, 1);
  EXPECT_EQ(a.console, b.console);
  const SurfaceModel& ma = *a.model;
  const SurfaceModel& mb = *b.model;
  ASSERT_EQ(ma.vertexCount, mb.vertexCount);
  for (int v = 0; v < ma.vertexCount; ++v)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(ma.vertexRecords[v].position[k], mb.vertexRecords[v].position[k]);
      EXPECT_EQ(ma.vertexRecords[v].normal[k], mb.vertexRecords[v].normal[k]);
    }
  ASSERT_EQ(ma.groupCount, mb.groupCount);
  for (int g = 0; g < ma.groupCount; ++g) {
    EXPECT_EQ(ma.triangleCount[g], mb.triangleCount[g]);
    EXPECT_EQ(colourOf(ma, g), colourOf(mb, g));
  }
  EXPECT_EQ(ma.groupForward, mb.groupForward);
  EXPECT_EQ(ma.groupReverse, mb.groupReverse);

  // And a CRLF file whose colour opener is missing prints the line without "\r".
  if (!haveDisplay()) return;
  // The console echoes the offending line "  color Color {" with no trailing "\r", as in the LF
  // case of the bad-input table.
  std::string broken = replaced(crlf, "  color Color { color [", "  color Color {");
  ReadOutcome c = readFile(dir.write("crlf_broken.wrl", broken));
  EXPECT_EQ(c.console, (std::vector<std::string>{"# vertices 6", "  color Color {", "Wrong file format! (color [)"}));
}

// Seven numbers: 7 / 3 rounded down gives "# vertices 2", then the refusal, with no window text.
TEST(VrmlReader, SevenCoordinatesAreRefusedWithoutWindow) {
  TempDir dir;
  ReadOutcome read = readFile(dir.write("seven.wrl", withPoints("1 2 3 4 5 6 7]")));
  EXPECT_EQ(read.result, -1);
  EXPECT_EQ(read.console, (std::vector<std::string>{"# vertices 2", "Number of vertices is not divisible by 3!"}));
  EXPECT_TRUE(windowLines(read).empty());
}

// The first vertex must be able to set the maximum on every axis; the other two vertices set the
// minimum of 0 on each.
TEST(VrmlReader, FirstVertexLargestInEveryAxisIsTheMaximum) {
  TempDir dir;
  ReadOutcome read = readFile(dir.write("max.wrl", withPoints("5 6 7, 1 0 0, 0 1 0 ]")));
  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(std::vector<float>(read.model->boundsMax, read.model->boundsMax + 3), (std::vector<float>{5, 6, 7}));
  EXPECT_EQ(std::vector<float>(read.model->boundsMin, read.model->boundsMin + 3), (std::vector<float>{0, 0, 0}));
}

// An empty colour list still gives two groups: group 0 with no triangles and colour (-0.1, -0.1,
// -0.1), plus the empty whole-surface group.
TEST(VrmlReader, EmptyColourListGivesAnEmptyGroupAndAnEmptyWholeSurface) {
  TempDir dir;
  SubsetFile f;
  f.colours = "]";
  f.indices = "";
  ReadOutcome read = readFile(dir.write("empty_colours.wrl", f.text()));
  ASSERT_EQ(read.result, 1);
  const SurfaceModel& m = *read.model;
  ASSERT_EQ(m.groupCount, 2);
  EXPECT_EQ(m.triangleCount[0], 0);
  EXPECT_EQ(m.triangleCount[1], 0);
  EXPECT_EQ(colourOf(m, 0), (std::array<float, 3>{-0.1f, -0.1f, -0.1f}));
  EXPECT_TRUE(m.groupForward[0].empty());
  EXPECT_TRUE(m.groupForward[1].empty());
  EXPECT_EQ(read.console, (std::vector<std::string>{"# vertices 3", "# materials: 2", "Material 0: # triangles: 0",
                                                    "Material 1: # triangles: 0", "min: 0 0 0", "max: 1 1 0"}));
}

// With no vertices the bounds keep their starting values, min 1e38 and max -1e38, so min is above
// max and the console prints "1e+38" and "-1e+38".
TEST(VrmlReader, NoVerticesKeepTheEmptyBoxOfANewModel) {
  TempDir dir;
  SubsetFile f;
  f.points = "]";
  f.colours = "]";
  f.indices = "";
  ReadOutcome read = readFile(dir.write("no_vertices.wrl", f.text()));
  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(read.console, (std::vector<std::string>{"# vertices 0", "# materials: 2", "Material 0: # triangles: 0",
                                                    "Material 1: # triangles: 0", "min: 1e+38 1e+38 1e+38",
                                                    "max: -1e+38 -1e+38 -1e+38"}));
  EXPECT_EQ(read.model->vertexCount, 0);
  EXPECT_EQ(std::vector<float>(read.model->boundsMin, read.model->boundsMin + 3),
            (std::vector<float>{1.0e38f, 1.0e38f, 1.0e38f}));
  EXPECT_EQ(std::vector<float>(read.model->boundsMax, read.model->boundsMax + 3),
            (std::vector<float>{-1.0e38f, -1.0e38f, -1.0e38f}));
}

// ---------------------------------------------------------------------------
// What is not a file is refused at once; real files of other programs are
// refused cleanly.

// Runs readVrml on `path` in a thread; fails instead of hanging.
int readWithin(const std::string& path, std::vector<std::string>& console) {
  // The model is captured by copy of the shared pointer. `console` is captured by reference, which
  // is why both return paths wait for the task first.
  auto model = std::make_shared<SurfaceModel>(path.c_str());
  auto task = std::async(std::launch::async, [model, &console] {
    CoutCapture capture;
    // CoutCapture in the worker thread redirects the global std::cout, so the console lines are
    // whatever readVrml prints while the task runs.
    int result = model->readVrml();
    console = capture.lines();
    return result;
  });
  // Five seconds before treating the read as hung; the test itself expects under two.
  if (task.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Unblock a reader stuck on a FIFO so that the test can end.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << path << " was waited on";
    task.wait();
    // 0 is neither 1 nor -1, so the caller's result check also fails.
    return 0;
  }
  return task.get();
}

TEST(VrmlReader, DirectoryAndFifoAreRefusedAtOnce) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display for the error window";
  TempDir dir;
  std::string fifo = dir.file("pipe.wrl");
  // Mode 0600 gives the test user read and write; the check stops the test if the FIFO could not
  // be made.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A directory and a FIFO must both give -1 and the missing-file message without blocking.
  for (const std::string& path : {dir.path(), fifo}) {
    SCOPED_TRACE(path);
    std::vector<std::string> console;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readWithin(path, console), -1);
    // Stricter than readWithin's five-second limit, so a slow refusal fails here too.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Two lines because the message has a line end before the path, as in the missing-file test.
    EXPECT_EQ(console, (std::vector<std::string>{"Unable to open file", path + "!"}));
  }
}

TEST(VrmlReader, EveryCorpusFileLoadsOrIsRefusedCleanly) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display for the error window";
  const std::filesystem::path corpus = VIEWER_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    // Only regular files are read, and the corpus's SOURCES.md is not a model.
    if (!entry.is_regular_file() || entry.path().filename() == "SOURCES.md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    ReadOutcome read = readFile(entry.path().string());
    // The result must be exactly 1 or -1; any other value fails at once.
    ASSERT_TRUE(read.result == 1 || read.result == -1);
    // Every file, loaded or refused, prints at least one console line.
    ASSERT_FALSE(read.console.empty());
    if (read.result == -1) {
      // The reason is on the console; every refusal except the coordinate
      // count also shows the window.
      bool countOnly = read.console.back() == "Number of vertices is not divisible by 3!";
      EXPECT_EQ(read.fault.hasWindowText(), !countOnly);
    } else {
      // A loaded file has one forward index list per group, and every index is below vertexCount.
      EXPECT_EQ(read.model->groupForward.size(), static_cast<size_t>(read.model->groupCount));
      for (const auto& group : read.model->groupForward)
        for (uint32_t index : group) EXPECT_LT(index, static_cast<uint32_t>(read.model->vertexCount));
    }
  }
  // The corpus directory must hold at least one file to test.
  EXPECT_GT(files, 0);
}

} // namespace
