// The line set file parser alone: texts in memory, no toolkit, no GL.
#include "LineSetFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::vector<float>>;

// One parser case: the stop reason expected and the lines kept, each line being a flat x y z list
// with the tags dropped.
struct Case {
  const char* name;
  std::string text;
  LineSetStop stop;
  Lines lines;
};

// Two lines, of three points and of two, laid out over several lines with blanks, as a file would
// be.
const std::string kTwoLines = "{\n  { 0 0 0 1   1 0 0 2   1 1 0 3 }\n  { 0 0 1 1   0 0 2 2 }\n}\n";

TEST(LineSetFormat, ReadsTheLinesOfEachText) {
  // Every case names its expectation. A line survives a stop only if its closing brace was read,
  // and a bad number ends reading at once.
  const Case cases[] = {
      {"two lines of three and two points", kTwoLines, LineSetStop::Complete,
       {{0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 0, 0, 2}}},
      {"a title before the first brace is skipped", "Cochlea centre line\nversion 2 {{1 2 3 4}}",
       LineSetStop::Complete, {{1, 2, 3}}},
      {"braces need no blanks; the tag is ignored", "{{1 2 3 4}}", LineSetStop::Complete, {{1, 2, 3}}},
      {"any tag value", "{{1 2 3 -99999}}", LineSetStop::Complete, {{1, 2, 3}}},
      {"tabs and line ends separate numbers", "{\t{\t1\n2\r\n3\t4\n}\n}", LineSetStop::Complete, {{1, 2, 3}}},
      {"an empty pair between two lines is dropped", "{ {1 1 1 0} {} {2 2 2 0 3 3 3 0} }",
       LineSetStop::Complete, {{1, 1, 1}, {2, 2, 2, 3, 3, 3}}},
      {"only an empty pair: no lines", "{ { } }", LineSetStop::Complete, {}},
      {"anything but a brace after the opening one: an empty set", "{ 1 2 3 4 }", LineSetStop::Complete, {}},
      {"a closed empty set", "{}", LineSetStop::Complete, {}},
      {"any character after a line ends the set", "{ {1 2 3 4} x {5 6 7 8} }", LineSetStop::Complete,
       {{1, 2, 3}}},
      {"nothing after the set is read", "{ {1 2 3 4} } { {5 6 7 8} }", LineSetStop::Complete, {{1, 2, 3}}},
      {"signs, fractions and exponents", "{{-1.5 +2 3e2 +7 .25 -0.5e-1 1E1 0}}", LineSetStop::Complete,
       {{-1.5f, 2, 300, 0.25f, -0.05f, 10}}},
      {"no brace at all", "0 0 0 1 1 1 1 2\n", LineSetStop::NoOpening, {}},
      {"an empty file", "", LineSetStop::NoOpening, {}},
      {"the file ends right after the opening brace", "title {  \n", LineSetStop::EndInsideSet, {}},
      {"the file ends right after a line's opening brace", "{ {1 2 3 4} {", LineSetStop::EndInsideLine,
       {{1, 2, 3}}},
      {"the file ends inside a point", "{ {1 2 3 4} {5 6 7 8 9 1", LineSetStop::EndInsideLine, {{1, 2, 3}}},
      {"the file ends after a whole point", "{ {1 2 3 4} {5 6 7 8", LineSetStop::EndInsideLine, {{1, 2, 3}}},
      {"the file ends after a line's closing brace", "{ {1 2 3 4} {5 6 7 8}\n ", LineSetStop::EndInsideSet,
       {{1, 2, 3}, {5, 6, 7}}},
      {"a word where a number belongs", "{ {1 2 3 4} {5 six 7 8} {9 9 9 9} }", LineSetStop::BadNumber,
       {{1, 2, 3}}},
      {"a fractional tag leaves a stray point", "{ {1 2 3 4.5} }", LineSetStop::BadNumber, {}},
      {"a brace inside a point", "{ {1 2 { 3 4} }", LineSetStop::BadNumber, {}},
      {"infinity is not a number here", "{ {inf 2 3 4} }", LineSetStop::BadNumber, {}},
      {"not a number is not a number", "{ {nan 2 3 4} }", LineSetStop::BadNumber, {}},
      {"a coordinate beyond float range", "{ {1e999 2 3 4} }", LineSetStop::BadNumber, {}},
      {"a tag beyond int range", "{ {1 2 3 99999999999} }", LineSetStop::BadNumber, {}},
      {"a lone sign", "{ {1 2 - 4} }", LineSetStop::BadNumber, {}},
      {"a comma between numbers", "{ {1, 2, 3, 4} }", LineSetStop::BadNumber, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineSetData data = parseLineSet(c.text);
    EXPECT_EQ(data.stop, c.stop);
    // ASSERT rather than EXPECT, so the loops below never index past the shorter list.
    ASSERT_EQ(data.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      ASSERT_EQ(data.lines[i].size(), c.lines[i].size()) << "line " << i;
      for (size_t k = 0; k < c.lines[i].size(); ++k) EXPECT_FLOAT_EQ(data.lines[i][k], c.lines[i][k]);
    }
    // describeStop returns an empty string exactly when the parse was Complete, and a reason for
    // every other stop.
    EXPECT_EQ(data.stop == LineSetStop::Complete, describeStop(data).empty());
  }
}

// Bounds cover only the points of kept lines. For example, (5,5,5), (1,9,5) and (9,1,0) give a min
// of 1,1,0 and a max of 9,9,5, since each axis takes its own extreme.
TEST(LineSetFormat, BoundsCoverTheKeptPointsOnly) {
  const struct {
    const char* name;
    std::string text;
    bool anyPoint;
    float min[3], max[3];
  } cases[] = {
      {"two lines", "{ {0 0 0 1 1 0 0 2} {5 5 5 1 6 7 8 2} }", true, {0, 0, 0}, {6, 7, 8}},
      {"the first point sets both", "{ {3 -2 1 0} }", true, {3, -2, 1}, {3, -2, 1}},
      {"falling then rising per axis", "{ {5 5 5 0 1 9 5 0 9 1 0 0 } }", true, {1, 1, 0}, {9, 9, 5}},
      {"no points", "{ {} {} }", false, {}, {}},
      {"a dropped line does not count", "{ {1 1 1 0} {-50 80 3 0 9", true, {1, 1, 1}, {1, 1, 1}},
      {"a line cut by a bad number does not count", "{ {1 1 1 0} {-50 80 3 0 x", true, {1, 1, 1}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LineSetData data = parseLineSet(c.text);
    ASSERT_EQ(data.anyPoint, c.anyPoint);
    // With no point the bounds are not compared, since no kept point sets them.
    if (!c.anyPoint) continue;
    for (int a = 0; a < 3; ++a) {
      EXPECT_FLOAT_EQ(data.boundsMin[a], c.min[a]) << "axis " << a;
      EXPECT_FLOAT_EQ(data.boundsMax[a], c.max[a]) << "axis " << a;
    }
  }
}

TEST(LineSetFormat, TellsWhereAndWhyReadingStopped) {
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {"{ {1 2 3 4} {5 6", "the file ends inside a line"},
      {"{ {1 2 3 4}", "the file ends before the set is closed"},
      {"{", "the file ends before the set is closed"},
      {"{\n{1 2 3 4}\n{5 6 7 8}\n{9 x 9 9}\n}", "a number cannot be read on line 4"},
      {"no braces", "no \"{\" in the file"},
  };
  for (const auto& c : cases) EXPECT_EQ(describeStop(parseLineSet(c.text)), c.why) << c.text;
}

// Whatever the cut, the parser ends at once, keeps only complete lines and
// never more lines than the whole file gives.
TEST(LineSetFormat, EveryPrefixOfAGoodFileEndsCleanly) {
  // Two kept lines; the empty pair between them is dropped, so the whole file gives only 2 lines.
  const std::string full = "Two lines\n{\n { 0 0 0 1  1.5 0 0 2  1 1e1 0 3 }\n {}\n { -4 0 1 7  0 0 2 8 }\n}\n";
  const LineSetData whole = parseLineSet(full);
  ASSERT_EQ(whole.stop, LineSetStop::Complete);
  ASSERT_EQ(whole.lines.size(), 2u);
  const auto started = std::chrono::steady_clock::now();
  // n runs from 0 through the full size, so both the empty text and the whole text are parsed.
  for (size_t n = 0; n <= full.size(); ++n) {
    const std::string prefix = full.substr(0, n);
    const LineSetData data = parseLineSet(prefix);
    ASSERT_LE(data.lines.size(), whole.lines.size()) << n;
    // A prefix can only lose trailing lines, so each line it keeps must equal the whole file's
    // line at the same index.
    for (size_t i = 0; i < data.lines.size(); ++i) EXPECT_EQ(data.lines[i], whole.lines[i]) << n;
    if (data.stop != LineSetStop::Complete) {
      // stopOffset must fall inside the prefix, at most at its end.
      EXPECT_LE(data.stopOffset, prefix.size()) << n;
      EXPECT_FALSE(describeStop(data).empty()) << n;
    }
  }
  // The time limit fails the test if parsing every prefix grows far slower than linear.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// The points kept can only grow with the bytes in the file: a long run of
// short points costs at least seven bytes each.
TEST(LineSetFormat, PointsGrowOnlyWithTheBytesOfTheFile) {
  // 100000 points of "1 2 3 4 ", eight bytes each, all in one line.
  std::string text = "{{";
  for (int i = 0; i < 100000; ++i) text += "1 2 3 4 ";
  text += "}}";
  const LineSetData data = parseLineSet(text);
  ASSERT_EQ(data.lines.size(), 1u);
  // Three coordinates are kept per point; the tag is not stored.
  EXPECT_EQ(data.lines[0].size(), 3u * 100000);
  // A capacity equal to the size means no spare room is kept beyond each line's points.
  EXPECT_EQ(data.lines[0].capacity(), data.lines[0].size()) << "each line holds exactly its points";
  // Many empty pairs hold nothing at all.
  std::string pairs = "{";
  // 50000 empty pairs, each dropped, so the lines stay empty however many pairs come.
  for (int i = 0; i < 50000; ++i) pairs += "{}";
  const LineSetData empties = parseLineSet(pairs + "}");
  EXPECT_EQ(empties.stop, LineSetStop::Complete);
  EXPECT_TRUE(empties.lines.empty());
}

} // namespace
