/*
 * Loads surfaces and the section volume into a SurfaceView. readSurface only reads one file and
 * leaves the view's list alone. loadTeachingSet and loadNetwork append models one at a time
 * through the view's add functions, calling the caller's admit and added hooks around each. Both
 * stop at the first failure and keep the models loaded before it. loadTeachingVolume sets the
 * view's grid before reading, because readSections sizes the volume from those fields.
 */
#include "SceneLoading.h"

#include "NetworkFormat.h"
#include "SurfaceModel.h"
#include "SurfaceView.h"

#include <istream>
#include <ostream>
#include <vector>

namespace scene_loading {

std::unique_ptr<SurfaceModel> readSurface(SurfaceView& view, const std::string& path, SurfaceKind kind,
                                          std::ostream& console, LoadFault& fault) {
  // Only the VRML reader is handed `fault`, so an ORN refusal leaves it as the caller passed it.
  return kind == SurfaceKind::Vrml ? view.readVrmlModel(path.c_str(), console, &fault)
                                   : view.readOrnModel(path.c_str(), console);
}

std::string loadTeachingSet(SurfaceView& view, const std::string& directory, std::ostream& console,
                            const SurfaceSteps& steps) {
  for (std::size_t index = 0; index < teaching_set::kSurfaceCount; ++index) {
    const teaching_set::Surface& entry = teaching_set::kSurfaces[index];
    const std::string path = directory + "/" + entry.fileName;
    if (steps.admit && !steps.admit(path)) return path;
    // A result of -1 means the reader refused the file. Returning its path lets the caller name
    // it, while earlier models stay loaded.
    if (view.addOrnModel(path.c_str(), console) == -1) return path;
    if (steps.added) steps.added(static_cast<int>(index));
    view.models.back()->setOpacity(entry.opacity);
  }
  return {};
}

NetworkFault loadNetwork(SurfaceView& view, std::istream& in, std::ostream& console, const SurfaceSteps& steps) {
  using Kind = NetworkFault::Kind;
  NetworkFault fault;
  network::NetworkReader reader(in);
  while (!reader.atEnd()) {
    // The entry is counted before it is read, so a fault on the first entry reports 1.
    ++fault.entry;
    std::string path;
    if (!reader.readPath(path, fault.error)) {
      fault.kind = Kind::BadPath;
      return fault;
    }
    // A path that does not fit a model's name is refused whole, never truncated.
    if (!SurfaceModel::nameFits(path.c_str())) {
      fault.kind = Kind::PathTooLong;
      return fault;
    }
    if (steps.admit && !steps.admit(path)) {
      fault.kind = Kind::SurfaceNotAdmitted;
      fault.surface = path;
      return fault;
    }
    if (view.addVrmlModel(path.c_str(), console, &fault.window) == -1) {
      fault.kind = Kind::SurfaceRefused;
      fault.surface = path;
      return fault;
    }
    float opacity = 1.0f;
    if (!reader.readOpacity(opacity, fault.error)) {
      // The surface came without a usable opacity: it is not kept.
      view.removeModel(static_cast<int>(view.models.size()) - 1);
      fault.kind = Kind::BadOpacity;
      return fault;
    }
    view.models.back()->setOpacity(opacity);
    if (steps.added) steps.added(fault.entry);
  }
  // A clean finish resets entry to 0, so Kind::None and entry 0 together mean every entry loaded.
  fault.entry = 0;
  return fault;
}

std::string teachingVolumePath(const std::string& directory) {
  return directory + "/" + teaching_set::kSectionFileName;
}

int loadTeachingVolume(SurfaceView& view, const std::string& directory, std::ostream& console, LoadFault& fault) {
  // Data type 0 is one byte per voxel. readSections checks this type and dims before any read.
  view.dataType = 0;
  for (int a = 0; a < 3; ++a) {
    view.origin[a] = teaching_set::kSectionOrigin[a];
    view.spacing[a] = teaching_set::kSectionSpacing[a];
    view.dims[a] = teaching_set::kSectionDims[a];
  }

  if (view.readSections(teachingVolumePath(directory).c_str(), console, &fault) == -1) return -1;

  for (int a : {2, 0, 1}) {
    // Swapping with an empty vector frees the old table's storage. assign then gives one zero name
    // per section, the size that volumeLoaded compares with dims.
    std::vector<unsigned>().swap(view.sectionTextures[a]);
    view.sectionTextures[a].assign(static_cast<size_t>(view.dims[a]), 0u);
  }
  return 0;
}

} // namespace scene_loading
