// SurfaceModel::readOrn: the fields it fills, its console lines and every
// refusal.
#include "OrnTestData.h"
#include "SurfaceModel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>

using namespace orntest;

namespace {

// Runs readOrn on a fresh model named `path`; returns the result and sets
// `console` to what it printed.
int readCapturing(SurfaceModel& model, std::string& console) {
  ::testing::internal::CaptureStdout();
  // `readOrn` opens the file the model was constructed with. Capture was started just before, so
  // everything it prints is returned in `console`.
  int result = model.readOrn();
  console = ::testing::internal::GetCapturedStdout();
  return result;
}

// The state of a freshly constructed model: empty arrays, zero counts, and bounds at ±1.0e38 so
// that any real coordinate would move them. Every refusal must leave all of this unchanged.
void expectUntouched(const SurfaceModel& m) {
  EXPECT_EQ(m.vertexCount, 0);
  EXPECT_EQ(m.groupCount, 0);
  EXPECT_TRUE(m.positions.empty());
  EXPECT_TRUE(m.normals.empty());
  EXPECT_TRUE(m.inwardNormals.empty());
  EXPECT_TRUE(m.forwardIndices.empty());
  EXPECT_TRUE(m.reverseIndices.empty());
  EXPECT_TRUE(m.vertexRecords.empty());
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(m.boundsMin[a], 1.0e38f);
    EXPECT_EQ(m.boundsMax[a], -1.0e38f);
  }
}

// Overwrites one little-endian word in place. `at` throws if the offset runs past the buffer
// instead of writing beyond it.
void patch(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes.at(offset + k) = static_cast<uint8_t>(value >> (8 * k));
}

// Offsets in the fixture (5 vertices, groups of 2, 0, 1 and 3 triangles).
constexpr size_t kForwardStart = 32 + 16 * 4 + 36 * 5;   // 276
// 32 header and bound bytes + 4 groups × 16 + 5 vertices × 36 = 276. The forward lists hold 6
// triangles × 12 bytes, so the reverse lists start at 348.
constexpr size_t kReverseStart = kForwardStart + 12 * 6; // 348

TEST(OrnReader, FillsEveryFieldAndPrintsTheSpecLines) {
  TempDir dir;
  const std::string path = dir.file("fixture.orn");
  Bytes b = fixtureBytes();
  b.raw(kTrailing);
  writeFile(path, b.data);

  SurfaceModel m(path.c_str());
  std::string console;
  ASSERT_EQ(readCapturing(m, console), 0) << console;
  // The vertex count, then the group count labelled nMaterials, then the minimum corner, then the
  // closing line. The maximum corner is not printed.
  EXPECT_EQ(console, "nVertices 5\nnMaterials 4\n-1.5 -2.25 -3\nRead .orn done.\n");

  EXPECT_STREQ(m.getName(), path.c_str());
  EXPECT_EQ(m.vertexCount, kN);
  EXPECT_EQ(m.groupCount, kM);
  ASSERT_EQ(m.forwardIndices.size(), static_cast<size_t>(kM));
  ASSERT_EQ(m.reverseIndices.size(), static_cast<size_t>(kM));
  for (int g = 0; g < kM; ++g) {
    EXPECT_EQ(m.triangleCount[g], kTriangles[g]) << "group " << g;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.groupColour[g][c], kColours[g][c]) << "group " << g;
    EXPECT_EQ(m.forwardIndices[g], kForward[g]) << "group " << g;
    EXPECT_EQ(m.reverseIndices[g], kReverse[g]) << "group " << g;
  }
  // Group slots beyond the file's four, up to `kMaxGroups`, keep a triangle count of 0.
  for (int g = kM; g < SurfaceModel::kMaxGroups; ++g) EXPECT_EQ(m.triangleCount[g], 0);
  expectFixtureBoundsAndVertices(m);
  // Only the separate-array layout is filled.
  EXPECT_TRUE(m.vertexRecords.empty());
  EXPECT_TRUE(m.groupForward.empty());
  EXPECT_TRUE(m.groupReverse.empty());
  // Display settings as constructed.
  EXPECT_TRUE(m.isShown());
  EXPECT_EQ(m.getOpacity(), 1.0f);
}

