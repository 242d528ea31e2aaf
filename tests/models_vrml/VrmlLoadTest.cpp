// loadVrml, the reader the viewer uses: the file read through small buffers,
// on two threads, must give exactly what the sequential parser (parseVrml)
// gives for the same bytes: status, console and window lines, counts,
// colours, bounds, vertices and triangle lists; and normals and reverse
// orders as the model's own addFaceNormal/finishNormals make them.
#include "VrmlFormat.h"
#include "VrmlTestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Splits even small files, deterministically: the first thread waits at the
// index list for the second thread's proposal; buffers of 2 KiB make every
// part cross many refills.
VrmlLoadOptions splittingOptions() {
  // Setting parallelFrom to 0 and splitFrom to 1 lets even the small test files take the
  // two-thread path. EveryLayoutSplitsAndMatchesTheParser checks this through trace.twoThreads and
  // trace.split.
  VrmlLoadOptions options;
  options.threads = 2;
  options.bufferBytes = 1024;
  options.parallelFrom = 0;
  options.splitFrom = 1;
  options.splitMargin = 300;
  options.splitCheckEvery = 1;
  options.waitForSplit = true;
  return options;
}

// The source is built from the string's data pointer and size, so `bytes` must stay alive for the
// whole loadVrml call. A null `trace` asks for no trace.
VrmlMesh load(const std::string& bytes, const VrmlLoadOptions& options, VrmlLoadTrace* trace = nullptr) {
  MemorySource source(bytes.data(), bytes.size());
  return loadVrml(source, options, trace);
}

// The mesh must be the parser's surface, with normals and reverse orders
// computed the straightforward way.
void expectSameAsParser(const VrmlMesh& mesh, const std::string& bytes) {
  // parseVrml on the same bytes is the reference, and every field of the mesh is compared with its
  // result.
  const VrmlSurface s = parseVrml(bytes);
  EXPECT_FALSE(mesh.unreadable);
  EXPECT_EQ(mesh.status, s.status);
  EXPECT_EQ(mesh.result, s.result);
  EXPECT_EQ(mesh.consoleLines, s.consoleLines);
  EXPECT_EQ(mesh.windowLine, s.windowLine);
  // On a refusal only status, result and the console and window lines are compared, and the mesh
  // must hold no records or lists.
  if (s.result != 1) {
    EXPECT_TRUE(mesh.records.empty() && mesh.forward.empty() && mesh.reverse.empty());
    return;
  }
  ASSERT_EQ(mesh.vertexCount, s.vertexCount);
  ASSERT_EQ(mesh.records.size(), static_cast<size_t>(s.vertexCount));
  // memcmp compares the bounds bit for bit, so -0 against 0 counts as a difference, which == would
  // not catch.
  EXPECT_EQ(0, std::memcmp(mesh.boundsMin, s.boundsMin, sizeof s.boundsMin));
  EXPECT_EQ(0, std::memcmp(mesh.boundsMax, s.boundsMax, sizeof s.boundsMax));
  EXPECT_EQ(mesh.groupCount, s.groupCount);
  EXPECT_EQ(mesh.triangleCounts, s.triangleCounts);
  EXPECT_EQ(mesh.colours, s.colours);
  // This is an ASSERT so that the normal check below, which walks these triangle lists, runs only
  // when the lists match.
  ASSERT_EQ(mesh.forward, s.triangles);

  // Reference normals take positions from the parser and accumulate face normals over every group
  // but the last. The last group repeats the others' triangles (the fixture's counts are 2, 1, 1
  // and 4), so skipping it counts each triangle once.
  std::vector<VertexRecord> expected(mesh.records.size());
  for (size_t v = 0; v < expected.size(); ++v)
    std::memcpy(expected[v].position, &s.positions[3 * v], sizeof expected[v].position);
  for (int g = 0; g + 1 < s.groupCount; ++g) {
    const std::vector<uint32_t>& t = s.triangles[static_cast<size_t>(g)];
    // The test `i + 2 < t.size()` keeps a list whose length is not a multiple of 3 from being read
    // past its end.
    for (size_t i = 0; i + 2 < t.size(); i += 3)
      addFaceNormal(expected.data(), expected.size(), t[i], t[i + 1], t[i + 2]);
  }
  for (VertexRecord& r : expected) finishNormal(r);
  // Whole records are compared bit for bit, so the loader must accumulate and finish normals with
  // exactly the same arithmetic.
  for (size_t v = 0; v < expected.size(); ++v)
    ASSERT_EQ(0, std::memcmp(&expected[v], &mesh.records[v], sizeof(VertexRecord))) << "vertex " << v;

  // Each reverse list must hold the forward triangles last to first, with the vertex order inside
  // each triangle kept.
  ASSERT_EQ(mesh.reverse.size(), mesh.forward.size());
  for (size_t g = 0; g < mesh.forward.size(); ++g) {
    const std::vector<uint32_t>& f = mesh.forward[g];
    std::vector<uint32_t> reversed;
    for (size_t t = f.size() / 3; t-- > 0;) reversed.insert(reversed.end(), f.begin() + 3 * t, f.begin() + 3 * t + 3);
    EXPECT_EQ(mesh.reverse[g], reversed) << "group " << g;
  }
}

