#pragma once
// One triangle surface loaded from one file, in one of two layouts:
// separate arrays (ORN reader) or interleaved vertex records (VRML reader).
#include <cstdint>
#include <memory>
#include <vector>

class ErrorPopup;

// Interleaved layout: position, outward normal, inward normal (36 bytes), so
// both drawing passes use one array with stride 36.
struct VertexRecord {
  float position[3];
  float normal[3] = {0, 0, 0};
  float inwardNormal[3];
};
static_assert(sizeof(VertexRecord) == 36, "VertexRecord must stay packed");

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
  // console lines; readVrml also posts to `errorPopup`.
  int readOrn();  // 0 on success, -1 on failure
  int readVrml(); // 1 on success, -1 on failure

  // Inside grey, outside in group colours; the last group is never drawn.
  void draw(bool useForwardOrder) const;

  void addFaceNormal(uint32_t i0, uint32_t i1, uint32_t i2);
  void finishNormals();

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
  std::unique_ptr<ErrorPopup> errorPopup;
};
