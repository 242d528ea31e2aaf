#include "SurfaceView.h"

#include "LineSet.h"
#include "SurfaceModel.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace {
// A path that does not fit a model's name is refused whole: a truncated path
// could name a different file.
bool refuseLongPath(const char *path, std::ostream &console) {
  if (!path) {
    console << "No path given." << std::endl;
    return true;
  }
  if (SurfaceModel::nameFits(path))
    return false;
  console << "Path too long (at most " << SurfaceModel::kNameCapacity - 1
            << " characters): " << std::string(path, 60) << "..." << std::endl;
  return true;
}

float zExtentOf(const float *boxMin, const float *boxMax) {
  const float extent = boxMax[2] - boxMin[2];
  // An inverted box (nothing ever went into it) has no extent to zoom by.
  if (!(extent >= 0.0f) || !std::isfinite(extent))
    return 0.0f;
  return extent;
}
} // namespace

SurfaceView::SurfaceView() : lineSet(std::make_unique<LineSet>()) {}

SurfaceView::~SurfaceView() = default;

int SurfaceView::addOrnModel(const char *path, std::ostream &console) {
  auto model = readOrnModel(path, console);
  if (!model)
    return -1;
  models.push_back(std::move(model));
  return 0;
}

int SurfaceView::addVrmlModel(const char *path, std::ostream &console, LoadFault *fault) {
  auto model = readVrmlModel(path, console, fault);
  if (!model)
    return -1;
  models.push_back(std::move(model));
  return 1;
}

std::unique_ptr<SurfaceModel> SurfaceView::readOrnModel(const char *path, std::ostream &console) {
  if (refuseLongPath(path, console))
    return nullptr;
  auto model = std::make_unique<SurfaceModel>(path);
  if (model->readOrn(console) < 0)
    return nullptr;
  return model;
}

std::unique_ptr<SurfaceModel> SurfaceView::readVrmlModel(const char *path, std::ostream &console,
                                                        LoadFault *fault) {
  if (refuseLongPath(path, console))
    return nullptr;
  auto model = std::make_unique<SurfaceModel>(path);
  if (model->readVrml(console, fault) == -1)
    return nullptr;
  return model;
}

void SurfaceView::removeModel(int index) {
  if (index < 0 || index >= static_cast<int>(models.size()))
    return;
  SurfaceModel *gone = models[index].get();
  // The scratch list is empty between frames, but never leave it pointing
  // at a released model.
  transparentModels.erase(std::remove(transparentModels.begin(), transparentModels.end(), gone),
                          transparentModels.end());
  models.erase(models.begin() + index);
}

void SurfaceView::clearModels() {
  transparentModels.clear();
  transparentModels.shrink_to_fit();
  models.clear();
  models.shrink_to_fit();
}

void SurfaceView::resetSceneBox() {
  for (int a = 0; a < 3; ++a) {
    sceneMin[a] = 1e38f;
    sceneMax[a] = -1e38f;
  }
}

void SurfaceView::fitView() {
  resetSceneBox();
  if (lineSet->shown) {
    for (int a = 0; a < 3; ++a) {
      sceneMin[a] = lineSet->boundsMin[a];
      sceneMax[a] = lineSet->boundsMax[a];
    }
  }
  for (const auto &model : models) {
    if (!model->shown)
      continue;
    for (int a = 0; a < 3; ++a) {
      if (model->boundsMin[a] < sceneMin[a])
        sceneMin[a] = model->boundsMin[a];
      if (model->boundsMax[a] > sceneMax[a])
        sceneMax[a] = model->boundsMax[a];
    }
  }
  if (anySectionShown) {
    for (int a = 0; a < 3; ++a) {
      sceneMin[a] = origin[a];
      sceneMax[a] = dims[a] * spacing[a] + origin[a];
    }
  }
  // Only the visible side of each cut is framed.
  for (int a = 0; a < 3; ++a) {
    const float cut = sectionIndex[a] * spacing[a] + origin[a];
    if (clipSide[a] < 0)
      sceneMin[a] = cut;
    if (clipSide[a] > 0)
      sceneMax[a] = cut;
  }
  float largest = sceneMax[0] - sceneMin[0];
  for (int a = 1; a < 3; ++a) {
    const float extent = sceneMax[a] - sceneMin[a];
    if (extent > largest)
      largest = extent;
  }
  distance = homeDistance = -1.6f * largest;
}

float SurfaceView::zoomExtent() const {
  // An empty surface (a teaching-set structure left out) has an empty box
  // (+1e38 ... -1e38) and no extent: the last model that holds something
  // counts, so that a set whose last surface is empty still zooms.
  for (auto model = models.rbegin(); model != models.rend(); ++model)
    if (!((*model)->boundsMin[2] > (*model)->boundsMax[2]))
      return zExtentOf((*model)->boundsMin, (*model)->boundsMax);
  if (!sectionData.empty()) {
    const float extent = dims[2] * spacing[2];
    return std::isfinite(extent) ? extent : 0.0f;
  }
  return zExtentOf(lineSet->boundsMin, lineSet->boundsMax);
}

void SurfaceView::zoomBy(float steps) {
  const float moved = distance + steps * zoomExtent() * 0.1f;
  if (std::isfinite(moved))
    distance = moved;
}
