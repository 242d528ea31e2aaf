#pragma once
// Collects one surface of the teaching model: positions and triangles sorted
// into colour groups, and turns it into an ORN mesh (vertex normals, bounds,
// the whole-surface group and the reverse triangle order).
#include "OrnFormat.h"
#include "Vec3.h"

#include <cstdint>
#include <vector>

namespace teaching {

struct Colour {
  float red, green, blue;
};

class MeshBuilder {
public:
  // One colour per drawn group; the whole-surface group is added by finish().
  explicit MeshBuilder(std::vector<Colour> groupColours);

  uint32_t addVertex(Vec3 position);
  // Counter-clockwise seen from outside.
  void addTriangle(int group, uint32_t a, uint32_t b, uint32_t c);

  int groupCount() const { return static_cast<int>(colours_.size()); }
  size_t vertexCount() const { return positions_.size(); }
  size_t triangleCount() const;

  // Vertex normals are the area-weighted mean of the faces around a vertex;
  // creases stay sharp where the shape builders give each side its own
  // vertices. The inward normal is the negated outward one.
  OrnMesh finish() const;

private:
  std::vector<Colour> colours_;
  std::vector<Vec3> positions_;
  std::vector<std::vector<uint32_t>> triangles_; // per group, 3 indices each
};

} // namespace teaching