TEST(OrnReader, MinimumCornerUsesDefaultStreamFormatting) {
  TempDir dir;
  const std::string path = dir.file("corner.orn");
  Bytes b;
  // Zero vertices, one group with zero triangles and colour (1, 0, 0). Only the bounds follow.
  b.i32(0).i32(1).i32(0).f32(1).f32(0).f32(0);
  b.f32(1.0e-7f).f32(123456789.0f).f32(-1.0f / 3.0f); // min
  b.f32(2).f32(3).f32(4);                              // max: never printed
  writeFile(path, b.data);
  SurfaceModel m(path.c_str());
  std::string console;
  ASSERT_EQ(readCapturing(m, console), 0) << console;
  // Six significant digits in default notation: 1.0e-7 prints as 1e-07 and 123456789 as
  // 1.23457e+08.
  EXPECT_EQ(console, "nVertices 0\nnMaterials 1\n1e-07 1.23457e+08 -0.333333\nRead .orn done.\n");
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string message; // what follows "Couldn't read file <path>: "
};

std::vector<BadCase> badCases() {
  std::vector<BadCase> cases;
  auto add = [&cases](const char* name, std::vector<uint8_t> bytes, std::string message) {
    cases.push_back({name, std::move(bytes), std::move(message)});
  };
  const std::vector<uint8_t> good = fixtureBytes().data;

  add("empty", {}, "the file is empty");
  // 3 bytes are fewer than the 8 that the two leading counts occupy.
  add("three_bytes", {5, 0, 0}, "the file ends inside the header: it has 3 bytes, the vertex and group counts need 8");
  add("negative_vertex_count", Bytes().i32(-1).i32(1).i32(0).data, "negative vertex count -1");
  add("negative_group_count", Bytes().i32(3).i32(-2).data, "negative group count -2");
  add("group_count_51", Bytes().i32(3).i32(51).data, "group count 51 is more than 50");
  add("group_count_int_max", Bytes().i32(3).i32(0x7FFFFFFF).data, "group count 2147483647 is more than 50");
  add("negative_triangle_count", Bytes().i32(3).i32(2).i32(1).i32(-3).data,
      "negative triangle count -3 in group 1");
  add("cut_in_triangle_counts", Bytes().i32(3).i32(3).i32(1).i32(1).data,
      "the file is shorter than its header says: it has 16 bytes, but the list of triangle counts needs 20");
  add("vertex_bytes_overflow", Bytes().i32(0x7FFFFFFF).i32(0).data,
      "vertex count 2147483647 needs 25769803764 bytes per vertex array, more than 32 bits hold");
  add("triangle_bytes_overflow", Bytes().i32(3).i32(1).i32(0x7FFFFFFF).data,
      "triangle count 2147483647 of group 0 needs 25769803764 bytes per triangle list, more than 32 bits hold");
  add("triangle_sum_overflow", Bytes().i32(0).i32(2).i32(100000000).i32(100000000).data,
      "the counts add up to 4800000064 bytes, more than 32 bits hold");
  add("vertex_sum_overflow", Bytes().i32(119304648).i32(0).data,
      "the counts add up to 4294967360 bytes, more than 32 bits hold");
  {
    Bytes b;
    b.i32(1000000).i32(0);
    for (int k = 0; k < 6; ++k) b.f32(0);
    // 1000000 vertices × 36 + 32 = 36000032 bytes are needed, but only the 32-byte header is
    // present.
    add("header_claims_more_than_file", b.data,
        "the file is shorter than its header says: it has 32 bytes, but vertex count 1000000, group count 0 and "
        "0 triangles need 36000032");
  }
  // The complete fixture is 420 bytes; dropping the last byte leaves 419.
  add("last_byte_missing", std::vector<uint8_t>(good.begin(), good.end() - 1),
      "the file is shorter than its header says: it has 419 bytes, but vertex count 5, group count 4 and 6 "
      "triangles need 420");
  {
    std::vector<uint8_t> b = good;
    // Byte 20 is word 5. With three words per triangle, that is triangle 1, corner 2. The value 5
    // equals the vertex count, one past the last valid index.
    patch(b, kForwardStart + 20, 5); // group 0, triangle 1, corner 2
    add("forward_index_equals_vertex_count", b,
        "bad vertex index 5 in the forward triangles of group 0 (triangle 1, corner 2): indices must lie in 0 .. 4");
  }
  {
    std::vector<uint8_t> b = good;
    // Skipping 36 bytes passes group 0 (24 bytes) and group 2 (12 bytes), since group 1 is empty.
    // 28 more is word 7: triangle 2, corner 1. The sign-bit value is reported unsigned.
    patch(b, kForwardStart + 36 + 28, 0x80000000u); // group 3, triangle 2, corner 1
    add("forward_index_sign_bit", b,
        "bad vertex index 2147483648 in the forward triangles of group 3 (triangle 2, corner 1): indices must lie "
        "in 0 .. 4");
  }
  {
    std::vector<uint8_t> b = good;
    patch(b, kReverseStart + 24, 0xFFFFFFFFu); // group 2 (group 1 is empty), triangle 0, corner 0
    add("reverse_index_all_ones", b,
        "bad vertex index 4294967295 in the reverse triangles of group 2 (triangle 0, corner 0): indices must lie "
        "in 0 .. 4");
  }
  {
    Bytes b;
    // Zero vertices, one group with one triangle. The 9 floats are three colour values and six
    // bounds, followed by six zero indices. Because there are no vertices, the message differs
    // from the range form used above.
    b.i32(0).i32(1).i32(1);
    for (int k = 0; k < 9; ++k) b.f32(0);
    b.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    add("index_without_vertices", b.data,
        "bad vertex index 0 in the forward triangles of group 0 (triangle 0, corner 0): the file has no vertices");
  }
  return cases;
}

