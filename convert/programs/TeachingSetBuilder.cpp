/*
 * Implements make-teaching-set: reads a manifest, resamples its optional volume into the fixed
 * section grid, turns each structure's meshes into one ORN surface placed in that grid's frame,
 * and puts the finished directory in place of the target. buildTeachingSet keeps a fixed order: it
 * checks the target, reads the volume (which fixes the corner every mesh is moved by), then writes
 * everything into a temporary directory beside the target. Only then does it move that directory
 * into place, so each failure before that step leaves the target untouched while a scope guard
 * removes the temporary directory. A structure missing from the manifest gets an empty surface, so
 * every fixed file name is written. runMakeTeachingSet parses the arguments and the manifest and
 * turns a BuildFault into one line naming the manifest line and the file.
 */
#include "TeachingSetBuilder.h"

#include "AtomicFile.h"
#include "CommandLine.h"
#include "FileBytes.h"
#include "MeshImport.h"
#include "OrnConvert.h"
#include "OrnFormat.h"
#include "TeachingGrid.h"
#include "TeachingSetLayout.h"
#include "VolumeFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace convert {

using namespace cli;

namespace {

constexpr const char* kProgram = "make-teaching-set";

std::string resolve(const std::string& base, const std::string& path) {
  // Absolute paths, empty paths and paths with no base stay as given; the others are joined onto
  // the manifest's directory. For example, base "specimen7" and "st.stl" give "specimen7/st.stl".
  if (path.empty() || path[0] == '/' || base.empty()) return path;
  return (fs::path(base) / path).string();
}

// The names a teaching directory may hold: what a rebuild may replace.
bool isTeachingSetFile(const std::string& name) {
  // The section volume's name and each surface's fixed name are the only names allowed;
  // checkTarget refuses a target that holds any other entry.
  if (name == teaching_set::kSectionFileName) return true;
  for (const teaching_set::Surface& s : teaching_set::kSurfaces)
    if (name == s.fileName) return true;
  return false;
}

// Removes a directory tree that this program made; errors are ignored (the
// caller has already failed or succeeded).
void removeTree(const std::string& path) {
  std::error_code ignored;
  // The error_code form reports a failure through `ignored` instead of throwing, so cleanup during
  // unwinding cannot raise a second exception.
  fs::remove_all(path, ignored);
}

// Puts the finished set in place of `target`. A target that does not exist
// is simply renamed onto; an existing one is exchanged with the new set in
// one step and then removed.
bool moveIntoPlace(const std::string& built, const std::string& target, bool targetExists, std::string& error) {
  if (!targetExists) {
    // The target did not exist when it was checked, so a plain rename puts the new set in place.
    if (::rename(built.c_str(), target.c_str()) == 0) return true;
    error = "cannot rename the new set to " + target + ": " + std::strerror(errno);
    return false;
  }
#ifdef RENAME_EXCHANGE
  // The exchange swaps both names in one step, so the target path always names a complete set, old
  // or new. Afterwards `built` names the old set, which is then removed.
  if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    removeTree(built); // now the old set
    return true;
  }
  // EINVAL or ENOSYS means the file system or kernel offers no exchange, and the three renames
  // below are used instead. Any other error is reported as it is.
  if (errno != EINVAL && errno != ENOSYS) {
    error = "cannot put the new set in place of " + target + ": " + std::strerror(errno);
    return false;
  }
#endif
  // Without an exchange: the old set aside, the new one in, the old one gone;
  // if the second step fails the old set goes back.
  const std::string aside = built + ".old";
  // In this fallback the target path briefly names nothing, between the first and second rename.
  if (::rename(target.c_str(), aside.c_str()) != 0) {
    error = "cannot move the old set aside: " + std::string(std::strerror(errno));
    return false;
  }
  // If the new set cannot take the target's name, the old set is renamed back; the result of that
  // rename is not checked.
  if (::rename(built.c_str(), target.c_str()) != 0) {
    error = "cannot rename the new set to " + target + ": " + std::strerror(errno);
    ::rename(aside.c_str(), target.c_str());
    return false;
  }
  // The old set is deleted only once the new one is in place.
  removeTree(aside);
  return true;
}

