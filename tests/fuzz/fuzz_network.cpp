// libFuzzer target for the network-file parser (models/format/NetworkFormat):
// no toolkit, no GL. Built by tests/fuzz/CMakeLists.txt with -fsanitize=fuzzer,
// address,undefined; seeds in tests/fuzz/seeds/network/.
//
// The bytes are read entry by entry as the loader reads them. Whatever they
// are, the reader ends, every path it gives fits the path field and holds no
// line end, every opacity lies within 0 … 1, and the entries read, written
// out again, read back to the same text.
#include "NetworkFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::vector<network::Entry> readEntries(const std::string& text) {
  std::istringstream in(text);
  network::NetworkReader reader(in);
  std::vector<network::Entry> entries;
  while (!reader.atEnd()) {
    network::Entry entry;
    std::string error;
    if (!reader.readPath(entry.path, error)) {
      check(!error.empty());
      break;
    }
    if (!reader.readOpacity(entry.opacity, error)) {
      check(!error.empty());
      break;
    }
    entries.push_back(entry);
  }
  return entries;
}

bool hasNonBlank(const std::string& path) { return path.find_first_not_of(" \t\v\f") != std::string::npos; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // One line on its own, as the opacity parser sees it.
  float single = -1.0f;
  if (network::parseOpacity(text, single)) check(single >= 0.0f && single <= 1.0f);

  const std::vector<network::Entry> entries = readEntries(text);
  // Every entry takes its opacity line: at least one digit and a line end.
  check(entries.size() <= size / 2 + 1);
  bool roundTrips = true;
  for (const network::Entry& entry : entries) {
    check(entry.path.size() <= network::kMaxPathLength);
    check(entry.path.find('\n') == std::string::npos);
    check(std::isfinite(entry.opacity) && entry.opacity >= 0.0f && entry.opacity <= 1.0f);
    // A blank path line is taken for the white space between entries, so
    // only lists of real paths can come back as they were written.
    if (!hasNonBlank(entry.path)) roundTrips = false;
  }

  std::string written, error;
  if (!network::formatNetwork(entries, written, error)) {
    // Only a CR inside a path stops the writer.
    bool carriageReturn = false;
    for (const network::Entry& entry : entries) carriageReturn |= entry.path.find('\r') != std::string::npos;
    check(carriageReturn && !error.empty());
    return 0;
  }
  if (!roundTrips) return 0;
  const std::vector<network::Entry> back = readEntries(written);
  check(back.size() == entries.size());
  std::string again;
  check(network::formatNetwork(back, again, error));
  check(again == written);
  return 0;
}
