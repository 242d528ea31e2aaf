#include "LineSet.h"

#include "FileBytes.h"
#include "LineSetFormat.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Every point takes at least seven bytes of text and twelve of memory, so
// this keeps a line set well inside what the program can hold.
constexpr uint64_t kMaxFileBytes = 256ull << 20;

enum class Loaded { Ok, CannotOpen, TooLarge };

// The whole file, read only if it is a regular file of bounded size: a
// directory, FIFO or device is refused at once, never waited on.
Loaded loadBytes(const char* path, std::string& bytes, uint64_t& size) {
  std::string error;
  size = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openRegularFile(path, size, error), std::fclose);
  if (!file) return Loaded::CannotOpen;
  if (size > kMaxFileBytes) return Loaded::TooLarge;
  bytes.resize(static_cast<std::size_t>(size));
  // A file that shrank since its size was taken is read as far as it goes.
  bytes.resize(size ? std::fread(bytes.data(), 1, bytes.size(), file.get()) : 0);
  return Loaded::Ok;
}

} // namespace

int LineSet::read() {
  std::string bytes;
  uint64_t size = 0;
  switch (loadBytes(path, bytes, size)) {
  case Loaded::Ok:
    break;
  case Loaded::CannotOpen:
    std::cout << "Cannot open file: " << path << std::endl;
    return -1;
  case Loaded::TooLarge:
    std::cout << "Line set: " << path << ": the file is too large (" << size << " bytes; at most "
              << kMaxFileBytes << ")." << std::endl;
    return -1;
  }

  LineSetData data = parseLineSet(bytes);
  if (data.stop == LineSetStop::NoOpening) {
    std::cout << "Wrong format: " << path << std::endl;
    return -1;
  }
  for (auto& line : data.lines) {
    pointCounts.push_back(static_cast<int>(line.size() / 3));
    lines.push_back(std::move(line));
  }
  if (data.anyPoint) {
    for (int a = 0; a < 3; ++a) {
      boundsMin[a] = data.boundsMin[a];
      boundsMax[a] = data.boundsMax[a];
    }
  }
  // A file cut short keeps the lines completed before the cut; the user is
  // told where reading stopped.
  if (data.stop != LineSetStop::Complete)
    std::cout << "Line set: " << path << ": " << describeStop(data) << "; " << data.lines.size()
              << (data.lines.size() == 1 ? " line" : " lines") << " read." << std::endl;
  std::cout << "Line set: Number of lines: " << lines.size() << '\n'
            << "min: " << boundsMin[0] << ' ' << boundsMin[1] << ' ' << boundsMin[2] << '\n'
            << "max: " << boundsMax[0] << ' ' << boundsMax[1] << ' ' << boundsMax[2] << std::endl;
  return 0;
}

void LineSet::draw() const {
  glDisable(GL_LIGHTING);
  glLineWidth(1.0f);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    glBegin(GL_LINE_STRIP);
    glColor3f(1, 1, 1);
    for (int p = 0; p < pointCounts[i]; ++p) glVertex3fv(&lines[i][3 * p]);
    glEnd();
  }
  glEnable(GL_LIGHTING);
}

void LineSet::translateToCentre() const {
  glTranslated(-(double(boundsMin[0]) + boundsMax[0]) / 2, -(double(boundsMin[1]) + boundsMax[1]) / 2,
               -(double(boundsMin[2]) + boundsMax[2]) / 2);
}

void LineSet::clear() {
  lines.clear();
  pointCounts.clear();
}