// A closed, bumpy surface in bands of colour, written in one of several
// layouts that exporters use, with the token forms the subset allows.
struct Layout {
  // Every field but name has a default, so each layout in layouts() changes only what it tests.
  const char* name;
  int ring = 24;                    // ring x ring vertices, 2 ring^2 triangles
  const char* newline = "\n";
  const char* pointFormat = "   %.6f %.6f %.6f,";  // one vertex per line
  bool triangleOnOneLine = true;    // else each face on its own line
  const char* blank = ", ";         // between the indices of a face
  bool oddIndexForms = false;       // "+5", "007", "-0" for 0
  bool bracketOnLastFaceEnd = false;  // "-1]" ends the list
  size_t wideGap = 0;               // a run of blanks this long in the middle of each list
};

// Builds a ring x ring grid on a torus of major radius 2, with vertex (i, j) at index i*ring + j.
// The colour list has one pair per triangle, and each triangle appears in coordIndex as two faces.
std::string torusText(const Layout& l) {
  const std::string nl = l.newline;
  std::string text = "#VRML V2.0 utf8" + nl + "# " + l.name + nl + "Shape {" + nl + " geometry IndexedFaceSet {" + nl +
                     "  coord Coordinate { point [" + nl;
  char buffer[256];
  const int n = l.ring;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double u = 6.283185307179586 * i / n, v = 6.283185307179586 * j / n;
      // The minor radius ripples between 0.65 and 0.75 five times around the ring, so the surface
      // is not a plain torus.
      double r = 0.7 + 0.05 * std::sin(5 * u);
      std::snprintf(buffer, sizeof buffer, l.pointFormat, (2 + r * std::cos(v)) * std::cos(u),
                    (2 + r * std::cos(v)) * std::sin(u), r * std::sin(v));
      text += buffer + nl;
      // The gap line is inserted only once, in the middle of the point list.
      if (l.wideGap && i == n / 2 && j == 0) text += std::string(l.wideGap, ' ') + nl;
    }
  text += "   ]" + nl + "  }" + nl + "  colorPerVertex FALSE" + nl + "  color Color { color [" + nl;
  const char* bands[] = {"0.9 0.2 0.2", "0.2 0.8 0.3", "0.3 0.4 0.9"};
  // Row i gets band i*3/ring, so with ring = 24 rows 0–7, 8–15 and 16–23 give three colour runs of
  // 384 triangles each. The last pair closes the list with " ]".
  for (int t = 0; t < 2 * n * n; ++t) {
    const char* c = bands[(t / (2 * n)) * 3 / n];
    text += std::string("   ") + c + ", " + c + (t + 1 < 2 * n * n ? "," : " ]") + nl;
  }
  text += "  }" + nl + "  # two faces per triangle" + nl + "  #" + nl + "  coordIndex [" + nl;
  // Indices wrap modulo n, so the last row and column join the first and the surface is closed.
  auto at = [n](int i, int j) { return (i % n) * n + (j % n); };
  auto index = [&](int v, int k) {
    if (!l.oddIndexForms) return std::to_string(v);
    // Index 0 is always written "-0". Other indices cycle through "+v", "00v" and "v" by the
    // running token counter k, which spans both faces.
    if (v == 0) return std::string("-0");
    switch (k % 3) {
    case 0: return "+" + std::to_string(v);
    case 1: return "00" + std::to_string(v);
    default: return std::to_string(v);
    }
  };
  int k = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Each grid cell splits into two triangles that share the diagonal from (i, j) to (i+1,
      // j+1).
      const int quad[2][3] = {{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, {at(i, j), at(i + 1, j + 1), at(i, j + 1)}};
      for (int h = 0; h < 2; ++h) {
        const int* f = quad[h];
        const bool last = i == n - 1 && j == n - 1 && h == 1;
        std::string a[6];
        // a[0..2] is the face and a[3..5] is f[2], f[1], f[0], the same triangle with the opposite
        // winding.
        for (int m = 0; m < 6; ++m) a[m] = index(f[m < 3 ? m : 5 - m], k++);
        std::string first = "   " + a[0] + l.blank + a[1] + l.blank + a[2] + ", -1,";
        std::string second =
            a[3] + l.blank + a[4] + l.blank + a[5] + ", -1" + (last && l.bracketOnLastFaceEnd ? "]" : ",");
        text += l.triangleOnOneLine ? first + " " + second + nl : first + nl + "   " + second + nl;
        if (l.wideGap && i == n / 2 && j == 0 && h == 0) text += std::string(l.wideGap, ' ') + nl;
      }
    }
  if (!l.bracketOnLastFaceEnd) text += "  ]" + nl;
  text += " }" + nl + "}" + nl;
  return text;
}