// Checks the target before any work: its parent must exist, and an
// existing target must be a writable directory holding nothing but
// teaching-set files (a rebuild replaces them; anything else in it would be
// lost). `mode` receives an existing target's permissions, which the new
// set keeps.
bool checkTarget(const std::string& target, bool& exists, mode_t& mode, std::string& error) {
  std::error_code code;
  const fs::path path(target);
  // symlink_status does not follow links, so a symbolic link at the target counts as existing but
  // not a directory and is refused.
  const fs::file_status status = fs::symlink_status(path, code);
  exists = fs::exists(status);
  if (exists) {
    if (!fs::is_directory(status)) {
      error = "exists and is not a directory";
      return false;
    }
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
      error = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    // Read-only says "leave it alone", even to root, who may write anyway.
    if ((info.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0) {
      error = "is read-only: make it writable (chmod u+w) or give another directory";
      return false;
    }
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits,
    // ready for chmod on the new set.
    mode = info.st_mode & 07777;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, code)) {
      const std::string name = entry.path().filename().string();
      // An entry with an allowed name is still refused when it is not a regular file, such as a
      // subdirectory named like a surface file.
      if (!isTeachingSetFile(name) || !entry.is_regular_file(code)) {
        error = "holds " + name + ", which is not part of a teaching set: give a new or empty directory";
        return false;
      }
    }
    // When iteration fails, the loop yields no entries and the error shows up only here, in
    // `code`.
    if (code) {
      error = "cannot be read: " + code.message();
      return false;
    }
  }
  // A bare name such as "Set" has no parent path, so the working directory is checked instead.
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(parent, code)) {
    error = "its parent directory " + parent.string() + " does not exist";
    return false;
  }
  return true;
}

std::string span(const char* axis, double low, double high) {
  char text[80];
  // Gives, for example, "x 0..19.8": three significant digits for each end.
  std::snprintf(text, sizeof text, "%s %.3g..%.3g", axis, low, high);
  return text;
}

// A structure the sections will not show: its box mostly outside the grid,
// or most of its vertices outside the volume. Empty when all is well.
std::string placementWarning(const OrnMesh& mesh, const Volume& frame, const double corner[3], double scale) {
  if (mesh.vertexCount <= 0) return "";
  // Two checks in order, and only the first that fails is reported. The first asks whether less
  // than half of the mesh's box lies in the grid.
  if (boxPartInGrid(mesh.boundsMin, mesh.boundsMax) < 0.5) {
    double high[3];
    for (int a = 0; a < 3; ++a)
      high[a] = teaching_set::kSectionOrigin[a] +
                teaching_set::kSectionDims[a] * static_cast<double>(teaching_set::kSectionSpacing[a]);
    return "lies mostly outside the section grid: its box is " + span("x", mesh.boundsMin[0], mesh.boundsMax[0]) +
           ", " + span("y", mesh.boundsMin[1], mesh.boundsMax[1]) + ", " +
           span("z", mesh.boundsMin[2], mesh.boundsMax[2]) + " and the grid's " +
           span("x", teaching_set::kSectionOrigin[0], high[0]) + ", " +
           span("y", teaching_set::kSectionOrigin[1], high[1]) + ", " +
           span("z", teaching_set::kSectionOrigin[2], high[2]) +
           " (model units); check that the meshes are in the volume's frame, and the origin and scale lines";
  }
  // The second check counts vertices: the share of positions that fall inside the volume, using
  // the same corner and scale that placed them.
  const double inside = pointPartInVolume(frame, corner, scale, mesh.positions);
  if (inside < 0.5) {
    char text[64];
    // Reports the share outside. For example, inside = 0.3 prints "70%".
    std::snprintf(text, sizeof text, "%.0f%%", 100 * (1 - inside));
    return "has " + std::string(text) + " of its vertices outside the volume, so the sections show nothing there; "
           "check that the meshes are in the volume's frame, and the origin and scale lines";
  }
  return "";
}

} // namespace

std::string teachingSetHelp() {
  return R"(Usage: make-teaching-set MANIFEST -o DIR [-q]

Builds a teaching-model directory that "Load Durur Ozuved Model" opens: the
twelve surfaces under their fixed names and, if the manifest names a volume,
the section volume RW-sections.raw. The manifest maps each structure to one
or more mesh files (any format orn-convert reads), with an optional colour:

  # comment
  volume  ct/ear.nrrd             # NRRD or NIfTI; optional
  window  -200 2400               # values shown black and white; optional
  scale   1                       # model units per file unit; optional
  origin  10.5 -4 22              # world point at the grid's corner; optional
  Scala Tympani = st.stl st_apex.ply colour 0.2,0.5,0.9
  Bone = "meshes/temporal bone.obj"

Structure names are the teaching panel's labels (Scala Media, Basilar
Membrane, Scala Tympani, Scala Vestibuli, Durur Ozuved Membrane, Cochlear
Aqueduct, Primary Osseous Spiral Lamina, Secondary Osseous Spiral Lamina,
Spiral Ligament, Inferior Cochlear Vein, Venous System, Bone) or the set's
file names (Scala_tympani_new, RWM.orn, ...), in any case. Relative paths
are taken from the manifest's directory. A structure left out becomes an
empty surface that loads and draws nothing.

