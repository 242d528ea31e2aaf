#pragma once
// Pictures as PNG files through libpng. A picture is written to a new file
// beside its target and renamed over it only when complete, so a failure
// never leaves part of a picture under the target's name.
#include "AtomicFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render {

// 8-bit RGB, rows top first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Reads a PNG of any colour type as 8-bit RGB (alpha is dropped).
bool readPngFile(const std::string& path, Image& image, std::string& error);

// Pictures written beside their targets and renamed over them together at
// commit(): a failure before then leaves no target touched, and whatever was
// not committed is removed when the batch goes.
class PictureBatch {
public:
  PictureBatch() = default;
  PictureBatch(const PictureBatch&) = delete;
  PictureBatch& operator=(const PictureBatch&) = delete;

  bool add(const std::string& target, const Image& image, std::string& error);
  // Renames every picture over its target. On a failure `failedTarget` and
  // `error` say where and why; the pictures not yet renamed are removed.
  bool commit(std::string& failedTarget, std::string& error);

private:
  std::vector<std::unique_ptr<AtomicFile>> pending_;
};

// One picture, as a batch of one.
bool writePngFile(const std::string& target, const Image& image, std::string& error);

} // namespace render