// One table: each bad file is refused by the pure parser and by readOrn with
// the same message, result -1, and the model left as constructed.
TEST(OrnReader, RefusesEveryBadFileWithAMessageNamingTheFault) {
  TempDir dir;
  for (const BadCase& c : badCases()) {
    SCOPED_TRACE(c.name);
    OrnMesh mesh;
    std::string error;
    // The same bytes go through both the in-memory parser and the file reader, so their messages
    // must agree word for word.
    EXPECT_FALSE(parseOrn(c.bytes.data(), c.bytes.size(), mesh, error));
    EXPECT_EQ(error, c.message);

    const std::string path = dir.file(std::string(c.name) + ".orn");
    writeFile(path, c.bytes);
    SurfaceModel m(path.c_str());
    std::string console;
    EXPECT_EQ(readCapturing(m, console), -1);
    // `readOrn` prints the parser's message after "Couldn't read file <path>: " as a single line.
    EXPECT_EQ(console, "Couldn't read file " + path + ": " + c.message + "\n");
    expectUntouched(m);
  }
}

TEST(OrnReader, RefusesEveryPrefixOfAGoodFile) {
  TempDir dir;
  const std::vector<uint8_t> good = fixtureBytes().data;
  const std::string path = dir.file("prefix.orn");
  for (size_t k = 0; k < good.size(); ++k) {
    SCOPED_TRACE("prefix of " + std::to_string(k) + " bytes");
    writeFile(path, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(k)));
    SurfaceModel m(path.c_str());
    std::string console;
    EXPECT_EQ(readCapturing(m, console), -1);
    // `rfind` starting at 0 tests only for a match at the very start, so this checks the prefix of
    // the line.
    EXPECT_EQ(console.rfind("Couldn't read file " + path + ": ", 0), 0u) << console;
    // Exactly one printed line: no "nVertices" or other progress line comes before the refusal.
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    expectUntouched(m);
  }
  writeFile(path, good);
  SurfaceModel whole(path.c_str());
  std::string console;
  // The full file is accepted, so each refusal above comes from the cut alone.
  EXPECT_EQ(readCapturing(whole, console), 0) << console;
}