std::vector<Layout> layouts() {
  std::vector<Layout> all;
  all.push_back({"one_triangle_per_line"});
  Layout twoLines{"one_face_per_line"};
  twoLines.triangleOnOneLine = false;
  all.push_back(twoLines);
  Layout crlf{"crlf_and_tabs"};
  crlf.newline = "\r\n";
  crlf.blank = ",\t";
  all.push_back(crlf);
  Layout odd{"plus_signs_leading_zeros_minus_zero"};
  odd.oddIndexForms = true;
  all.push_back(odd);
  Layout bracket{"list_closed_on_the_last_face_end"};
  bracket.bracketOnLastFaceEnd = true;
  all.push_back(bracket);
  Layout wide{"runs_of_blanks_longer_than_a_buffer"};
  wide.wideGap = 5000;
  all.push_back(wide);
  Layout numbers{"exponents_and_long_numbers"};
  numbers.pointFormat = "   %.9e %.12f %g";
  all.push_back(numbers);
  Layout bare{"numbers_without_commas"};
  bare.pointFormat = "%.3f %.3f %.3f";
  bare.blank = " ";
  all.push_back(bare);
  return all;
}

// Each layout must parse, be split between two threads without a second read, and match the
// parser. One thread and the default options must match it as well.
TEST(VrmlLoad, EveryLayoutSplitsAndMatchesTheParser) {
  for (const Layout& layout : layouts()) {
    SCOPED_TRACE(layout.name);
    const std::string text = torusText(layout);
    ASSERT_EQ(parseVrml(text).result, 1) << parseVrml(text).consoleLines.back();
    VrmlLoadTrace trace;
    VrmlMesh mesh = load(text, splittingOptions(), &trace);
    EXPECT_TRUE(trace.twoThreads);
    EXPECT_TRUE(trace.split) << "the second thread did not take the tail of the index list";
    EXPECT_FALSE(trace.readAgain);
    expectSameAsParser(mesh, text);
    // One thread, and the defaults (one thread for a small file), agree.
    VrmlLoadOptions one;
    one.threads = 1;
    one.bufferBytes = 1024;
    expectSameAsParser(load(text, one), text);
    expectSameAsParser(load(text, VrmlLoadOptions()), text);
  }
}

