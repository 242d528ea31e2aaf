// libFuzzer target for the VRML subset parser (models/format/VrmlFormat): no
// toolkit, no GL. Built by tests/fuzz/CMakeLists.txt with
// -fsanitize=fuzzer,address,undefined; seeds in tests/fuzz/seeds/vrml/ plus
// the real-world corpus that tools/run-fuzzers.sh copies in at run time.
//
// Beyond "no crash, no leak, no undefined behaviour": a refusal must say why
// (console line, and a window line unless the refusal has none) and carry no
// geometry; an accepted surface must hold what its counts say, at most 50
// groups, the whole-surface group last, and only indices in range. And the
// reader the viewer uses (loadVrml: small buffers, two threads, the index
// list split) must give exactly what parseVrml gives.
#include "VrmlFormat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkAccepted(const VrmlSurface& s) {
  check(s.status == VrmlStatus::ok && s.windowLine.empty());
  check(s.vertexCount >= 0 && s.positions.size() == 3 * static_cast<size_t>(s.vertexCount));
  check(s.groupCount >= 2 && s.groupCount <= VrmlSurface::kMaxGroups);
  const size_t groups = static_cast<size_t>(s.groupCount);
  check(s.triangleCounts.size() == groups && s.colours.size() == 3 * groups && s.triangles.size() == groups);
  int64_t sum = 0;
  for (size_t g = 0; g + 1 < groups; ++g) {
    check(s.triangleCounts[g] >= 0);
    check(s.triangles[g].size() == 3 * static_cast<size_t>(s.triangleCounts[g]));
    sum += s.triangleCounts[g];
  }
  // The whole-surface group: every pair's second face, fixed colour.
  check(s.triangleCounts.back() == sum && s.triangles.back().size() == 3 * static_cast<size_t>(sum));
  check(s.colours[3 * (groups - 1)] == VrmlSurface::kWholeSurfaceColour[0]);
  for (const auto& group : s.triangles)
    for (uint32_t i : group) check(i < static_cast<uint32_t>(s.vertexCount));
  // "# vertices", "# materials", one line per group, "min", "max".
  check(s.consoleLines.size() == groups + 4);
  check(s.consoleLines.back().rfind("max: ", 0) == 0);
}

void checkRefused(const VrmlSurface& s) {
  check(s.status != VrmlStatus::ok);
  check(!s.consoleLines.empty());
  check(s.windowLine.empty() == (s.status == VrmlStatus::notDivisibleBy3));
  check(s.positions.empty() && s.triangles.empty());
  for (const std::string& line : s.consoleLines) check(line.size() < 4096);
}

void checkLoadMatches(const char* data, size_t size, const VrmlSurface& s) {
  VrmlLoadOptions options;
  options.bufferBytes = 1024;
  options.parallelFrom = 0;
  options.splitFrom = 1;
  options.splitMargin = 64;
  options.splitCheckEvery = 1;
  options.waitForSplit = true;
  MemorySource source(data, size);
  const VrmlMesh m = loadVrml(source, options);
  check(!m.unreadable && m.status == s.status && m.result == s.result);
  check(m.consoleLines == s.consoleLines && m.windowLine == s.windowLine);
  if (s.result != 1) return;
  check(m.vertexCount == s.vertexCount && m.records.size() == static_cast<size_t>(s.vertexCount));
  for (size_t v = 0; v < m.records.size(); ++v) check(!std::memcmp(m.records[v].position, &s.positions[3 * v], 12));
  // Colours bit for bit: a file may give "nan", which never equals itself.
  check(m.triangleCounts == s.triangleCounts && m.colours.size() == s.colours.size() &&
        (s.colours.empty() || !std::memcmp(m.colours.data(), s.colours.data(), 4 * s.colours.size())) &&
        m.forward == s.triangles);
  check(m.reverse.size() == m.forward.size());
  for (size_t g = 0; g < m.forward.size(); ++g) {
    const size_t n = m.forward[g].size() / 3;
    check(m.reverse[g].size() == 3 * n);
    for (size_t t = 0; t < n; ++t) check(!std::memcmp(&m.reverse[g][3 * t], &m.forward[g][3 * (n - 1 - t)], 12));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer hands over a buffer of exactly `size` bytes, so any read past
  // the end is an AddressSanitizer report.
  VrmlSurface surface = parseVrml(reinterpret_cast<const char*>(data), size);
  check(surface.result == 1 || surface.result == -1);
  if (surface.result == 1)
    checkAccepted(surface);
  else
    checkRefused(surface);
  checkLoadMatches(reinterpret_cast<const char*>(data), size, surface);
  return 0;
}
