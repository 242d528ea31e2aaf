#pragma once
// Helpers for the VRML tests: temporary files, console capture, and building
// subset files in code.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vrmltest {

using testsupport::TempDir;

// Captures what is written to std::cout while it lives.
class CoutCapture {
public:
  CoutCapture() : previous_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(previous_); }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;

  std::string text() const { return buffer_.str(); }

  // The text split at "\n"; a final line end ends the last line.
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::string text = buffer_.str();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      result.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return result;
  }

private:
  std::ostringstream buffer_;
  std::streambuf* previous_;
};

inline bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// A subset file from its parts: five header lines ending in "point [", the
// coordinate text up to and including the closing "]", the lines between the
// lists, the colour text up to its "]", the index text, and a tail.
struct SubsetFile {
  std::string points = "0 0 0, 1 0 0, 0 1 0 ]";
  std::string colours = "0.5 0.25 1, 0.5 0.25 1 ]";
  std::string indices = "0, 1, 2, -1, 2, 1, 0, -1";
  std::string newline = "\n";

  std::string text() const {
    const std::string& nl = newline;
    return "#VRML V2.0 utf8" + nl + "# test" + nl + "Shape {" + nl + " geometry IndexedFaceSet {" + nl +
           "  coord Coordinate { point [" + nl + points + nl + "  }" + nl + "  colorPerVertex FALSE" + nl +
           "  color Color { color [" + nl + colours + nl + "  }" + nl + "  # a" + nl + "  # b" + nl +
           "  coordIndex [" + nl + indices + nl + "  ]" + nl + " }" + nl + "}" + nl;
  }
};

// Colour list text: one triangle per colour, each colour given twice (the
// second entry of the pair is ignored by the reader).
inline std::string colourPairs(const std::vector<std::string>& colours) {
  std::string text;
  for (size_t i = 0; i < colours.size(); ++i) {
    text += colours[i] + ", " + colours[i];
    text += i + 1 < colours.size() ? ",\n" : " ]";
  }
  if (colours.empty()) text = "]";
  return text;
}

// Index text for `faces`: first face then second face of each triangle.
inline std::string indexPairs(const std::vector<std::vector<int>>& pairs) {
  std::string text;
  for (const auto& p : pairs) {
    text += std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", -1, " +
            std::to_string(p[3]) + ", " + std::to_string(p[4]) + ", " + std::to_string(p[5]) + ", -1,\n";
  }
  return text;
}

} // namespace vrmltest
