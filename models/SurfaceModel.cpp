#include "SurfaceModel.h"

#include "ErrorPopup.h"

#include <cstring>

SurfaceModel::SurfaceModel(const char* path) : errorPopup(std::make_unique<ErrorPopup>()) {
  std::strncpy(name, path, kNameCapacity - 1);
  for (int a = 0; a < 3; ++a) {
    boundsMin[a] = 1.0e38f;
    boundsMax[a] = -1.0e38f;
  }
}

SurfaceModel::~SurfaceModel() { ErrorPopup::releaseWhenHidden(std::move(errorPopup)); }

bool SurfaceModel::nameFits(const char* path) { return std::strlen(path) < kNameCapacity; }

void SurfaceModel::draw(bool) const {}
void SurfaceModel::addFaceNormal(uint32_t, uint32_t, uint32_t) {}
void SurfaceModel::finishNormals() {}
