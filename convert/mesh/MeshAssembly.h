#pragma once
// Gathers the triangles of one or more input meshes and makes one ORN
// surface of them: corners welded by position, then split again where faces
// meet at a sharp edge (the crease angle), one colour group per input
// colour, the whole-surface group last, area-weighted outward normals; a
// closed input wound inside out is turned the right way out. No importer
// library, no toolkit, no GL: the importers feed it triangles already in
// their scene's frame.
#include "OrnFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace convert {

struct Colour {
  float red = 0.8f, green = 0.8f, blue = 0.8f;
  bool operator==(const Colour& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

// Colour of a mesh whose file gives none.
constexpr Colour kDefaultColour{0.8f, 0.8f, 0.8f};

// The coloured groups an ORN surface holds besides its whole-surface group.
constexpr int kMaxColourGroups = OrnMesh::kMaxGroups - 1;

// Placement applied to every position as it is added: p' = scale * p + translate.
// A negative scale mirrors the surface; the winding is turned round with it.
struct Placement {
  double scale = 1.0;
  double translate[3] = {0, 0, 0};
};

// How the finished surface is shaded and oriented.
struct SurfaceOptions {
  // Faces around a vertex share its normal only where they meet at less
  // than this angle (degrees, 0 .. 180) across an edge through the vertex;
  // elsewhere the vertex is split, so hard edges stay hard. 180 joins every
  // pair but faces lying back to back (folded flat onto each other), whose
  // normals would cancel.
  double creaseDegrees = 60;
  // Keep a closed input that is wound inside out as it is.
  bool keepWinding = false;
};

// An input that finish() turned the right way out.
struct TurnedInput {
  int input;
  double signedVolume; // before turning (negative), in cubic units
};

class MeshAssembly {
public:
  explicit MeshAssembly(Placement placement = {}, SurfaceOptions surface = {});

  // Selects the group for triangles of input `input` with colour `colour`,
  // making it if it is new (groups keep the order in which they first
  // appear). False with `error` set when a 50th coloured group would be
  // needed: the ORN format holds 49 and the whole-surface group.
  bool selectGroup(int input, Colour colour, std::string& error);

  // Adds one triangle to the selected group, corners counter-clockwise seen
  // from outside, in the scene's frame (the placement is applied here).
  // Corners at exactly the same position (after placement) share one vertex.
  // False with `error` set if a coordinate is not finite (before or after
  // the placement) or the vertex or triangle count would pass 2^31 - 1.
  bool addTriangle(const float a[3], const float b[3], const float c[3], std::string& error);

  // Distinct positions so far (finish() may split some into several vertices).
  size_t vertexCount() const { return positions_.size() / 3; }
  size_t triangleCount() const { return triangleTotal_; }
  int groupCount() const { return static_cast<int>(groups_.size()); }

  // The ORN surface: coloured groups in order, then the whole-surface group
  // (every triangle, groups in order; colour of the first group), each
  // group's reverse list its triangles last first.
  //
  // Orientation: an input whose triangles are closed (every edge shared by
  // exactly two of them, in opposite directions) and enclose a negative
  // signed volume has every triangle's winding turned round, unless
  // keepWinding; `turned` (if given) lists those inputs.
  //
  // Vertices: the corners at one position are joined into one vertex where
  // their faces meet across an edge through it at less than the crease
  // angle (joined in chains); zero-area faces join the first face at the
  // position. Vertices come in the order of their positions' first
  // appearance, the several vertices of one position together. Vertex
  // normals are the sum of their faces' normals weighted by face area,
  // normalised (zero for a vertex of zero-area faces only); the inward
  // normal is the negated outward one. The box spans the vertices; with no
  // vertices it is the empty box (+1e38 ... -1e38), which the viewer's scene
  // box ignores. Leaves the assembly empty.
  OrnMesh finish(std::vector<TurnedInput>* turned = nullptr);

private:
  struct Group {
    int input;
    Colour colour;
    std::vector<uint32_t> indices;
  };
  uint32_t vertexOf(const float p[3]);
  void grow();
  void orient(std::vector<TurnedInput>* turned);

  Placement placement_;
  SurfaceOptions surface_;
  bool identity_;
  bool mirrored_; // a negative scale turns the winding round
  std::vector<Group> groups_;
  int selected_ = -1;
  std::vector<float> positions_;    // 3 per vertex
  std::vector<uint32_t> table_;     // open addressing: vertex index + 1, 0 = free
  size_t triangleTotal_ = 0;
};

// An empty surface: no vertices, only an empty whole-surface group, the empty
// box. It loads and draws nothing.
OrnMesh emptySurface();

} // namespace convert
