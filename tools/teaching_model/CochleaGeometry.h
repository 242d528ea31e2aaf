#pragma once
// The anatomy of the synthetic teaching cochlea, in millimetres, shared by the
// surface meshes and the section volume so that both show the same shapes.
//
// The cochlear canal winds around a vertical modiolus axis: two and a half
// turns from a hook at the round window, the basal turn oval (long across the
// round window), each turn stacked on the one below with a thin bony septum
// between them, the canal narrowing towards the apex. Every canal structure
// is a 2-D region of the canal's radial section, swept along the spiral: a
// point (u, v) of the section lies at radius R(theta) + a(theta) u from the
// axis and height zc(theta) + b(theta) v, where the canal wall is the unit
// circle u^2 + v^2 = 1. The section is divided by the partition (primary
// osseous spiral lamina from the modiolus, then basilar membrane out to the
// crest of the spiral ligament): scala vestibuli above, scala tympani below,
// the scala media on the outer side between the basilar membrane with the
// limbus and Reissner's membrane. The lamina narrows and the basilar
// membrane widens from the base to the apex.
#include "Shapes.h"
#include "TeachingSetLayout.h"
#include "Vec3.h"

#include <cmath>
#include <functional>
#include <vector>

namespace teaching {

// ------------------------------------------------------------------ volume
// The section volume that the viewer loads with the model.
constexpr int kVolumeDims[3] = {teaching_set::kSectionDims[0], teaching_set::kSectionDims[1],
                                teaching_set::kSectionDims[2]};
constexpr double kVoxelSpacing[3] = {teaching_set::kSectionSpacing[0], teaching_set::kSectionSpacing[1],
                                     teaching_set::kSectionSpacing[2]};
inline double volumeExtent(int axis) { return kVolumeDims[axis] * kVoxelSpacing[axis]; }

// ------------------------------------------------------------------ spiral
constexpr double kAxisX = 6.8; // the modiolus axis, vertical
constexpr double kAxisY = 5.67;
constexpr double kTurns = 2.5;
constexpr double kThetaApex = kTurns * kTwoPi; // spiral angle at the apex
constexpr double kThetaHook = -0.8;            // basal end of the hook (round window)

// Spiral angle -> position and size of the canal.
double canalRadius(double theta);     // R: distance of the section centre from the axis
double canalHalfWidth(double theta);  // a: radial half width
double canalHalfHeight(double theta); // b: vertical half height
double canalCentreZ(double theta);    // zc
double azimuthOf(double theta);       // direction of the section's half plane
SectionFrame canalFrame(double theta);

// The spiral angles whose radial half plane holds the direction `azimuth`,
// within [kThetaHook, kThetaApex].
std::vector<double> thetasAtAzimuth(double azimuth);

// Which turn a spiral angle belongs to: 0 basal (with the hook), 1 middle, 2 apical.
int turnOf(double theta);

// ------------------------------------------------------- canal structures
enum class CanalPart {
  ScalaTympani,
  ScalaVestibuli,
  ScalaMedia,
  BasilarMembrane,
  PrimaryLamina,
  SecondaryLamina,
  SpiralLigament,
};

// The stretch of the spiral that a structure occupies.
struct ThetaRange {
  double first, last;
  bool contains(double theta) const { return theta >= first && theta <= last; }
};
ThetaRange thetaRangeOf(CanalPart part);

// The part's section outline in (u, v) at spiral angle theta,
// counter-clockwise. `detail` scales the number of outline points; for one
// part and detail every theta gives the same pieces and point counts.
Outline canalOutline(CanalPart part, double theta, double detail);

// What a point of the canal section is, for the section volume.
enum class Tissue : unsigned char {
  Outside, // beyond the canal wall: whatever surrounds the canal
  Bone,    // inside the canal's circle but in a stretch where nothing is
  Perilymph,
  Endolymph,
  Membrane,
  Lamina,
  Ligament,
  OrganOfCorti,
  Nerve,   // the cochlear nerve's fibres from the modiolus to the lamina
  Ganglion, // the spiral ganglion in Rosenthal's canal
};
// `minHalfThickness` (in v units) widens the membranes so that a voxel grid
// still shows them as lines.
Tissue classifySection(Vec2 p, double theta, double minHalfThickness);

// ------------------------------------------------------------------ bone
// The otic capsule: a shell of bone around the canal that follows the turns
// (a groove between each turn and the next), with the modiolus inside, a
// cupula over the apex, and two windows open: the round window at the end
// of the hook, where the scala tympani ends under its membrane, and the oval
// window, where the scala vestibuli opens at its basal end. Around the axis
// it is star-shaped: one radius per height and azimuth.
constexpr double kBoneBottomZ = 0.09;
constexpr double kBoneTopZ = 3.86;
double boneRadius(double z, double azimuth);
// s in 0..1 from the bottom pole to the top pole, a in 0..1 around the axis.
Vec3 bonePoint(double s, double a);
bool boneContains(Vec3 p);
// Bone regions, by height: 0 basal, 1 middle, 2 apical.
int boneRegionOf(double s);

// Where the section volume shows nerve rather than bone in the modiolus:
// the core narrows from the base to the apex.
double modiolusCoreRadius(double z);

// ------------------------------------------------------- membrane and tubes
// The round-window membrane closing the basal end of the scala tympani.
DiscSlab roundWindowDisc();

struct TubeCourse {
  std::vector<PathSample> path;
  std::function<double(double fraction)> radius;
  std::function<int(double fraction)> group;
};
TubeCourse cochlearAqueduct();
TubeCourse inferiorCochlearVein();
// The spiral modiolar vein first, then the radiating venules.
std::vector<TubeCourse> venousSystem();

} // namespace teaching
