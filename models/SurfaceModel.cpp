#include "SurfaceModel.h"

#include "ErrorPopup.h"

#include <FL/gl.h>

#include <cmath>
#include <cstring>

SurfaceModel::SurfaceModel(const char* path) : errorPopup(std::make_unique<ErrorPopup>()) {
  std::strncpy(name, path, kNameCapacity - 1);
  for (int a = 0; a < 3; ++a) {
    boundsMin[a] = 1.0e38f;
    boundsMax[a] = -1.0e38f;
  }
}

// A popup that shows a refused model's error stays until its OK is pressed.
SurfaceModel::~SurfaceModel() { ErrorPopup::releaseWhenHidden(std::move(errorPopup)); }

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
  const size_t n = vertexRecords.size();
  if (i0 >= n || i1 >= n || i2 >= n) return;
  const float* A = vertexRecords[i0].position;
  const float* B = vertexRecords[i1].position;
  const float* C = vertexRecords[i2].position;
  float nx = (B[1] - A[1]) * (C[2] - B[2]) - (B[2] - A[2]) * (C[1] - B[1]);
  float ny = (B[2] - A[2]) * (C[0] - B[0]) - (B[0] - A[0]) * (C[2] - B[2]);
  float nz = (B[0] - A[0]) * (C[1] - B[1]) - (B[1] - A[1]) * (C[0] - B[0]);
  float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Degenerate (zero area), or so large or broken that the length is not a
  // finite positive number: skipped, so no NaN reaches the normals.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  nx /= length;
  ny /= length;
  nz /= length;
  for (uint32_t i : {i0, i1, i2}) {
    float* normal = vertexRecords[i].normal;
    normal[0] += nx;
    normal[1] += ny;
    normal[2] += nz;
  }
}

void SurfaceModel::finishNormals() {
  for (VertexRecord& record : vertexRecords) {
    float* normal = record.normal;
    float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (length > 0.0f && std::isfinite(length)) {
      const float s = 1.0f / length;
      if (std::isfinite(s)) {
        for (int a = 0; a < 3; ++a) normal[a] *= s;
      } else { // a subnormal length: 1 / length overflows, dividing does not
        for (int a = 0; a < 3; ++a) normal[a] /= length;
      }
    } else {
      // Zero (only degenerate triangles, or none): stays zero, never NaN.
      for (int a = 0; a < 3; ++a) normal[a] = 0.0f;
    }
    for (int a = 0; a < 3; ++a) record.inwardNormal[a] = normal[a] == 0.0f ? 0.0f : -normal[a];
  }
}

size_t SurfaceModel::geometryBytes() const {
  size_t bytes = (positions.size() + normals.size() + inwardNormals.size()) * sizeof(float) +
                 vertexRecords.size() * sizeof(VertexRecord);
  for (const auto* lists : {&forwardIndices, &reverseIndices, &groupForward, &groupReverse})
    for (const auto& list : *lists) bytes += list.size() * sizeof(uint32_t);
  return bytes;
}