The volume is resampled into the fixed 781 x 448 x 101 grid (voxels 0.0253 x
0.0253 x 0.04): model = scale * (world - origin), where world is the
volume's own frame in right-anterior-superior axes (NIfTI sform or qform;
NRRD space origin and directions, a left-posterior-superior or
left-anterior-superior space turned into those axes) and origin defaults to
the low corner of the volume's box. Mesh coordinates are taken in the same
world frame and moved the same way, so the section planes cut the surfaces
where the volume shows them. A structure that lies mostly outside the grid
or the volume (or, without a volume, is less than 1 or more than 1000 units
across) is warned about; a closed mesh wound inside out is turned the right
way out.

Options:
  -o, --output DIR   the directory to make (a new one, or an earlier set,
                     which keeps its permissions; a read-only one is refused)
  -q, --quiet        print nothing but errors
  -h, --help         this text
  --version          the program's version

Example:
  make-teaching-set specimen7/manifest.txt -o Durur_Ozuved

Exit status: 0 done, 1 the manifest, a mesh, the volume or the output
refused (one line on stderr naming the manifest line; DIR is left as it
was), 2 wrong usage.
)";
}

ParseResult parseTeachingSetArguments(int argc, const char* const* argv, TeachingSetOptions& options,
                                      std::string& error) {
  options = TeachingSetOptions{};
  std::vector<std::string> positional;
  const std::vector<Option> table = {
      quietOption(options.quiet),
      outputOption(options.output, "-o needs the directory to make", "only one output directory"),
  };
  const ParseResult read = readOptions(argc, argv, table, AbsentValue::AsEmpty, positional, error);
  if (read != ParseResult::Run) return read;
  // Exactly one positional argument, the manifest, is accepted.
  if (positional.size() != 1) {
    error = positional.empty() ? "no manifest" : "one manifest only";
    return ParseResult::Usage;
  }
  options.manifest = positional[0];
  if (options.output.empty()) {
    error = "no output directory (-o DIR)";
    return ParseResult::Usage;
  }
  while (options.output.size() > 1 && options.output.back() == '/') options.output.pop_back();
  return ParseResult::Run;
}

