// The pure ORN parser and writer (models_format): no toolkit, no GL.
#include "OrnFormat.h"
#include "OrnTestData.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace orntest;

namespace {

// The sizes are checked with `ASSERT` before indexing. A short array therefore returns from this
// helper before any out-of-range read.
void expectFixture(const OrnMesh& m) {
  EXPECT_EQ(m.vertexCount, kN);
  EXPECT_EQ(m.groupCount, kM);
  ASSERT_EQ(m.triangleCounts.size(), static_cast<size_t>(kM));
  ASSERT_EQ(m.colours.size(), static_cast<size_t>(3 * kM));
  ASSERT_EQ(m.forward.size(), static_cast<size_t>(kM));
  ASSERT_EQ(m.reverse.size(), static_cast<size_t>(kM));
  for (int g = 0; g < kM; ++g) {
    EXPECT_EQ(m.triangleCounts[g], kTriangles[g]) << "group " << g;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.colours[3 * g + c], kColours[g][c]) << "group " << g;
    EXPECT_EQ(m.forward[g], kForward[g]) << "group " << g;
    EXPECT_EQ(m.reverse[g], kReverse[g]) << "group " << g;
  }
  expectFixtureBoundsAndVertices(m);
}

TEST(OrnFormat, ParsesEveryFieldOfTheFixtureAndIgnoresTrailingBytes) {
  Bytes b = fixtureBytes();
  // Bytes are appended after a complete file. The parse must still succeed and yield the same
  // fixture.
  b.raw(kTrailing);
  OrnMesh m;
  std::string error;
  ASSERT_TRUE(parseOrn(b.data.data(), b.data.size(), m, error)) << error;
  expectFixture(m);
}

TEST(OrnFormat, WriterProducesTheSpecLayoutByteForByte) {
  const std::vector<uint8_t> expected = fixtureBytes().data;
  // 420 bytes in all. 32 is the two counts plus six bound floats. 16 per group is one count plus
  // three colour floats. 36 per vertex is three arrays of three floats. 24 per triangle is one
  // forward and one reverse index triple, over 2+0+1+3 = 6 triangles.
  EXPECT_EQ(expected.size(), 32 + 16 * 4 + 36 * 5 + 24 * 6u);
  // `ornFileSize` derives the same 420 from the vertex count, the group count and the per-group
  // triangle counts.
  EXPECT_EQ(ornFileSize(kN, kM, {2, 0, 1, 3}), expected.size());
  std::vector<uint8_t> encoded;
  std::string error;
  ASSERT_TRUE(encodeOrn(fixtureMesh(), encoded, error)) << error;
  EXPECT_EQ(encoded, expected);

  TempDir dir;
  const std::string path = dir.file("fixture.orn");
  ASSERT_TRUE(writeOrn(fixtureMesh(), path.c_str(), error)) << error;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The buffer is one byte larger, so a file longer than expected shows up as `fread` returning
  // more than 420.
  std::vector<uint8_t> onDisk(expected.size() + 1);
  EXPECT_EQ(std::fread(onDisk.data(), 1, onDisk.size(), f), expected.size());
  std::fclose(f);
  onDisk.resize(expected.size());
  EXPECT_EQ(onDisk, expected);
}

