// LineSet::read on real files: what it keeps, what it prints, what it refuses.
#include "LineSet.h"
#include "LinesTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using lines_test::ConsoleCapture;
using lines_test::TempDir;

namespace {

// The return value of LineSet::read, with everything it printed to the console during that call.
struct ReadResult {
  int status;
  std::string console;
};

ReadResult readInto(LineSet& set, const std::string& path) {
  // The path goes into the set's fixed buffer, at most kPathCapacity - 1 characters, so the
  // buffer's last byte is never written.
  std::strncpy(set.path, path.c_str(), LineSet::kPathCapacity - 1);
  ConsoleCapture console;
  const int status = set.read();
  return {status, console.text()};
}

// The summary every successful read prints; for example summary(2, "0 0 0", "6 7 8") is the text
// expected for the two-line file.
std::string summary(int lines, const std::string& min, const std::string& max) {
  return "Line set: Number of lines: " + std::to_string(lines) + "\nmin: " + min + "\nmax: " + max + "\n";
}

void expectBounds(const LineSet& set, std::vector<float> min, std::vector<float> max) {
  for (int a = 0; a < 3; ++a) {
    EXPECT_FLOAT_EQ(set.boundsMin[a], min[a]) << "axis " << a;
    EXPECT_FLOAT_EQ(set.boundsMax[a], max[a]) << "axis " << a;
  }
}

} // namespace

TEST(LineSetRead, PrintsTheExactConsoleLinesForEachFile) {
  TempDir dir;
  const std::string cut = dir.write("cut.lines", "{ {1 2 3 4 5 6 7 8} {9 9 9 1\n");
  const std::string bad = dir.write("bad.lines", "{\n{1 2 3 4}\n{5 five 7 8}\n}\n");
  const std::string open = dir.write("open.lines", "{");
  const struct {
    const char* name;
    std::string path;
    int status;
    std::string console;
  } cases[] = {
      {"two lines", dir.write("two.lines", "{ {0 0 0 1 1 0 0 2} {5 5 5 1 6 7 8 2} }"), 0,
       summary(2, "0 0 0", "6 7 8")},
      {"six significant digits", dir.write("digits.lines", "{{1.23456789 -0.000012345678 1234567.5 0}}"), 0,
       summary(1, "1.23457 -1.23457e-05 1.23457e+06", "1.23457 -1.23457e-05 1.23457e+06")},
      {"never read a point: the initial bounds", dir.write("empty.lines", "{ {} }"), 0,
       summary(0, "1e+38 1e+38 1e+38", "-1e+38 -1e+38 -1e+38")},
      {"no brace", dir.write("plain.txt", "1 2 3 4\n"), -1, "Wrong format: " + dir.file("plain.txt") + "\n"},
      {"an empty file", dir.write("nothing.lines", ""), -1, "Wrong format: " + dir.file("nothing.lines") + "\n"},
      {"missing", dir.file("missing.lines"), -1, "Cannot open file: " + dir.file("missing.lines") + "\n"},
      {"a directory", dir.path(), -1, "Cannot open file: " + dir.path() + "\n"},
      {"a device", "/dev/zero", -1, "Cannot open file: /dev/zero\n"},
      {"cut inside a line", cut, 0,
       "Line set: " + cut + ": the file ends inside a line; 1 line read.\n" + summary(1, "1 2 3", "5 6 7")},
      {"a word for a number", bad, 0,
       "Line set: " + bad + ": a number cannot be read on line 3; 1 line read.\n" + summary(1, "1 2 3", "1 2 3")},
      {"cut after the opening brace", open, 0,
       "Line set: " + open + ": the file ends before the set is closed; 0 lines read.\n" +
           summary(0, "1e+38 1e+38 1e+38", "-1e+38 -1e+38 -1e+38")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineSet set;
    const ReadResult r = readInto(set, c.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.console, c.console);
    // Whatever the outcome, each kept line has its point count.
    EXPECT_EQ(set.lines.size(), set.pointCounts.size());
  }
}

TEST(LineSetRead, KeepsEachLineWithItsPointCount) {
  TempDir dir;
  LineSet set;
  const ReadResult r =
      readInto(set, dir.write("three.lines", "Title\n{ {0 0 0 1 1 0 0 2 1 1 0 3} {} {0 0 1 1 0 0 2 2} }\n"));
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(set.pointCounts, (std::vector<int>{3, 2}));
  EXPECT_EQ(set.lines[0], (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(set.lines[1], (std::vector<float>{0, 0, 1, 0, 0, 2}));
}

// The bounds are those of the last read that found a point; a failed or
// empty read changes neither them nor the lines already held.
TEST(LineSetRead, FailedAndEmptyReadsKeepWhatIsHeld) {
  TempDir dir;
  LineSet set;
  // Reads of a missing file, a file with no brace and a directory must each fail and leave the two
  // lines and their bounds untouched.
  ASSERT_EQ(readInto(set, dir.write("a.lines", "{ {0 0 0 1 1 0 0 2} {5 5 5 1 6 7 8 2} }")).status, 0);
  const std::vector<std::string> keeping = {dir.file("missing.lines"), dir.write("plain.txt", "no braces"),
                                            dir.path()};
  for (const std::string& path : keeping) {
    SCOPED_TRACE(path);
    EXPECT_EQ(readInto(set, path).status, -1);
    EXPECT_EQ(set.pointCounts, (std::vector<int>{2, 2}));
    expectBounds(set, {0, 0, 0}, {6, 7, 8});
  }
  // clear empties the lines but leaves the bounds, so the empty read below still reports 0 0 0 and
  // 6 7 8.
  set.clear();
  const ReadResult empty = readInto(set, dir.write("empty.lines", "{ {} }"));
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.console, summary(0, "0 0 0", "6 7 8"));
  EXPECT_TRUE(set.lines.empty());

  // A new point starts the bounds afresh.
  ASSERT_EQ(readInto(set, dir.write("b.lines", "{ {-1 -1 -1 0} }")).status, 0);
  expectBounds(set, {-1, -1, -1}, {-1, -1, -1});
}

// A FIFO would block a plain open until a writer came: it is refused at once.
TEST(LineSetRead, RefusesAFifoWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir.file("pipe.lines");
  // No process opens the FIFO for writing, so an open that waited for a writer would never return.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  LineSet set;
  const auto started = std::chrono::steady_clock::now();
  const ReadResult r = readInto(set, fifo);
  // Under two seconds shows that the read did not block on the FIFO.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.console, "Cannot open file: " + fifo + "\n");
}

// A huge file is refused from its size, before any byte is read.
TEST(LineSetRead, RefusesAFileTooLargeToHold) {
  TempDir dir;
  const std::string huge = dir.write("huge.lines", "{");
  // One byte over 256 MiB. The file is sparse, so no disk space is used for it.
  ASSERT_EQ(truncate(huge.c_str(), (256ll << 20) + 1), 0); // sparse: costs no disk
  LineSet set;
  const ReadResult r = readInto(set, huge);
  EXPECT_EQ(r.status, -1);
  // Searched for rather than compared whole, since the message goes on past these words.
  EXPECT_NE(r.console.find("Line set: " + huge + ": the file is too large"), std::string::npos) << r.console;
  EXPECT_TRUE(set.lines.empty());
}
