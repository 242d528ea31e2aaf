#pragma once
// The synthetic twelve-surface teaching model of the inner ear and its
// section volume, as the viewer loads them from one directory.
#include "OrnFormat.h"
#include "TeachingSetLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace teaching {

struct TeachingSurface {
  const char* fileName; // as teaching_set::kSurfaces names it
  OrnMesh mesh;
};

// The twelve surfaces in the viewer's load order.
std::vector<TeachingSurface> buildTeachingSurfaces();

// Creates `directory` (and its parents) and writes the twelve ORN files and
// the section volume. False with `error` set on failure.
bool writeTeachingModel(const std::string& directory, std::string& error);

} // namespace teaching
