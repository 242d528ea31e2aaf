#pragma once
// The anatomy of the synthetic teaching cochlea, in millimetres, shared by the
// surface meshes and the section volume so that both show the same shapes.
//
// The cochlear canal winds around a vertical modiolus axis: a logarithmic
// spiral of two and a half turns that narrows and climbs from the base to the
// apex, with a short hook at the base that turns outwards towards the round
// window. Every canal structure is a 2-D region of the canal's radial
// section, swept along the spiral: a point (u, v) of the section lies at
// radius R(theta) + a(theta) u from the axis and height zc(theta) + b(theta) v,
// where the canal wall is the unit circle u^2 + v^2 = 1. The section is
// divided by the partition (primary osseous spiral lamina from the modiolus,
// then basilar membrane out to the spiral ligament): scala vestibuli above,
// scala tympani below, the triangular scala media on the outer side between
// basilar and Reissner's membranes.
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

// The part's section outline in (u, v), counter-clockwise. `detail` scales
// the number of outline points.
Outline canalOutline(CanalPart part, double detail);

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
};
// `minHalfThickness` (in v units) widens the membranes so that a voxel grid
// still shows them as lines.
Tissue classifySection(Vec2 p, double theta, double minHalfThickness);

// ------------------------------------------------------------------ bone
// The otic capsule: a smooth closed blob around the whole spiral, flat-ish
// at the bottom and narrowing towards the apex, with gentle bumps.
constexpr double kBoneBottomZ = 0.1;
constexpr double kBoneTopZ = 3.9;
// The bone's radius at an azimuth and a height fraction zn (0 at the bottom,
// 1 at the top) is boneProfile(zn) times the bumps factor
// constant + cosHeight * cos(2 pi zn) + sinHeight * sin(2 pi zn), whose terms
// depend on the azimuth only, so the section volume can tabulate them.
struct BoneBumps {
  double constant, cosHeight, sinHeight;
  double at(double zn) const {
    return constant + cosHeight * std::cos(kTwoPi * zn) + sinHeight * std::sin(kTwoPi * zn);
  }
};
BoneBumps boneBumpsAt(double azimuth);
double boneProfile(double zn);
// The largest radius the bone reaches anywhere.
double boneMaxRadius();
// s in 0..1 from the bottom pole to the top pole, a in 0..1 around the axis.
Vec3 bonePoint(double s, double a);
bool boneContains(Vec3 p);
// Bone regions, by height: 0 basal, 1 middle, 2 apical.
int boneRegionOf(double s);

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
