// libFuzzer target for the line set parser (lines/format/LineSetFormat): no
// toolkit, no GL. Built by tests/fuzz/CMakeLists.txt with -fsanitize=fuzzer,
// address,undefined; seeds in tests/fuzz/seeds/lineset/.
//
// Whatever the bytes, the parser ends, keeps only non-empty lines of whole
// points, keeps no more points than the bytes could hold, and its bounds
// enclose every point kept.
#include "LineSetFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LineSetData set = parseLineSet(text);

  size_t points = 0;
  for (const auto& line : set.lines) {
    check(!line.empty() && line.size() % 3 == 0);
    points += line.size() / 3;
    for (size_t p = 0; p < line.size(); p += 3)
      for (int a = 0; a < 3; ++a) {
        const float v = line[p + a];
        check(std::isfinite(v));
        check(set.boundsMin[a] <= v && v <= set.boundsMax[a]);
      }
  }
  // "{{" and "}" plus seven bytes a point at the least.
  check(points * 7 + 3 <= size || points == 0);
  check(set.anyPoint == (points > 0));
  if (set.stop == LineSetStop::Complete) check(describeStop(set).empty());
  else check(set.stopOffset <= size && !describeStop(set).empty());
  if (set.stop == LineSetStop::NoOpening) check(set.lines.empty() && text.find('{') == std::string_view::npos);
  return 0;
}
