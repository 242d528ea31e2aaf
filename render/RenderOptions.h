#pragma once
// The command line of orn-render: what to draw, from where, and into which
// file. Parsing only; nothing is read or drawn here.
#include "CommandLine.h"
#include "SceneChoices.h"

#include <string>
#include <utility>
#include <vector>

namespace render {

// Largest picture side: beyond the 4000 pixels a print needs, and small
// enough that the finished picture (3 bytes a pixel) stays in memory.
constexpr int kMaxPictureSide = 8192;
constexpr int kDefaultPictureSide = 700; // the viewer's first window size
constexpr int kMaxTurntablePictures = 3600;

struct RenderOptions : SceneChoices {
  std::vector<std::string> inputs;
  std::string output;
  int width = kDefaultPictureSide;
  int height = kDefaultPictureSide;
  // Degrees about the screen's vertical axis, then its horizontal axis, from
  // the home view; zoom > 1 brings the camera nearer.
  float azimuth = 0, elevation = 0, zoom = 1;
  // Section index along the volume's x, y, z axes (0-based); -1 leaves that
  // plane out. --sections names them as the viewer's Sections panel does.
  bool sectionsGiven = false;
  int sections[3] = {-1, -1, -1};
  bool clip = false;
  int turntable = 0; // 0: one picture; N: N pictures around the vertical axis
  // Largest tile side, 0 for the GL limits alone (tests force small tiles).
  int tileLimit = 0;
};

// Parses argv[1 …]: inputs, -o/--output, long options with "=" or a space.
// Usage means wrong usage: `message` then says what is wrong, in one line.
// Checks everything that needs no file: numbers, ranges, the picture size,
// that an output and at least one input are given, that --clip comes with
// --sections.
cli::ParseResult parseArguments(int argc, const char* const* argv, RenderOptions& options, std::string& message);

std::string helpText();

// Whether a file name ends in ".png", in any case.
bool endsWithPng(const std::string& name);

} // namespace render
