#pragma once
// The manifest of make-teaching-set: a small text file that maps the twelve
// structures of a teaching set to mesh files and names an optional section
// volume. Pure: no importer library, no toolkit, no GL, so that it can be
// tested and fuzzed alone.
//
//   # comment (from "#" to the end of the line, outside quotes)
//   volume  sections/ear.nrrd          # NRRD or NIfTI, optional
//   window  -200 2400                  # grey window in the volume's values, optional
//   scale   1000                       # model units per file unit, optional (default 1)
//   origin  -12.5 4 30                 # the world point put at the grid's corner, optional
//   Scala Tympani = st.stl st_apex.ply colour 0.2,0.5,0.9
//   bone = "bone parts/bone.obj"
//
// A structure line is NAME = FILE... [colour R,G,B]; NAME is a teaching-panel
// label ("Scala Tympani") or a file name of the set with or without ".orn"
// ("Scala_tympani_new", "bone.orn"), in any case, blanks between words free.
// A path with blanks is written in double quotes. Relative paths are kept as
// written (the caller resolves them against the manifest's directory).
#include "TeachingSetLayout.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace convert {

struct ManifestColour {
  float red = 0, green = 0, blue = 0;
};

struct ManifestStructure {
  bool given = false;
  int line = 0;                    // manifest line that names it
  std::vector<std::string> files;  // at least one when given
  bool hasColour = false;
  ManifestColour colour;
};

struct Manifest {
  // Bounds on what a manifest may hold: a manifest is small.
  static constexpr size_t kMaxBytes = 1 << 20;
  static constexpr size_t kMaxLineLength = 4096;
  static constexpr size_t kMaxFilesPerStructure = 256;

  std::string volume;  // empty: no section volume
  int volumeLine = 0;
  bool hasWindow = false;
  double windowLow = 0, windowHigh = 0;
  int windowLine = 0;
  double scale = 1.0;
  int scaleLine = 0;
  bool hasOrigin = false;
  double origin[3] = {0, 0, 0};
  int originLine = 0;
  // In the order of teaching_set::kSurfaces.
  std::array<ManifestStructure, teaching_set::kSurfaceCount> structures;
};

// Parses the manifest text (`size` bytes at `data`, need not end in a line
// end or a NUL). On failure returns false and sets `errorLine` (1-based; 0
// for the whole file) and `error` to what is wrong with that line. Refuses:
// a file over 1 MiB or a line over 4096 characters, a NUL byte, an unknown
// keyword or structure, a structure or keyword given twice, a structure
// without files, a bad or missing number, a colour outside 0..1, an origin that is not three numbers, a window
// whose low end is not below its high end, a scale that is not a finite
// number above 0, an unclosed quote.
bool parseManifest(const char* data, size_t size, Manifest& out, int& errorLine, std::string& error);

// The index in teaching_set::kSurfaces of a structure name as the manifest
// may write it (label or file name, see above), or -1.
int structureIndex(const std::string& name);

} // namespace convert
