#pragma once
// Whole-picture comparison: a pixel differs when any of its channels is more
// than kChannelTolerance away from the reference, and a picture matches when
// at most kMaxDifferingShare of its pixels differ. llvmpipe draws the same
// picture every time for one Mesa version, so the tolerance only absorbs a
// few edge pixels; a change of lighting, colour, blending, planes or the
// scale bar label moves far more.
#include "PngFile.h"

#include <cstdlib>
#include <string>

namespace rendertest {

constexpr int kChannelTolerance = 8;
constexpr double kMaxDifferingShare = 0.0002; // 0.02 %: 13 pixels of 256 x 256

struct Comparison {
  bool sameSize = false;
  long differing = 0;
  int largest = 0; // the largest channel difference seen
  render::Image diff; // differing pixels red, the rest the reference dimmed
};

inline Comparison compareImages(const render::Image& actual, const render::Image& reference) {
  Comparison result;
  result.sameSize = actual.width == reference.width && actual.height == reference.height &&
                    actual.rgb.size() == reference.rgb.size();
  if (!result.sameSize) return result;
  result.diff = reference;
  for (size_t p = 0; p + 2 < actual.rgb.size(); p += 3) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) {
      const int d = std::abs(static_cast<int>(actual.rgb[p + c]) - static_cast<int>(reference.rgb[p + c]));
      if (d > worst) worst = d;
    }
    if (worst > result.largest) result.largest = worst;
    if (worst > kChannelTolerance) {
      ++result.differing;
      result.diff.rgb[p] = 255;
      result.diff.rgb[p + 1] = 0;
      result.diff.rgb[p + 2] = 0;
    } else {
      for (size_t c = 0; c < 3; ++c) result.diff.rgb[p + c] = static_cast<uint8_t>(result.diff.rgb[p + c] / 3);
    }
  }
  return result;
}

inline bool matches(const Comparison& comparison, const render::Image& image) {
  const double pixels = static_cast<double>(image.width) * image.height;
  return comparison.sameSize && comparison.differing <= kMaxDifferingShare * pixels;
}

} // namespace rendertest
