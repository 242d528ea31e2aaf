// SurfaceModel::readVrml: the VRML surface reader. The parsing, the normals
// and the reverse orders are VrmlFormat's (no toolkit, no GL); this layer
// opens the file, prints the console lines, says what the error window shows and takes
// the arrays over into the interleaved layout.
#include "SurfaceModel.h"

#include "ByteSource.h"
#include "FileBytes.h"
#include "VrmlFormat.h"

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <utility>

namespace {

// The error window's "Unable to open file ..." goes in as line 5, format errors as line 1.
constexpr int kOpenErrorLine = 5;
constexpr int kFormatErrorLine = 1;

// Steps 6, 8, 9 and 12 to 14 were done by loadVrml: the model takes its arrays.
void fillModel(SurfaceModel& model, VrmlMesh& mesh) {
  model.vertexCount = mesh.vertexCount;
  model.vertexRecords = std::move(mesh.records);
  for (int a = 0; a < 3; ++a) {
    model.boundsMin[a] = mesh.boundsMin[a];
    model.boundsMax[a] = mesh.boundsMax[a];
  }
  model.groupCount = mesh.groupCount;
  for (int g = 0; g < mesh.groupCount; ++g) {
    model.triangleCount[g] = mesh.triangleCounts[static_cast<size_t>(g)];
    for (int c = 0; c < 3; ++c) model.groupColour[g][c] = mesh.colours[static_cast<size_t>(3 * g + c)];
  }
  model.groupForward = std::move(mesh.forward);
  model.groupReverse = std::move(mesh.reverse);
}

} // namespace

int SurfaceModel::readVrml(std::ostream& console, LoadFault* fault) {
  // Step 1. Only regular files are read: a directory, FIFO or device is
  // refused at once (FileBytes), never waited on. The file is read through
  // small buffers, never held whole.
  uint64_t size = 0;
  std::string reason;
  const int fd = openRegularFd(name, size, reason);
  bool opened = fd >= 0;
  VrmlMesh mesh;
  if (opened) {
    try {
      FileSource source(fd, size);
      mesh = loadVrml(source);
    } catch (const std::bad_alloc&) {
      // More than this machine's memory holds: refused like a bad file.
      mesh = VrmlMesh();
      mesh.consoleLines.push_back(std::string("Not enough memory to read ") + name + "!");
      mesh.windowLine = mesh.consoleLines.back();
    }
    ::close(fd);
    if (mesh.unreadable) opened = false;
  }
  if (!opened) {
    if (fault) *fault = {std::string("Unable to open file ") + name + "!", kOpenErrorLine};
    console << "Unable to open file\n" << name << "!" << std::endl;
    return -1;
  }

  // Steps 2 to 11 and 15 print in the order the parser met them; on success
  // the last two are the "min: " and "max: " lines.
  for (const std::string& line : mesh.consoleLines) console << line << '\n';
  console.flush();
  if (mesh.result != 1) {
    if (fault && !mesh.windowLine.empty()) *fault = {mesh.windowLine, kFormatErrorLine};
    return -1;
  }
  fillModel(*this, mesh);
  return 1;
}
