#include "SceneLoading.h"

#include "NetworkFormat.h"
#include "SectionTextures.h"
#include "SurfaceModel.h"
#include "SurfaceView.h"

#include <istream>
#include <ostream>

namespace scene_loading {

std::unique_ptr<SurfaceModel> readSurface(SurfaceView& view, const std::string& path, SurfaceKind kind,
                                          std::ostream& console, LoadFault& fault) {
  return kind == SurfaceKind::Vrml ? view.readVrmlModel(path.c_str(), console, &fault)
                                   : view.readOrnModel(path.c_str(), console);
}

std::string loadTeachingSet(SurfaceView& view, const std::string& directory, std::ostream& console,
                            const SurfaceSteps& steps) {
  for (std::size_t index = 0; index < teaching_set::kSurfaceCount; ++index) {
    const teaching_set::Surface& entry = teaching_set::kSurfaces[index];
    const std::string path = directory + "/" + entry.fileName;
    if (steps.admit && !steps.admit(path)) return path;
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
  fault.entry = 0;
  return fault;
}

std::string teachingVolumePath(const std::string& directory) {
  return directory + "/" + teaching_set::kSectionFileName;
}

int loadTeachingVolume(SurfaceView& view, const std::string& directory, std::ostream& console, LoadFault& fault) {
  return readTeachingSections(view, teachingVolumePath(directory), console, &fault);
}

} // namespace scene_loading
