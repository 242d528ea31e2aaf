#pragma once
// The surfaces of a scene as binary glTF: one node and mesh per surface under
// a root that turns millimetres into metres, one primitive and material per
// colour group; plain, or quantized and meshopt-compressed for the page.
#include <string>
#include <vector>

class SurfaceModel;

namespace share {

struct SharedSurface {
  std::string label; // what the panel calls it
  std::string node;  // the glTF node and mesh name (unique)
  bool shown = true;
  float opacity = 1;
  const SurfaceModel* model = nullptr;
};

struct SharedScene {
  std::string title;
  std::vector<SharedSurface> surfaces;
};

// The .glb bytes of `scene` into `glb`; false with `error` set (a surface
// whose triangles name vertices it lacks, a scene over glTF's 32-bit sizes).
bool writeGlb(const SharedScene& scene, bool compress, std::string& glb, std::string& error);

// Names made unique in order: a repeated name gets " (2)", " (3)", ...
std::vector<std::string> uniqueNames(const std::vector<std::string>& names);

// Text made valid UTF-8 (JSON holds nothing else): bad bytes become U+FFFD.
std::string validUtf8(const std::string& text);

} // namespace share
