#pragma once
// The loads of the scene, shared by the viewer's commands and orn-render:
// a single surface, the teaching set, a network file and the teaching
// volume. They print the readers' console lines to the stream given and
// return each fault as a value; the caller shows it (the viewer: console
// line and "Error!" window; orn-render: one line on stderr).
#include "LoadFault.h"
#include "TeachingSetLayout.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class SurfaceModel;
class SurfaceView;

namespace scene_loading {

enum class SurfaceKind { Orn, Vrml };

// Reads one surface file with the reader of its kind, without touching the
// view's list; null when refused (the reader's lines are on `console`, its
// window line in `fault`).
std::unique_ptr<SurfaceModel> readSurface(SurfaceView& view, const std::string& path, SurfaceKind kind,
                                          std::ostream& console, LoadFault& fault);

// What a caller does around each surface of a set or network file. `admit`
// may refuse a path before any reader runs (orn-render names the system's
// reason); `added` runs once the surface is the list's last model (the
// viewer draws its progress there): in a teaching set with its index in
// teaching_set::kSurfaces, before the table's opacity is set; in a network
// file with its entry number (1-based), after the entry's opacity is set.
struct SurfaceSteps {
  std::function<bool(const std::string& path)> admit;
  std::function<void(int entry)> added;
};

// The twelve surfaces of the teaching set in `directory`, in table order,
// each with the table's opacity; stops at the first one refused and returns
// its path (empty when all loaded). Models loaded before it stay.
std::string loadTeachingSet(SurfaceView& view, const std::string& directory, std::ostream& console,
                            const SurfaceSteps& steps = {});

// Why a network file's load stopped, entry by entry (1-based).
struct NetworkFault {
  enum class Kind { None, BadPath, PathTooLong, SurfaceRefused, SurfaceNotAdmitted, BadOpacity };
  Kind kind = Kind::None;
  int entry = 0;
  std::string error;   // BadPath, BadOpacity: what the reader says
  std::string surface; // SurfaceRefused, SurfaceNotAdmitted: the entry's path
  LoadFault window;    // SurfaceRefused: the VRML reader's window line

  bool stopped() const { return kind != Kind::None; }
};

// Every entry of the network file read from `in` through the VRML reader,
// with its opacity; the first bad entry ends the load and the models loaded
// before it stay (a surface whose opacity is bad is taken out again).
NetworkFault loadNetwork(SurfaceView& view, std::istream& in, std::ostream& console,
                         const SurfaceSteps& steps = {});

// The teaching set's section volume: RW-sections.raw in `directory` read
// through SurfaceView::readSections with the fixed grid (TeachingSetLayout.h),
// then the empty texture tables (one name per section, 0 = not built yet).
// 0, or -1 when refused: no volume is held then, its console lines are on
// `console` and its window line in `fault`.
std::string teachingVolumePath(const std::string& directory);
int loadTeachingVolume(SurfaceView& view, const std::string& directory, std::ostream& console, LoadFault& fault);

} // namespace scene_loading