bool buildTeachingSet(const Manifest& manifest, const std::string& baseDirectory, const TeachingSetOptions& options,
                      std::FILE* notes, BuildFault& fault) {
  auto note = [&](const std::string& text) {
    if (!options.quiet && notes) std::fprintf(notes, "%s: %s\n", kProgram, text.c_str());
  };
  bool targetExists = false;
  mode_t targetMode = 0;
  // On any failure, fault.file names the path at fault and fault.line, when set, the manifest line
  // responsible.
  if (!checkTarget(options.output, targetExists, targetMode, fault.error)) {
    fault.file = options.output;
    return false;
  }

  // The volume first: it fixes the frame the surfaces are moved into.
  Placement placement;
  placement.scale = manifest.scale;
  // The corner the grid starts at is the manifest's origin when it gives one; otherwise the volume
  // box's low corner, or (0, 0, 0) when there is no volume.
  double corner[3] = {0, 0, 0};
  if (manifest.hasOrigin) std::copy(manifest.origin, manifest.origin + 3, corner);
  std::vector<uint8_t> sections;
  Volume frame; // the volume's size and frame without its voxels, to place the surfaces against
  if (!manifest.volume.empty()) {
    const std::string path = resolve(baseDirectory, manifest.volume);
    Volume volume;
    if (!readVolumeFile(path, volume, fault.error)) {
      fault.line = manifest.volumeLine;
      fault.file = path;
      return false;
    }
    double low[3], high[3];
    volumeWorldBox(volume, low, high);
    if (!manifest.hasOrigin) std::copy(low, low + 3, corner);
    double windowLow = manifest.windowLow, windowHigh = manifest.windowHigh;
    // Without a window line, the window comes from percentileWindow; that returns false only when
    // the volume has no finite value, which is refused.
    if (!manifest.hasWindow && !percentileWindow(volume, windowLow, windowHigh)) {
      fault.line = manifest.volumeLine;
      fault.file = path;
      fault.error = "the volume holds no finite value";
      return false;
    }
    sections = resampleToTeachingGrid(volume, corner, manifest.scale, windowLow, windowHigh);
    // `frame` keeps the dimensions and the index-to-world mapping, which is all placementWarning
    // needs to test vertices against the volume.
    std::copy(volume.dims, volume.dims + 3, frame.dims);
    std::copy(&volume.indexToWorld[0][0], &volume.indexToWorld[0][0] + 12, &frame.indexToWorld[0][0]);
    char text[512];
    // The 512-byte buffer bounds the note; a very long volume path is truncated rather than
    // overflowing.
    std::snprintf(text, sizeof text,
                  "sections from %s: %zu x %zu x %zu voxels, world box %.6g..%.6g, %.6g..%.6g, %.6g..%.6g; "
                  "grid corner at world %.6g, %.6g, %.6g; window %.6g..%.6g",
                  manifest.volume.c_str(), volume.dims[0], volume.dims[1], volume.dims[2], low[0], high[0], low[1],
                  high[1], low[2], high[2], corner[0], corner[1], corner[2], windowLow, windowHigh);
    note(text);
  } else {
    note(std::string("no section volume in the manifest: ") + teaching_set::kSectionFileName +
         " is not written; the viewer's teaching load then reports \"Unable to load section data!\" and "
         "shows the surfaces without sections");
  }
  // With translate = -scale * corner, p' = scale * p + translate equals scale * (p - corner), the
  // same mapping the volume was resampled with. For example, scale 2, corner (10, 0, 0) and point
  // (12, 1, 0) give (4, 2, 0).
  for (int a = 0; a < 3; ++a) placement.translate[a] = -manifest.scale * corner[a];

  // A new directory beside the target, on the same file system.
  std::string pattern = options.output + ".building-XXXXXX";
  // mkdtemp fills in the XXXXXX in place in the string's buffer. Making the directory beside the
  // target keeps the later rename on one file system.
  if (!::mkdtemp(pattern.data())) {
    fault.file = options.output;
    fault.error = std::string("cannot make a directory beside it: ") + std::strerror(errno);
    return false;
  }
  const std::string building = pattern;
  // Removes the build directory on every early return and during an exception. `keep` is set only
  // after the set has been moved into place, when `building` no longer names the new set.
  struct Cleanup {
    std::string path;
    bool keep = false;
    ~Cleanup() {
      if (!keep) removeTree(path);
    }
  } cleanup{building};
  // mkdtemp makes it private; the set gets the mode of the directory it
  // replaces, or that of an ordinary new directory.
  if (!targetExists) {
    // umask can be read only by setting it, so it is set to 0 and at once restored. For example, a
    // mask of 022 gives 0755 for a new set.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    targetMode = 0777 & ~mask;
  }
  ::chmod(building.c_str(), targetMode);

  // Manifest structures share the index of teaching_set::kSurfaces, so entry s belongs to surface
  // s.
  for (size_t s = 0; s < teaching_set::kSurfaceCount; ++s) {
    const teaching_set::Surface& surface = teaching_set::kSurfaces[s];
    const ManifestStructure& entry = manifest.structures[s];
    OrnMesh mesh;
    if (!entry.given) {
      mesh = emptySurface();
      note(std::string(surface.label) + " is not in the manifest: " + surface.fileName +
           " is an empty surface (it loads and draws nothing)");
    } else {
      // Only the placement is passed, so each structure gets the default surface options: the
      // default crease angle, and winding turned where needed.
      MeshAssembly assembly(placement);
      std::vector<std::string> paths;
      for (size_t f = 0; f < entry.files.size(); ++f) {
        InputOptions input;
        input.hasColour = entry.hasColour;
        // The colour is copied even when hasColour is false; hasColour tells importMeshFile
        // whether to use it.
        input.colour = Colour{entry.colour.red, entry.colour.green, entry.colour.blue};
        // `paths` keeps each resolved path so that TurnedInput.input, which is the file index f,
        // names its file in the notes.
        paths.push_back(resolve(baseDirectory, entry.files[f]));
        const std::string& path = paths.back();
        // The lambda copies `path`: a later push_back may reallocate `paths` and leave the
        // reference dangling.
        input.note = [&note, path](const std::string& text) { note(path + ": " + text); };
        if (!importMeshFile(path, static_cast<int>(f), input, assembly, fault.error)) {
          fault.line = entry.line;
          fault.file = paths.back();
          return false;
        }
      }
      std::vector<TurnedInput> turned;
      mesh = assembly.finish(&turned);
      const std::string where = std::string(surface.label) + " (line " + std::to_string(entry.line) + ")";
      for (const TurnedInput& t : turned)
        note(where + ": " + paths[static_cast<size_t>(t.input)] + ": " + windingNote(t, false, false));
      // With sections there is a grid to test the placement against. Without them, only the
      // overall size can point to a wrong unit.
      if (!sections.empty()) {
        const std::string warning = placementWarning(mesh, frame, corner, manifest.scale);
        if (!warning.empty()) note("warning: " + where + " " + warning);
      } else {
        // No grid to check against: the size alone tells a mesh in metres.
        const std::string warning = sizeWarning(mesh, manifest.scale, "the manifest line scale");
        if (!warning.empty()) note("warning: " + where + ": " + warning);
      }
    }
    const std::string path = (fs::path(building) / surface.fileName).string();
    // A write failure is blamed on the output directory and on the structure's manifest line, not
    // on the file inside the temporary directory.
    if (!writeOrn(mesh, path.c_str(), fault.error)) {
      fault.line = entry.line;
      fault.file = options.output;
      return false;
    }
  }
  if (!sections.empty()) {
    const std::string path = (fs::path(building) / teaching_set::kSectionFileName).string();
    // The section volume is written only when a volume was read.
    if (!writeFileAtomically(path, sections.data(), sections.size(), fault.error)) {
      fault.line = manifest.volumeLine;
      fault.file = options.output;
      return false;
    }
  }
  // Whether the target exists is taken from checkTarget, before any work was done.
  if (!moveIntoPlace(building, options.output, targetExists, fault.error)) {
    fault.file = options.output;
    return false;
  }
  // From here on the destructor leaves the path alone.
  cleanup.keep = true;
  return true;
}

