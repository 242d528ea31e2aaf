#pragma once
// The accepted subset of VRML 2.0: a line-positional text file
// with one point list, one colour list with two entries per triangle and one
// coordIndex list with two faces per triangle. No toolkit, no GL: the parser
// works on bytes in memory or pulls them from a ByteSource, so it can be
// unit-tested and fuzzed alone.
//
// Safety promise: parseVrml reads only inside [data, data + size), never
// trusts a count from the file for an allocation (every list grows with the
// tokens really present, or is bounded by the bytes left), and refuses every
// input outside the subset with a message instead of failing later.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ByteSource.h"
#include "VertexRecord.h"

// Why a file was refused. The first six are the established format errors,
// with their own window and console texts; the rest guard against damaged
// or hostile files.
enum class VrmlStatus {
  ok,
  missingHeader,         // line 1 lacks "#VRML V2.0 utf8"
  missingPoint,          // line 5 lacks "point ["
  notDivisibleBy3,       // the number of coordinates is not a multiple of 3
  missingColor,          // the 4th line after the point list lacks "color ["
  missingCoordIndex,     // the 5th line after the colour list lacks "coordIndex ["
  endInPointList,        // end of file before the point list's "]"
  endInColorList,        // end of file before the colour list's "]"
  endInIndexList,        // end of file before all 8 tokens of every triangle
  tokenTooLong,          // a token of more than 255 characters
  lineTooLong,           // a line of more than 255 characters where a line is read
  tooManyColorRuns,      // more than 49 colour runs (50 groups with the whole surface)
  indexOutOfRange,       // an index outside 0 ... vertexCount - 1 (either face)
  notANumber,            // a token that does not start with a number where one is needed
  tooLarge,              // more vertices or triangles than 32-bit counts hold
};

struct VrmlSurface {
  static constexpr int kMaxGroups = 50;                 // whole-surface group included
  static constexpr int kMaxColorRuns = kMaxGroups - 1;  // coloured groups
  static constexpr size_t kMaxLine = 255;               // characters per line or token
  static constexpr size_t kMaxClosingNumber = 10;       // characters read before a closing "]"
  // Colour of the whole-surface group.
  static constexpr float kWholeSurfaceColour[3] = {0.698039f, 0.8f, 0.8f};

  VrmlStatus status = VrmlStatus::ok;
  int result = -1;  // 1 on success, -1 on refusal (the reader's return value)

  // Everything the reader prints to the console, one entry per line, in
  // order, without line ends: the counts, the min/max lines on success and
  // the error text(s) on refusal.
  std::vector<std::string> consoleLines;
  // Text for the error window (the reader inserts it as line 1), empty on
  // success and for the one refusal that shows no window (coordinates not a
  // multiple of 3).
  std::string windowLine;

  int32_t vertexCount = 0;
  std::vector<float> positions;  // x, y, z of each vertex
  // The box of the vertices; with no vertex it stays the empty box of a new
  // model (+1e38 ... -1e38).
  float boundsMin[3] = {1.0e38f, 1.0e38f, 1.0e38f};
  float boundsMax[3] = {-1.0e38f, -1.0e38f, -1.0e38f};

  // groupCount entries each; the last group is the whole-surface group.
  int32_t groupCount = 0;
  std::vector<int32_t> triangleCounts;
  std::vector<float> colours;  // red, green, blue of each group
  // Three vertex indices per triangle, the file's order. Groups
  // 0 ... groupCount - 2 hold the first face of each pair, the last group
  // the second face of every pair.
  std::vector<std::vector<uint32_t>> triangles;
};

// Parses the subset from `size` bytes at `data` (need not be NUL-terminated).
// CRLF line ends read like LF. Never throws for bad input (only std::bad_alloc
// when memory runs out).
VrmlSurface parseVrml(const char* data, size_t size);
inline VrmlSurface parseVrml(std::string_view bytes) { return parseVrml(bytes.data(), bytes.size()); }

// The same surface in the layout the model draws: interleaved vertex records
// with their normals, and both triangle orders. Status, result, console and
// window lines, counts, colours and bounds are exactly parseVrml's for the
// same bytes; `forward` is parseVrml's `triangles`.
struct VrmlMesh {
  VrmlStatus status = VrmlStatus::ok;
  int result = -1;
  // The source failed to read, or ended before its size: nothing else is
  // set. The reader reports this like a file that cannot be opened.
  bool unreadable = false;
  std::vector<std::string> consoleLines;
  std::string windowLine;

  int32_t vertexCount = 0;
  // Positions; unit normals, the normalised sum of the unit normals of the
  // first faces using the vertex, in file order; inward normals = -normals.
  std::vector<VertexRecord> records;
  float boundsMin[3] = {1.0e38f, 1.0e38f, 1.0e38f};
  float boundsMax[3] = {-1.0e38f, -1.0e38f, -1.0e38f};

  int32_t groupCount = 0;
  std::vector<int32_t> triangleCounts;
  std::vector<float> colours;
  std::vector<std::vector<uint32_t>> forward;
  // Each group's triangles last to first (triangle n-1-t becomes triangle t).
  std::vector<std::vector<uint32_t>> reverse;
};

struct VrmlLoadOptions {
  // 2: a large source is parsed by the calling thread and one more, which
  // share the lists, the normals and the reverse orders; 1: the calling
  // thread alone. The result is the same either way.
  int threads = 2;
  // Bytes each thread reads at a time (at least 1 KiB).
  size_t bufferBytes = 256 * 1024;
  // Sources smaller than this are parsed by the calling thread alone.
  uint64_t parallelFrom = 4u << 20;
  // The second thread takes over the tail of the index list only if at least
  // `splitFrom` bytes of the file are left when it gets there, and only if the
  // first thread is at least `splitMargin` bytes before the token it proposes;
  // the first thread looks for a proposal every `splitCheckEvery` triangles.
  // (Small values let tests split small files.)
  uint64_t splitFrom = 1u << 20;
  uint64_t splitMargin = 64u << 10;
  int splitCheckEvery = 512;
  // Tests: the first thread waits at the start of the index list until the
  // second has made its proposal (or made none), so that the split does not
  // depend on which thread is faster.
  bool waitForSplit = false;
};

// What a load did, for tests and benchmarks.
struct VrmlLoadTrace {
  bool twoThreads = false;  // the two-thread load was tried
  bool split = false;       // the second thread read the tail of the index list
  bool readAgain = false;   // the sequential reader read the file (after a failed attempt)
};

// Reads the subset from `source` through small buffers (the file is never
// held in memory whole) and builds the mesh: vertices straight into their
// records, indices straight into the forward lists, then the normals and the
// reverse orders. Never throws for bad input (only std::bad_alloc when
// memory runs out).
VrmlMesh loadVrml(ByteSource& source, const VrmlLoadOptions& options = {}, VrmlLoadTrace* trace = nullptr);
