#include "SurfaceModel.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

SurfaceModel::SurfaceModel(const char* path) {
  std::strncpy(name, path, kNameCapacity - 1);
  for (int a = 0; a < 3; ++a) {
    boundsMin[a] = 1.0e38f;
    boundsMax[a] = -1.0e38f;
  }
}

SurfaceModel::~SurfaceModel() = default;

bool SurfaceModel::nameFits(const char* path) { return std::strlen(path) < kNameCapacity; }

namespace {

// The index list of group g in the chosen order: interleaved layout first,
// then the separate arrays; null if the model has neither for this group.
const std::vector<uint32_t>* groupList(const SurfaceModel& m, int g, bool forward) {
  const auto& interleaved = forward ? m.groupForward : m.groupReverse;
  const auto& separate = forward ? m.forwardIndices : m.reverseIndices;
  if (static_cast<size_t>(g) < interleaved.size()) return &interleaved[g];
  if (static_cast<size_t>(g) < separate.size()) return &separate[g];
  return nullptr;
}

// One glDrawElements of group g. The count is 3 * triangleCount, but never
// more than the list holds, so a model whose counts disagree with its arrays
// cannot make GL read past them.
void drawGroup(const SurfaceModel& m, int g, bool forward) {
  const std::vector<uint32_t>* list = groupList(m, g, forward);
  if (!list) return;
  size_t count = 3 * static_cast<size_t>(m.triangleCount[g] > 0 ? m.triangleCount[g] : 0);
  if (count > list->size()) count = list->size();
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, list->data());
}

} // namespace

void SurfaceModel::draw(bool useForwardOrder) const {
  const bool interleaved = !vertexRecords.empty();
  const int colouredGroups = (groupCount < kMaxGroups ? groupCount : kMaxGroups) - 1;

  // 1. Vertex source: records with stride 36, or the separate positions.
  if (interleaved)
    glVertexPointer(3, GL_FLOAT, sizeof(VertexRecord), vertexRecords.data()->position);
  else if (!positions.empty())
    glVertexPointer(3, GL_FLOAT, 0, positions.data());

  // 2.-4. Back faces: the inside, grey, lit with the inward normals.
  glCullFace(GL_FRONT);
  if (interleaved)
    glNormalPointer(GL_FLOAT, sizeof(VertexRecord), vertexRecords.data()->inwardNormal);
  else if (!inwardNormals.empty())
    glNormalPointer(GL_FLOAT, 0, inwardNormals.data());
  for (int g = 0; g < colouredGroups; ++g) {
    glColor4f(0.5f, 0.5f, 0.5f, opacity);
    drawGroup(*this, g, useForwardOrder);
  }

  // 5.-7. Front faces: the outside, in the group colours, outward normals.
  glCullFace(GL_BACK);
  if (interleaved)
    glNormalPointer(GL_FLOAT, sizeof(VertexRecord), vertexRecords.data()->normal);
  else if (!normals.empty())
    glNormalPointer(GL_FLOAT, 0, normals.data());
  for (int g = 0; g < colouredGroups; ++g) {
    glColor4f(groupColour[g][0], groupColour[g][1], groupColour[g][2], opacity);
    drawGroup(*this, g, useForwardOrder);
  }
}

void SurfaceModel::addFaceNormal(uint32_t i0, uint32_t i1, uint32_t i2) {
  ::addFaceNormal(vertexRecords.data(), vertexRecords.size(), i0, i1, i2);
}

void SurfaceModel::finishNormals() {
  for (VertexRecord& record : vertexRecords) finishNormal(record);
}

size_t SurfaceModel::geometryBytes() const {
  size_t bytes = (positions.size() + normals.size() + inwardNormals.size()) * sizeof(float) +
                 vertexRecords.size() * sizeof(VertexRecord);
  for (const auto* lists : {&forwardIndices, &reverseIndices, &groupForward, &groupReverse})
    for (const auto& list : *lists) bytes += list.size() * sizeof(uint32_t);
  return bytes;
}
