// parseVrml alone (no toolkit): numbers, closing tokens, limits and the
// colour-run rules, and every prefix of a good file.
#include "VrmlFormat.h"
#include "VrmlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using vrmltest::colourPairs;
using vrmltest::indexPairs;
using vrmltest::SubsetFile;

namespace {

std::string fixtureText() {
  std::ifstream in(std::string(VRML_FIXTURE_DIR) + "/small_surface.wrl", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parses a file whose point list is `points` (up to its "]") and returns the
// coordinates read, or fails the test.
std::vector<float> coordinatesOf(const std::string& points) {
  SubsetFile f;
  f.points = points;
  f.colours = "]";
  f.indices = "";
  VrmlSurface s = parseVrml(f.text());
  EXPECT_EQ(s.result, 1) << (s.consoleLines.empty() ? "" : s.consoleLines.back());
  return s.positions;
}

TEST(VrmlFormat, FixtureParses) {
  VrmlSurface s = parseVrml(fixtureText());
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.status, VrmlStatus::ok);
  EXPECT_TRUE(s.windowLine.empty());
  EXPECT_EQ(s.vertexCount, 6);
  EXPECT_EQ(s.positions.size(), 18u);
  EXPECT_EQ(s.groupCount, 4);
  EXPECT_EQ(s.triangleCounts, (std::vector<int32_t>{2, 1, 1, 4}));
  EXPECT_EQ(s.colours, (std::vector<float>{1, 0, 0, 0, 0, 1, 1, 0, 0, 0.698039f, 0.8f, 0.8f}));
  ASSERT_EQ(s.triangles.size(), 4u);
  EXPECT_EQ(s.triangles[3], (std::vector<uint32_t>{2, 1, 0, 3, 2, 0, 4, 1, 0, 4, 5, 3}));
}

TEST(VrmlFormat, EveryPrefixOfAGoodFileIsSafe) {
  const std::string text = fixtureText();
  int loaded = 0;
  for (size_t n = 0; n <= text.size(); ++n) {
    // A copy of exactly n bytes, so that reading past it is caught by the
    // sanitizers when they are on.
    std::vector<char> prefix(text.begin(), text.begin() + static_cast<ptrdiff_t>(n));
    VrmlSurface s = parseVrml(prefix.data(), prefix.size());
    ASSERT_TRUE(s.result == 1 || s.result == -1);
    if (s.result == 1) {
      ++loaded;
      EXPECT_EQ(s.triangles.back().size(), 12u);
    } else {
      EXPECT_FALSE(s.consoleLines.empty());
    }
  }
  // Complete once the last triangle's eighth token is there.
  EXPECT_GT(loaded, 0);
  EXPECT_EQ(parseVrml(text.substr(0, text.find("3, -1\n  ]") + 4)).result, 1);
  EXPECT_EQ(parseVrml(text.substr(0, text.find("3, -1\n  ]") + 3)).result, -1);
}

TEST(VrmlFormat, ClosingTokenCarriesAtMostTenCharacters) {
  EXPECT_EQ(coordinatesOf("1 2 3, 4 5 1.5]"), (std::vector<float>{1, 2, 3, 4, 5, 1.5f}));
  EXPECT_EQ(coordinatesOf("1 2 3, 4 5 6 ]"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(coordinatesOf("1 2 3, 4 5 6 ],"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(coordinatesOf("1 2 3, 4 5, 6,]"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // Only the first 10 characters before "]" are read.
  EXPECT_EQ(coordinatesOf("1 2 3, 4 5 12345678901234]"), (std::vector<float>{1, 2, 3, 4, 5, 1234567890.0f}));
  EXPECT_EQ(coordinatesOf("1 2 3, 4 5 6]}"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(VrmlFormat, NumbersReadFromTheTokensLeadingPart) {
  std::vector<float> v = coordinatesOf("+0.5 .25 5., -0 1e3, 2.5e-1x 7,,, 3;4 -8.0e+0 ]");
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v[0], 0.5f);
  EXPECT_EQ(v[1], 0.25f);
  EXPECT_EQ(v[2], 5.0f);
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_TRUE(std::signbit(v[3]));
  EXPECT_EQ(v[4], 1000.0f);
  EXPECT_EQ(v[5], 0.25f);
  EXPECT_EQ(v[6], 7.0f);
  EXPECT_EQ(v[7], 3.0f);
  EXPECT_EQ(v[8], -8.0f);
}

TEST(VrmlFormat, NumbersBeyondSinglePrecisionSaturate) {
  std::vector<float> v = coordinatesOf("1e50 -1e50 1e-50, -1e-50 1e400 1e-400 ]");
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(v[1], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(v[2], 0.0f);
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_TRUE(std::signbit(v[3]));
  EXPECT_EQ(v[4], std::numeric_limits<float>::infinity());
  EXPECT_EQ(v[5], 0.0f);
}

TEST(VrmlFormat, LimitsOf255Characters) {
  // A token of exactly 255 characters and a line of exactly 255 are read.
  std::string token = "0." + std::string(253, '0');
  ASSERT_EQ(token.size(), 255u);
  EXPECT_EQ(coordinatesOf("1 2 " + token + " ]"), (std::vector<float>{1, 2, 0}));
  SubsetFile f;
  std::string text = f.text();
  std::string longLine = "# " + std::string(253, 'x');
  ASSERT_EQ(longLine.size(), 255u);
  text.replace(text.find("# test"), 6, longLine);
  EXPECT_EQ(parseVrml(text).result, 1);
  // With CRLF the "\r" does not count.
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(parseVrml(crlf).result, 1);
  // One more is refused.
  text.replace(text.find(longLine), longLine.size(), longLine + "x");
  EXPECT_EQ(parseVrml(text).status, VrmlStatus::lineTooLong);
}

TEST(VrmlFormat, FortyNineColourRunsFitFifty) {
  std::vector<std::string> colours;
  for (int i = 0; i < 49; ++i) colours.push_back(std::to_string(i) + " 0 0");
  SubsetFile f;
  f.colours = colourPairs(colours);
  f.indices = indexPairs(std::vector<std::vector<int>>(49, {0, 1, 2, 2, 1, 0}));
  VrmlSurface s = parseVrml(f.text());
  ASSERT_EQ(s.result, 1) << s.consoleLines.back();
  EXPECT_EQ(s.groupCount, 50);
  EXPECT_EQ(s.triangleCounts.back(), 49);
  EXPECT_EQ(s.colours[3 * 48], 48.0f);

  colours.push_back("1000 0 0");
  f.colours = colourPairs(colours);
  f.indices = indexPairs(std::vector<std::vector<int>>(50, {0, 1, 2, 2, 1, 0}));
  EXPECT_EQ(parseVrml(f.text()).status, VrmlStatus::tooManyColorRuns);

  // Many triangles in few runs are fine.
  std::vector<std::string> longRuns(300, "1 0 0");
  longRuns.insert(longRuns.end(), 300, "0 1 0");
  f.colours = colourPairs(longRuns);
  f.indices = indexPairs(std::vector<std::vector<int>>(600, {0, 1, 2, 2, 1, 0}));
  s = parseVrml(f.text());
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.triangleCounts, (std::vector<int32_t>{300, 300, 600}));
}

TEST(VrmlFormat, ColourRunsAreExactAndTakeTheFirstOfEachPair) {
  SubsetFile f;
  // The second colour of each pair differs every time and is ignored;
  // 0.1 and 0.10000001 are different floats, so they are two runs.
  f.colours = "0.1 0 0, 9 9 9,\n 0.1 0 0, 8 8 8,\n 0.10000001 0 0, 7 7 7 ]";
  f.indices = indexPairs(std::vector<std::vector<int>>(3, {0, 1, 2, 2, 1, 0}));
  VrmlSurface s = parseVrml(f.text());
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.triangleCounts, (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(s.colours[0], 0.1f);
  EXPECT_EQ(s.colours[3], 0.10000001f);

  // The colour list may end on the last ignored token ("7]") or on a "]" token.
  f.colours = "1 0 0, 9 9 9,\n 1 0 0, 8 8 7]";
  f.indices = indexPairs(std::vector<std::vector<int>>(2, {0, 1, 2, 2, 1, 0}));
  s = parseVrml(f.text());
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.triangleCounts, (std::vector<int32_t>{2, 2}));
}

TEST(VrmlFormat, FirstColourEqualToTheStartColourJoinsTheNextRun) {
  // The run state starts at (-0.1, -0.1, -0.1) with "first"
  // set, so a first triangle of exactly that colour does not close a run.
  SubsetFile f;
  f.colours = colourPairs({"-0.1 -0.1 -0.1", "0 0 1", "0 0 1"});
  f.indices = indexPairs(std::vector<std::vector<int>>(3, {0, 1, 2, 2, 1, 0}));
  VrmlSurface s = parseVrml(f.text());
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.triangleCounts, (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(s.colours[2], 1.0f);
}

TEST(VrmlFormat, IndicesAreCheckedInBothFaces) {
  SubsetFile f;
  f.indices = "0, 1, 2, -1, 2, 1, 3, -1";
  VrmlSurface s = parseVrml(f.text());
  EXPECT_EQ(s.status, VrmlStatus::indexOutOfRange);
  EXPECT_NE(s.windowLine.find("Index 3 "), std::string::npos);
  // Trailing content after the last triangle is not read.
  f.indices = "0, 1, 2, -1, 2, 1, 0, -1 ] } } garbage [ 99 ]";
  EXPECT_EQ(parseVrml(f.text()).result, 1);
  // The face-end tokens are skipped whatever they hold.
  f.indices = "0, 1, 2, end 2, 1, 0, x";
  EXPECT_EQ(parseVrml(f.text()).result, 1);
}

TEST(VrmlFormat, ZeroVerticesNeedNoIndices) {
  SubsetFile f;
  f.points = "]";
  f.colours = "]";
  f.indices = "";
  VrmlSurface s = parseVrml(f.text());
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.vertexCount, 0);
  EXPECT_EQ(s.consoleLines.front(), "# vertices 0");
  // A triangle with no vertices to index is refused.
  f.colours = "1 0 0, 1 0 0 ]";
  f.indices = "0, 0, 0, -1, 0, 0, 0, -1";
  EXPECT_EQ(parseVrml(f.text()).status, VrmlStatus::indexOutOfRange);
}

TEST(VrmlFormat, BinaryBytesAreRefused) {
  std::string bytes = "#VRML V2.0 utf8\n";
  for (int i = 0; i < 2000; ++i) bytes += static_cast<char>((i * 37) & 0xff);
  VrmlSurface s = parseVrml(bytes);
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(parseVrml(nullptr, 0).status, VrmlStatus::missingHeader);
}

} // namespace
