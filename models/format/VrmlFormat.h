#pragma once
// The accepted subset of VRML 2.0: a line-positional text file
// with one point list, one colour list with two entries per triangle and one
// coordIndex list with two faces per triangle. No toolkit, no GL: the parser
// works on bytes in memory, so it can be unit-tested and fuzzed alone.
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
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};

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
