// SurfaceModel::readVrml: the VRML surface reader. The parsing is
// VrmlFormat's (no toolkit, no GL); this layer opens the file, prints the
// console lines, posts the error window and fills the interleaved layout.
#include "SurfaceModel.h"

#include "ErrorPopup.h"
#include "FileBytes.h"
#include "VrmlFormat.h"

#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <utility>

namespace {

// The error window's "Unable to open file ..." goes in as line 5, format errors as line 1.
constexpr int kOpenErrorLine = 5;
constexpr int kFormatErrorLine = 1;

// Steps 6, 8, 9, 12, 13 and 14: the interleaved layout from a parsed surface.
void fillModel(SurfaceModel& model, VrmlSurface& surface) {
  // Step 6: vertex records (normals zero) and the bounds.
  model.vertexCount = surface.vertexCount;
  model.vertexRecords.assign(static_cast<size_t>(surface.vertexCount), VertexRecord{});
  for (size_t v = 0; v < model.vertexRecords.size(); ++v)
    std::memcpy(model.vertexRecords[v].position, &surface.positions[3 * v], sizeof(float) * 3);
  surface.positions = std::vector<float>();
  for (int a = 0; a < 3; ++a) {
    model.boundsMin[a] = surface.boundsMin[a];
    model.boundsMax[a] = surface.boundsMax[a];
  }

  // Steps 8 and 9: the groups, the whole-surface group last.
  model.groupCount = surface.groupCount;
  for (int g = 0; g < surface.groupCount; ++g) {
    model.triangleCount[g] = surface.triangleCounts[static_cast<size_t>(g)];
    for (int c = 0; c < 3; ++c) model.groupColour[g][c] = surface.colours[static_cast<size_t>(3 * g + c)];
  }
  model.groupForward = std::move(surface.triangles);

  // Steps 12 and 13: the first face of each pair drives the normals, in file
  // order; the second faces (whole-surface group) do not count.
  for (int g = 0; g + 1 < model.groupCount; ++g) {
    const std::vector<uint32_t>& triangles = model.groupForward[static_cast<size_t>(g)];
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
      model.addFaceNormal(triangles[i], triangles[i + 1], triangles[i + 2]);
  }
  model.finishNormals();

  // Step 14: every group, the whole-surface group included, in reverse order.
  model.groupReverse.assign(model.groupForward.size(), {});
  for (size_t g = 0; g < model.groupForward.size(); ++g) {
    const std::vector<uint32_t>& forward = model.groupForward[g];
    std::vector<uint32_t>& reverse = model.groupReverse[g];
    reverse.resize(forward.size());
    const size_t triangles = forward.size() / 3;
    for (size_t t = 0; t < triangles; ++t)
      std::memcpy(&reverse[3 * t], &forward[3 * (triangles - 1 - t)], sizeof(uint32_t) * 3);
  }
}

} // namespace

int SurfaceModel::readVrml() {
  // Step 1. Only regular files are read: a directory, FIFO or device is
  // refused at once (FileBytes), never waited on.
  std::string bytes;
  std::string reason;
  bool opened = false;
  VrmlSurface surface;
  try {
    opened = readWholeFile(name, bytes, reason);
    if (opened) surface = parseVrml(bytes);
  } catch (const std::bad_alloc&) {
    // More than this machine's memory holds: refused like a bad file.
    opened = true;
    surface = VrmlSurface();
    surface.consoleLines.push_back(std::string("Not enough memory to read ") + name + "!");
    surface.windowLine = surface.consoleLines.back();
  }
  bytes = std::string();
  if (!opened) {
    std::string text = std::string("Unable to open file ") + name + "!";
    errorPopup->post(text.c_str(), kOpenErrorLine);
    std::cout << "Unable to open file\n" << name << "!" << std::endl;
    return -1;
  }

  // Steps 2 to 11 and 15 print in the order the parser met them; on success
  // the last two are the "min: " and "max: " lines.
  for (const std::string& line : surface.consoleLines) std::cout << line << '\n';
  std::cout.flush();
  if (surface.result != 1) {
    if (!surface.windowLine.empty()) errorPopup->post(surface.windowLine.c_str(), kFormatErrorLine);
    return -1;
  }

  try {
    fillModel(*this, surface);
  } catch (const std::bad_alloc&) {
    vertexRecords = {};
    groupForward = {};
    groupReverse = {};
    vertexCount = 0;
    groupCount = 0;
    std::string text = std::string("Not enough memory to read ") + name + "!";
    std::cout << text << std::endl;
    errorPopup->post(text.c_str(), kFormatErrorLine);
    return -1;
  }
  return 1;
}
