// libFuzzer target: the make-teaching-set manifest parser on arbitrary bytes.
#include "Manifest.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  convert::Manifest manifest;
  int line = 0;
  std::string error;
  const bool ok = convert::parseManifest(reinterpret_cast<const char*>(data), size, manifest, line, error);
  // A refusal names a line inside the text, or none; an acceptance gives
  // every named structure at least one file.
  if (!ok && line < 0) __builtin_trap();
  if (ok)
    for (const auto& s : manifest.structures)
      if (s.given && s.files.empty()) __builtin_trap();
  return 0;
}