TEST(OrnReader, MissingFilePrintsTheSpecLine) {
  TempDir dir;
  const std::string path = dir.file("missing.orn");
  SurfaceModel m(path.c_str());
  std::string console;
  EXPECT_EQ(readCapturing(m, console), -1);
  // A file that cannot be opened gets "Couldn't open file" instead of the "Couldn't read file
  // ...:" form.
  EXPECT_EQ(console, "Couldn't open file " + path + "\n");
  expectUntouched(m);
}

TEST(OrnReader, RefusesADirectoryAtOnce) {
  TempDir dir;
  SurfaceModel m(dir.path().c_str());
  std::string console;
  EXPECT_EQ(readCapturing(m, console), -1);
  EXPECT_EQ(console, "Couldn't read file " + dir.path() + ": is a directory\n");
  expectUntouched(m);
}

TEST(OrnReader, RefusesADeviceAtOnce) {
  SurfaceModel m("/dev/zero"); // would never end if it were read
  std::string console;
  EXPECT_EQ(readCapturing(m, console), -1);
  EXPECT_EQ(console, "Couldn't read file /dev/zero: is not a regular file\n");
  expectUntouched(m);
}

// A FIFO with no writer would block a plain open or read forever. The read
// runs on another thread; if it is still waiting after 10 s the test fails
// and unblocks it by opening the FIFO for writing, so it never hangs.
TEST(OrnReader, RefusesAFifoWithoutWaitingOnIt) {
  TempDir dir;
  const std::string path = dir.file("pipe.orn");
  // The FIFO is created with no writer. Opening it for reading without non-blocking mode would
  // wait.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  SurfaceModel m(path.c_str());
  std::string console;
  ::testing::internal::CaptureStdout();
  auto start = std::chrono::steady_clock::now();
  // The read runs on its own thread so that the test thread can time it and, if needed, release
  // it. The lambda holds `m` by reference, and `result.get()` below waits for the thread before
  // `m` goes out of scope.
  std::future<int> result = std::async(std::launch::async, [&m] { return m.readOrn(); });
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "readOrn waited on the FIFO";
    // Up to 100 tries, 100 ms apart. A non-blocking open for writing fails while no reader has the
    // FIFO open, so it is repeated until it succeeds or the read finishes.
    for (int tries = 0; tries < 100 && result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++tries) {
      int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  }
  int status = result.get();
  console = ::testing::internal::GetCapturedStdout();
  // The refusal must come promptly, well inside the 10 s allowance.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(console, "Couldn't read file " + path + ": is not a regular file\n");
  expectUntouched(m);
}

TEST(OrnReader, OneGroupLoadsAndCapacityIsFifty) {
  TempDir dir;
  Bytes one;
  // Three vertices, one group with one triangle, colour (1, 0, 0).
  one.i32(3).i32(1).i32(1).f32(1).f32(0).f32(0);
  // Six bound floats plus 27 floats for three arrays of three vertices × three coordinates.
  for (int k = 0; k < 6 + 27; ++k) one.f32(0.25f);
  // The forward triangle is 0 1 2 and the reverse triangle is 2 1 0.
  one.u32(0).u32(1).u32(2).u32(2).u32(1).u32(0);
  const std::string path = dir.file("one.orn");
  writeFile(path, one.data);
  SurfaceModel m(path.c_str());
  std::string console;
  EXPECT_EQ(readCapturing(m, console), 0) << console;
  EXPECT_EQ(m.groupCount, 1);
  EXPECT_EQ(m.triangleCount[0], 1);
}

} // namespace