int runMakeTeachingSet(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  TeachingSetOptions options;
  std::string error;
  // A non-negative answer ends the program (help, version or wrong usage).
  const int answered = answerArguments(parseTeachingSetArguments(argc, argv, options, error), kProgram, teachingSetHelp(), error, out, err);
  if (answered >= 0) return answered;
  std::string text;
  if (!readWholeFile(options.manifest.c_str(), text, error)) {
    std::fprintf(err, "%s: %s: %s\n", kProgram, options.manifest.c_str(), error.c_str());
    return kExitRefused;
  }
  Manifest manifest;
  int line = 0;
  if (!parseManifest(text.data(), text.size(), manifest, line, error)) {
    // A line of 0 means the fault concerns no one line, so the manifest is named without a line
    // number.
    if (line)
      std::fprintf(err, "%s: %s:%d: %s\n", kProgram, options.manifest.c_str(), line, error.c_str());
    else
      std::fprintf(err, "%s: %s: %s\n", kProgram, options.manifest.c_str(), error.c_str());
    return kExitRefused;
  }
  // The manifest's directory, or "" when its path has no directory part, in which case relative
  // paths are taken from the working directory.
  const std::string base = fs::path(options.manifest).parent_path().string();
  BuildFault fault;
  bool ok = false;
  try {
    // The notes go to `out`, not to `err`.
    ok = buildTeachingSet(manifest, base, options, out, fault);
  } catch (const std::exception& e) {
    // The fault line and file set before the throw are kept. The scope guard has already removed
    // the build directory during unwinding.
    fault.error = std::string("cannot build the set: ") + e.what();
  }
  if (!ok) {
    std::string where = options.manifest;
    // The message reads "manifest:line: file: error", leaving out whichever parts the fault did
    // not set.
    if (fault.line) where += ":" + std::to_string(fault.line);
    if (!fault.file.empty()) where += ": " + fault.file;
    std::fprintf(err, "%s: %s: %s\n", kProgram, where.c_str(), fault.error.c_str());
    return kExitRefused;
  }
  if (!options.quiet) std::fprintf(out, "%s: wrote %s\n", kProgram, options.output.c_str());
  return kExitDone;
}

} // namespace convert
