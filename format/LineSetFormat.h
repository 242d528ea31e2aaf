#pragma once
// The line set file: brace-structured text of 3-D polylines.
//
//   title text, skipped up to the first "{"
//   {
//     { x y z tag  x y z tag ... }     one line; the integer tag is not used
//     { ... }
//   }
//
// Parsed from bytes already in memory, without toolkit or GL, so that it can
// be tested and fuzzed alone. Every point costs at least seven bytes of the
// file, so what is kept never grows faster than the input.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where and why reading stopped.
enum class LineSetStop {
  Complete,        // the set was closed (or was empty): everything was read
  NoOpening,       // no "{" anywhere: not a line set file
  EndInsideSet,    // the file ends after the set's "{" or after a line's "}"
  EndInsideLine,   // the file ends between a line's "{" and its "}"
  BadNumber,       // a coordinate or tag cannot be read as a number
};

struct LineSetData {
  // Only complete lines with at least one point, x, y, z per point in file
  // order. A line cut short by the end of the file or a bad number is dropped.
  std::vector<std::vector<float>> lines;
  // Bounds of the kept points; meaningful only if `anyPoint`. The first point
  // sets both; every later one, per axis, lowers the minimum or else raises
  // the maximum.
  bool anyPoint = false;
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};
  LineSetStop stop = LineSetStop::Complete;
  std::size_t stopOffset = 0; // byte offset where reading stopped (not Complete)
  std::size_t stopLine = 0;   // 1-based text line of that offset
};

LineSetData parseLineSet(std::string_view text);

// A sentence for the user on why reading stopped early, e.g. "the file ends
// inside a line" or "a number cannot be read on line 4"; empty for Complete.
std::string describeStop(const LineSetData& data);
