#pragma once
// One triangle surface loaded from one file, in one of two layouts:
// separate arrays (ORN reader) or interleaved vertex records (VRML reader).
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <vector>

#include "LoadFault.h"
#include "VertexRecord.h" // interleaved layout: position, outward and inward normal

struct OrnMesh;

class SurfaceModel {
public:
  static constexpr int kMaxGroups = 50;
  static constexpr int kNameCapacity = 500; // 499 characters and the terminator

  // Creates an empty, shown, opaque model named by `path`. The path must fit
  // `name` (see nameFits); callers refuse longer ones before creating a model.
  explicit SurfaceModel(const char* path);
  ~SurfaceModel();
  SurfaceModel(const SurfaceModel&) = delete;
  SurfaceModel& operator=(const SurfaceModel&) = delete;

  static bool nameFits(const char* path);

  // Readers: fill the model from the file named by `name`. They print their
  // console lines to `console`; readVrml also says in `fault` (when given)
  // what the error window shows for a refused file.
  // readOrn fills the separate-array layout; a file it refuses (cannot be
  // opened, not a regular file, short, bad counts or indices) leaves the
  // model as constructed, prints one line naming the fault, returns -1.
  int readOrn(std::ostream& console = std::cout);                              // 0 on success, -1 on failure
  int readVrml(std::ostream& console = std::cout, LoadFault* fault = nullptr); // 1 on success, -1 on failure

  // Takes over a whole surface in the separate-array layout (what the ORN
  // reader parses, or a converted mesh): counts, group colours, box and
  // arrays. The mesh must be sound (as parseOrn leaves it); prints nothing.
  void takeMesh(OrnMesh&& mesh);

  // Draws into the current GL context: first the back faces
  // (glCullFace(GL_FRONT)) grey (0.5, 0.5, 0.5, opacity) with the inward
  // normals, then the front faces (glCullFace(GL_BACK)) in the group colours
  // with the outward normals; one glDrawElements per coloured group and pass.
  // The last group (the whole-surface group) is never drawn. The caller has
  // enabled GL_VERTEX_ARRAY, GL_NORMAL_ARRAY and GL_CULL_FACE; draw leaves
  // the cull face at GL_BACK and the array pointers on this model.
  void draw(bool useForwardOrder) const;

  // Interleaved layout only (VRML reader). addFaceNormal adds the unit normal
  // of triangle (i0, i1, i2), n = (B - A) x (C - B), to the `normal` of its
  // three records. A degenerate triangle (zero-length or non-finite face
  // normal) is skipped, and so is a triangle with an index outside the
  // records: no NaN ever enters a normal.
  void addFaceNormal(uint32_t i0, uint32_t i1, uint32_t i2);
  // Normalises every record's `normal` and sets `inwardNormal` = -`normal`.
  // A normal that is still zero (a vertex of degenerate triangles only, or of
  // none) stays (0, 0, 0), and so does its inward normal: such a vertex is lit
  // by the ambient term alone instead of getting NaN.
  void finishNormals();

  // Bytes the model's geometry holds in memory (vertex arrays, records and
  // index lists), for the benchmarks' memory ratios.
  size_t geometryBytes() const;

  const char* getName() const { return name; }
  bool isShown() const { return shown != 0; }
  void setShown(bool on) { shown = on ? 1 : 0; }
  float getOpacity() const { return opacity; }
  void setOpacity(float value) { opacity = value; }

  // Separate-array layout (ORN); empty otherwise.
  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<float> inwardNormals;
  std::vector<std::vector<uint32_t>> forwardIndices;
  std::vector<std::vector<uint32_t>> reverseIndices;

  char name[kNameCapacity] = {};
  int32_t vertexCount = 0;

  // Interleaved layout (VRML); empty otherwise.
  std::vector<VertexRecord> vertexRecords;

  int32_t triangleCount[kMaxGroups] = {};
  float groupColour[kMaxGroups][3] = {};

  std::vector<std::vector<uint32_t>> groupForward;
  std::vector<std::vector<uint32_t>> groupReverse;

  int32_t groupCount = 0;
  float boundsMin[3];
  float boundsMax[3];
  uint8_t shown = 1;
  float opacity = 1.0f;
};