TEST(VrmlLoad, RefusalsInTheSecondThreadsPartGiveTheParsersMessages) {
  // lastLine is the start of the last triangle's line. The last ", -1," is that triangle's second
  // face end, and the three blanks before it begin the line.
  const std::string good = torusText(Layout{"refusals"});
  // The last triangle's line, where the second thread reads.
  const size_t lastLine = good.rfind("   ", good.rfind(", -1,"));
  struct Case {
    const char* name;
    std::string bytes;
    VrmlStatus status;
  };
  std::string outOfRange = good;
  // The comma after the line's first index becomes "999999,". With ring 24 the line begins "575,
  // 0," so the index reads 575999999, far past 576 vertices.
  outOfRange.replace(outOfRange.find(',', lastLine), 1, "999999,");
  std::string word = good;
  // A leading "x" turns the first index into "x575", which is not a number.
  word.replace(lastLine + 3, 0, "x");
  std::string longToken = good;
  // 300 digits prepended make a token longer than the 255-character limit.
  longToken.replace(lastLine + 3, 0, std::string(300, '7'));
  std::string wordInFaceEnd = good;  // an ignored token may hold anything
  // The first face end's "-1" becomes "end"; face-end tokens are skipped, so the file still loads.
  wordInFaceEnd.replace(good.find("-1,", lastLine), 2, "end");
  const std::vector<Case> cases = {
      {"index_out_of_range", outOfRange, VrmlStatus::indexOutOfRange},
      {"word_for_an_index", word, VrmlStatus::notANumber},
      {"token_too_long", longToken, VrmlStatus::tokenTooLong},
      {"cut_in_the_last_triangle", good.substr(0, lastLine + 10), VrmlStatus::endInIndexList},
      {"word_in_a_face_end", wordInFaceEnd, VrmlStatus::ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VrmlLoadTrace trace;
    VrmlMesh mesh = load(c.bytes, splittingOptions(), &trace);
    EXPECT_EQ(mesh.status, c.status);
    // A read again is expected exactly for the refusals and never for the good file.
    EXPECT_EQ(trace.readAgain, c.status != VrmlStatus::ok);
    expectSameAsParser(mesh, c.bytes);
  }
}

TEST(VrmlLoad, EveryPrefixOfAFileMatchesTheParser) {
  Layout small{"prefixes"};
  small.ring = 6;
  const std::string text = torusText(small);
  // Every seventh prefix length is loaded, starting with the empty input.
  for (size_t n = 0; n <= text.size(); n += 7) {
    const std::string prefix = text.substr(0, n);
    expectSameAsParser(load(prefix, splittingOptions()), prefix);
  }
}

// A source that fails, or comes up short, from some offset on.
class BrokenSource : public ByteSource {
public:
  // The source keeps only a reference, so `bytes` must outlive it.
  BrokenSource(const std::string& bytes, uint64_t breakAt, bool error)
      : bytes_(bytes), breakAt_(breakAt), error_(error) {}
  uint64_t size() const override { return bytes_.size(); }
  int64_t readAt(uint64_t offset, char* destination, size_t count) override {
    // A read that reaches past breakAt_ either fails with -1 or is cut short at breakAt_ (to 0
    // bytes when offset is already past it). size() still reports the full length, so the loader
    // sees a file that fails or shrinks while it reads.
    if (offset + count > breakAt_) {
      if (error_) return -1;
      count = offset < breakAt_ ? static_cast<size_t>(breakAt_ - offset) : 0;
    }
    std::memcpy(destination, bytes_.data() + offset, count);
    return static_cast<int64_t>(count);
  }

private:
  const std::string& bytes_;
  uint64_t breakAt_;
  bool error_;
};

TEST(VrmlLoad, AReadErrorOrAShrunkenFileIsUnreadable) {
  const std::string text = torusText(Layout{"broken"});
  for (bool error : {true, false})
    for (int threads : {1, 2}) {
      SCOPED_TRACE(std::string(error ? "read error" : "file shrank") + ", threads " + std::to_string(threads));
      VrmlLoadOptions options = splittingOptions();
      options.threads = threads;
      BrokenSource source(text, text.size() * 3 / 4, error);
      VrmlMesh mesh = loadVrml(source, options);
      EXPECT_TRUE(mesh.unreadable);
      EXPECT_EQ(mesh.result, -1);
      EXPECT_TRUE(mesh.records.empty());
    }
}

// The quick way of reading plain decimals must give what from_chars gives.
TEST(VrmlLoad, CoordinatesReadAsFromChars) {
  // The fixed seed gives the same tokens on every run.
  std::mt19937 random(7);
  std::vector<std::string> tokens;
  const char* alphabet = "0123456789.-e+";  // exponents go the general way
  for (int i = 0; i < 30000; ++i) {
    std::string t;
    // Tokens are 1 to 11 characters long; each character is a digit three times in four, and
    // otherwise is drawn from the alphabet.
    const int length = 1 + static_cast<int>(random() % 11);
    for (int k = 0; k < length; ++k)
      t += (random() % 4) ? static_cast<char>('0' + random() % 10) : alphabet[random() % 14];
    float value;
    // from_chars succeeds on a leading part such as "2..3". The parser reads tokens the same way,
    // so such tokens stay. Out-of-range values fail here and are dropped.
    if (std::from_chars(t.data(), t.data() + t.size(), value).ec != std::errc()) continue;  // not a number
    if (t[0] == '+') continue;  // the reader takes a leading "+", from_chars does not
    tokens.push_back(t);
  }
  // The list is trimmed to a multiple of three so the tokens fill whole vertices.
  tokens.resize(tokens.size() / 3 * 3);
  vrmltest::SubsetFile f;
  f.points.clear();
  for (size_t i = 0; i < tokens.size(); ++i) f.points += tokens[i] + (i % 3 == 2 ? ",\n" : " ");
  f.points += "]";
  f.colours = "]";
  f.indices = "";
  const VrmlSurface s = parseVrml(f.text());
  ASSERT_EQ(s.result, 1);
  ASSERT_EQ(s.positions.size(), tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    float expected;
    std::from_chars(tokens[i].data(), tokens[i].data() + tokens[i].size(), expected);
    // The comparison is bit for bit, so rounding and the sign of zero must agree.
    ASSERT_EQ(std::memcmp(&expected, &s.positions[i], sizeof expected), 0) << tokens[i];
  }
}

TEST(VrmlLoad, NoVerticesKeepTheEmptyBox) {
  vrmltest::SubsetFile f;
  f.points = "]";
  f.colours = "]";
  f.indices = "";
  const VrmlMesh mesh = load(f.text(), splittingOptions());
  ASSERT_EQ(mesh.result, 1);
  // With no vertices the bounds keep their starting values, with min above max, and the console
  // prints them that way.
  EXPECT_EQ(mesh.consoleLines, (std::vector<std::string>{"# vertices 0", "# materials: 2", "Material 0: # triangles: 0",
                                                         "Material 1: # triangles: 0", "min: 1e+38 1e+38 1e+38",
                                                         "max: -1e+38 -1e+38 -1e+38"}));
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(mesh.boundsMin[a], 1.0e38f);
    EXPECT_EQ(mesh.boundsMax[a], -1.0e38f);
  }
  expectSameAsParser(mesh, f.text());
}

} // namespace
