/*
 * Builds the twelve teaching surfaces and writes them, with the section volume, into one
 * directory. Canal structures are swept along the spiral from per-angle frames and outlines,
 * vessels and the aqueduct are swept as circular tubes, the round window is a disc slab and the
 * bone is a globe surface. Each surface gets its own MeshBuilder fed with its colour list.
 * writeTeachingModel creates the directory, then writes each mesh in fileOf order, then the
 * section volume, and stops at the first failure.
 */
#include "TeachingModel.h"

#include "AtomicFile.h"

#include "CochleaGeometry.h"
#include "MeshBuilder.h"
#include "TeachingSections.h"
#include "Shapes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

namespace teaching {

namespace {

// Resolution: together about a million triangles, most of them in the bone
// and the two large scalae.
constexpr double kRingsPerRadian = 80;  // sections along the spiral
constexpr double kOutlineDetail = 1.0;  // scales the points of each canal outline
// The bone uses fixed ring and sector counts rather than a density per radian.
constexpr int kBoneRings = 360, kBoneSectors = 420;
constexpr int kTubeSides = 16, kVenuleSides = 10;

// Base, middle and apical turn of a canal structure, lighter towards the apex.
using TurnColours = std::vector<Colour>;
const TurnColours kScalaTympaniColours{{0.25f, 0.45f, 0.95f}, {0.35f, 0.55f, 1.0f}, {0.5f, 0.68f, 1.0f}};
const TurnColours kScalaVestibuliColours{{0.2f, 0.7f, 0.3f}, {0.35f, 0.8f, 0.4f}, {0.5f, 0.88f, 0.55f}};
const TurnColours kScalaMediaColours{{0.95f, 0.82f, 0.15f}, {1.0f, 0.88f, 0.3f}, {1.0f, 0.94f, 0.5f}};
const TurnColours kBasilarColours{{0.95f, 0.42f, 0.6f}, {1.0f, 0.55f, 0.7f}, {1.0f, 0.68f, 0.8f}};
const TurnColours kPrimaryLaminaColours{{1.0f, 0.97f, 0.85f}, {0.97f, 0.93f, 0.78f}, {0.93f, 0.89f, 0.72f}};
const TurnColours kLigamentColours{{1.0f, 0.55f, 0.15f}, {1.0f, 0.64f, 0.27f}, {1.0f, 0.73f, 0.4f}};
// The secondary lamina lies in the basal turn only: hook, then the turn.
const std::vector<Colour> kSecondaryLaminaColours{{0.92f, 0.86f, 0.68f}, {0.96f, 0.91f, 0.76f}};
const std::vector<Colour> kRoundWindowColours{
    {0.85f, 0.18f, 0.25f}, {0.95f, 0.4f, 0.45f}, {0.7f, 0.12f, 0.18f}}; // middle-ear face, scala face, rim
const std::vector<Colour> kAqueductColours{{0.3f, 0.8f, 0.85f}, {0.18f, 0.62f, 0.72f}};
const std::vector<Colour> kVeinColours{{0.15f, 0.15f, 0.55f}, {0.22f, 0.2f, 0.68f}};
// Modiolar vein, venules of the first and of the second half of the basal turn.
const std::vector<Colour> kVenousColours{{0.42f, 0.18f, 0.58f}, {0.55f, 0.3f, 0.7f}, {0.64f, 0.42f, 0.8f}};
const std::vector<Colour> kBoneColours{{0.92f, 0.87f, 0.75f}, {0.95f, 0.91f, 0.8f}, {0.97f, 0.94f, 0.86f}};

// A canal structure swept along its stretch of the spiral, one group per turn.
OrnMesh canalSurface(CanalPart part, const std::vector<Colour>& colours,
                     const std::function<int(double theta)>& groupOf) {
  MeshBuilder mesh(colours);
  const ThetaRange range = thetaRangeOf(part);
  // One section per 1/80 radian, rounded up, plus one for the far end; a span of 0.5 rad gives
  // ceil(40) + 1 = 41 sections and 40 bands.
  const int rings = static_cast<int>(std::ceil((range.last - range.first) * kRingsPerRadian)) + 1;
  std::vector<SectionFrame> frames;
  std::vector<Outline> outlines;
  std::vector<int> groups;
  for (int i = 0; i < rings; ++i) {
    // The sections are evenly spaced, so the first and last sit exactly on range.first and
    // range.last.
    const double theta = range.first + (range.last - range.first) * i / (rings - 1);
    frames.push_back(canalFrame(theta));
    outlines.push_back(canalOutline(part, theta, kOutlineDetail));
    // Each band's group is chosen at its middle angle, so a band is never split by the rule at a
    // sample angle, and groups ends up one shorter than frames, as ringGroup needs.
    if (i + 1 < rings) groups.push_back(groupOf(theta + 0.5 * (range.last - range.first) / (rings - 1)));
  }
  sweepOutlines(mesh, outlines, frames, groups);
  return mesh.finish();
}

// Groups follow turnOf, which picks base, middle or apical, matching the three TurnColours.
OrnMesh canalSurface(CanalPart part, const TurnColours& colours) {
  return canalSurface(part, colours, turnOf);
}

void addTube(MeshBuilder& mesh, const TubeCourse& tube, int sides) {
  std::vector<int> groups;
  // Each segment takes its group from the mean fraction of its two end samples, giving one entry
  // per segment.
  for (size_t i = 0; i + 1 < tube.path.size(); ++i)
    groups.push_back(tube.group((tube.path[i].fraction + tube.path[i + 1].fraction) / 2));
  // The unit circle outline gets its size from the radius that tubeFrames applies at each sample.
  sweepOutline(mesh, ellipseOutline(1, 1, sides), tubeFrames(tube.path, tube.radius), groups);
}

OrnMesh tubeSurface(const std::vector<TubeCourse>& tubes, const std::vector<Colour>& colours,
                    int sides) {
  MeshBuilder mesh(colours);
  // All courses go into one mesh, so they share the colour list.
  for (const TubeCourse& tube : tubes) addTube(mesh, tube, sides);
  return mesh.finish();
}

OrnMesh roundWindowSurface() {
  MeshBuilder mesh(kRoundWindowColours);
  addDiscSlab(mesh, roundWindowDisc());
  return mesh.finish();
}

OrnMesh venousSurface() {
  MeshBuilder mesh(kVenousColours);
  const std::vector<TubeCourse> tubes = venousSystem();
  // The first course, the modiolar vein, takes the finer side count; the rest are venules with
  // fewer sides.
  addTube(mesh, tubes.front(), kTubeSides);
  for (size_t i = 1; i < tubes.size(); ++i) addTube(mesh, tubes[i], kVenuleSides);
  return mesh.finish();
}

OrnMesh boneSurface() {
  MeshBuilder mesh(kBoneColours);
  addGlobeSurface(mesh, kBoneRings, kBoneSectors, bonePoint, boneRegionOf);
  return mesh.finish();
}

// Index i names the file for slot i of teaching_set::kSurfaces; the pushes below use 0 to 11 in
// order.
const char* fileOf(int i) { return teaching_set::kSurfaces[i].fileName; }

} // namespace

std::vector<TeachingSurface> buildTeachingSurfaces() {
  std::vector<TeachingSurface> surfaces;
  surfaces.push_back({fileOf(0), canalSurface(CanalPart::ScalaMedia, kScalaMediaColours)});
  surfaces.push_back({fileOf(1), canalSurface(CanalPart::BasilarMembrane, kBasilarColours)});
  surfaces.push_back({fileOf(2), canalSurface(CanalPart::ScalaTympani, kScalaTympaniColours)});
  surfaces.push_back({fileOf(3), canalSurface(CanalPart::ScalaVestibuli, kScalaVestibuliColours)});
  surfaces.push_back({fileOf(4), roundWindowSurface()});
  surfaces.push_back({fileOf(5), tubeSurface({cochlearAqueduct()}, kAqueductColours, kTubeSides)});
  surfaces.push_back({fileOf(6), canalSurface(CanalPart::PrimaryLamina, kPrimaryLaminaColours)});
  surfaces.push_back({fileOf(7), canalSurface(CanalPart::SecondaryLamina, kSecondaryLaminaColours,
                                                     [](double theta) { return theta < 0 ? 0 : 1; })});
  surfaces.push_back({fileOf(8), canalSurface(CanalPart::SpiralLigament, kLigamentColours)});
  surfaces.push_back({fileOf(9), tubeSurface({inferiorCochlearVein()}, kVeinColours, kTubeSides)});
  surfaces.push_back({fileOf(10), venousSurface()});
  surfaces.push_back({fileOf(11), boneSurface()});
  return surfaces;
}

bool writeTeachingModel(const std::string& directory, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code code;
  fs::create_directories(directory, code);
  // The is_directory test also rejects a path that already exists as something other than a
  // directory.
  if (code || !fs::is_directory(directory)) {
    error = "cannot create the directory " + directory + ": " +
            (code ? code.message() : std::string("a file of that name is in the way"));
    return false;
  }
  // Every surface is built before the first write; a failed write returns at once and leaves the
  // files already written in place.
  for (const TeachingSurface& surface : buildTeachingSurfaces()) {
    const std::string path = (fs::path(directory) / surface.fileName).string();
    if (!writeOrn(surface.mesh, path.c_str(), error)) return false;
  }

  // The volume is written last, through a temporary-then-replace write, and its result becomes the
  // function's result.
  const std::vector<uint8_t> voxels = buildSectionVolume();
  const std::string path = (fs::path(directory) / teaching_set::kSectionFileName).string();
  return writeFileAtomically(path, voxels.data(), voxels.size(), error);
}

} // namespace teaching