TEST(OrnFormat, WriterRefusesArraysThatDoNotMatchTheCounts) {
  std::string error;
  OrnMesh m = fixtureMesh();
  // Group 0's forward list is now one index short of 3 × 2, and the error must name that group.
  m.forward[0].pop_back();
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(encodeOrn(m, bytes, error));
  EXPECT_NE(error.find("group 0"), std::string::npos) << error;

  m = fixtureMesh();
  // 51 is one more than the 50 groups the format allows.
  m.groupCount = 51;
  EXPECT_FALSE(encodeOrn(m, bytes, error));
  m = fixtureMesh();
  m.positions.pop_back();
  EXPECT_FALSE(encodeOrn(m, bytes, error));

  TempDir dir;
  // The parent directory does not exist, so the file cannot be opened for writing.
  EXPECT_FALSE(writeOrn(fixtureMesh(), dir.file("no/such/dir.orn").c_str(), error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(OrnFormat, DescriptorReaderMatchesTheMemoryParser) {
  Bytes b = fixtureBytes();
  b.raw(kTrailing);
  TempDir dir;
  const std::string path = dir.file("fixture.orn");
  writeFile(path, b.data);
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  OrnMesh m;
  std::string error;
  // The reader is given the descriptor and the size the file is expected to have, here including
  // the trailing bytes.
  EXPECT_TRUE(readOrnFile(fd, b.data.size(), m, error)) << error;
  expectFixture(m);

  ::close(fd);

  // A file that is shorter than the size it was said to have (it shrank
  // after its size was taken): refused when the read comes up short.
  const std::vector<uint8_t> good = fixtureBytes().data;
  // Cutting 5 bytes from the end takes them from the last list in file order: group 3's reverse
  // triangles.
  writeFile(path, std::vector<uint8_t>(good.begin(), good.end() - 5));
  fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(readOrnFile(fd, good.size(), m, error));
  EXPECT_EQ(error, "the file ended early in the reverse triangles of group 3");
  ::close(fd);
}

TEST(OrnFormat, MinimalFilesLoad) {
  // No groups, no vertices: 32 bytes.
  Bytes empty;
  // Both counts are zero, followed by only the six bound floats: 8 + 24 = 32 bytes.
  empty.i32(0).i32(0);
  for (int k = 0; k < 6; ++k) empty.f32(0);
  OrnMesh m;
  std::string error;
  EXPECT_TRUE(parseOrn(empty.data.data(), empty.data.size(), m, error)) << error;
  EXPECT_EQ(m.groupCount, 0);

  // Fifty groups, all empty: the capacity is accepted.
  Bytes fifty;
  fifty.i32(0).i32(50);
  for (int g = 0; g < 50; ++g) fifty.i32(0);
  // 50 × 3 colour floats followed by the six bounds. Every triangle count is 0, so no vertex or
  // index data follows.
  for (int k = 0; k < 150 + 6; ++k) fifty.f32(0.5f);
  EXPECT_TRUE(parseOrn(fifty.data.data(), fifty.data.size(), m, error)) << error;
  EXPECT_EQ(m.groupCount, 50);
  EXPECT_EQ(m.forward.size(), 50u);
}

TEST(OrnFormat, EveryPrefixOfAGoodBufferIsRefused) {
  // Each prefix in its own exact-size heap block, so AddressSanitizer sees a
  // read past its end.
  const std::vector<uint8_t> good = fixtureBytes().data;
  for (size_t k = 0; k < good.size(); ++k) {
    // A fresh vector per prefix. Its allocation ends where the data ends, so any over-read leaves
    // the block.
    std::vector<uint8_t> prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(k));
    OrnMesh m;
    std::string error;
    EXPECT_FALSE(parseOrn(prefix.data(), prefix.size(), m, error)) << "prefix of " << k << " bytes";
    EXPECT_FALSE(error.empty()) << "prefix of " << k << " bytes";
  }
  OrnMesh m;
  std::string error;
  // A null pointer with zero length is refused with the same message as an empty file.
  EXPECT_FALSE(parseOrn(nullptr, 0, m, error));
  EXPECT_EQ(error, "the file is empty");
}

} // namespace

namespace {

// The fuzzer's seeds are good files: each one parses.
TEST(OrnSeeds, EverySeedLoads) {
  const std::string dir = std::string(VIEWER_SOURCE_DIR) + "/tests/fuzz/seeds/orn";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().string());
    std::FILE* f = std::fopen(entry.path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(static_cast<size_t>(entry.file_size()));
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    // Seeds are expected to stay small, under 10 KiB each.
    EXPECT_LT(bytes.size(), 10u * 1024);
    OrnMesh m;
    std::string error;
    EXPECT_TRUE(parseOrn(bytes.data(), bytes.size(), m, error)) << error;
    ++seeds;
  }
  // Also catches an empty or wrongly resolved seed directory, where the loop would run zero times.
  EXPECT_GE(seeds, 4);
}

} // namespace

namespace {

// Arrays longer than the reader's slice (32768 words): every value arrives,
// and a bad index far into a list is named by its place in the whole list.
TEST(OrnFormat, LongArraysAcrossSlices) {
  OrnMesh m;
  // 3 × 12000 = 36000 floats, more than one 32768-word slice.
  m.vertexCount = 12000; // 36000 floats per vertex array
  for (int i = 0; i < 3 * m.vertexCount; ++i) {
    m.positions.push_back(static_cast<float>(i));
    m.normals.push_back(static_cast<float>(-i));
    m.inwardNormals.push_back(0.5f * static_cast<float>(i));
  }
  m.groupCount = 2;
  std::vector<uint32_t> list;
  // 3 × 40000 = 120000 indices per list. `i % 12000` keeps each one within 0 .. 11999.
  for (uint32_t i = 0; i < 3 * 40000; ++i) list.push_back(i % 12000); // 120000 indices
  m.triangleCounts = {40000, 40000};
  m.colours = {1, 0, 0, 0, 1, 0};
  m.forward = {list, list};
  m.reverse = {list, list};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(encodeOrn(m, bytes, error)) << error;

  OrnMesh back;
  ASSERT_TRUE(parseOrn(bytes.data(), bytes.size(), back, error)) << error;
  EXPECT_EQ(back.positions, m.positions);
  EXPECT_EQ(back.normals, m.normals);
  EXPECT_EQ(back.inwardNormals, m.inwardNormals);
  EXPECT_EQ(back.forward, m.forward);
  EXPECT_EQ(back.reverse, m.reverse);
  // `capacity` equal to `size` shows the parser sized each array exactly, with no growth slack.
  EXPECT_EQ(back.positions.capacity(), back.positions.size());
  EXPECT_EQ(back.forward[1].capacity(), back.forward[1].size());

  // 100001 / 3 is 33333 remainder 2, giving triangle 33333, corner 2. 100001 / 32768 is 3, so the
  // index falls in slice 3, the fourth. 12000 equals the vertex count, one past the last valid
  // index.
  m.reverse[1][100001] = 12000; // triangle 33333, corner 2: in the fourth slice
  ASSERT_TRUE(encodeOrn(m, bytes, error)) << error;
  EXPECT_FALSE(parseOrn(bytes.data(), bytes.size(), back, error));
  EXPECT_EQ(error, "bad vertex index 12000 in the reverse triangles of group 1 (triangle 33333, corner 2): "
                   "indices must lie in 0 .. 11999");
}

} // namespace
