#include "TeachingSections.h"

#include "CochleaGeometry.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace teaching {

namespace {

const int kNx = kVolumeDims[0], kNy = kVolumeDims[1], kNz = kVolumeDims[2];

// Grey levels of the tissues.
constexpr int kSoftTissueGrey = 92; // around the bony capsule
constexpr int kBoneGrey = 196;
constexpr int kNerveGrey = 140;     // the modiolus core and the fibres to the lamina
constexpr int kGanglionGrey = 112;  // the spiral ganglion in Rosenthal's canal
constexpr int kPerilymphGrey = 38;
constexpr int kEndolymphGrey = 58;
constexpr int kMembraneGrey = 236;
constexpr int kLaminaGrey = 214;
constexpr int kLigamentGrey = 128;
constexpr int kCortiGrey = 162;
constexpr int kBloodGrey = 72;
constexpr int kAqueductGrey = 46;
constexpr int kVesselWallGrey = 174;

// Membranes thinner than this (in mm) are widened so that they show as lines.
constexpr double kMinMembraneHalf = 0.03;
// Tubes thinner than this are widened likewise; their walls are this thick.
constexpr double kMinTubeRadius = 0.03, kVesselWall = 0.025;
// The bone's radius is tabulated per slice at this many azimuths.
constexpr int kBoneAzimuths = 4096;

// Texture: fine grain plus a smooth blotchy stain, both from a fixed seed.
constexpr uint32_t kSeed = 0x5eed1234u;
constexpr double kGrain = 7, kStain = 11;
constexpr double kStainCell = 0.2; // mm between the stain's lattice points

uint32_t hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = kSeed ^ (a * 0x9E3779B1u) ^ (b * 0x85EBCA77u) ^ (c * 0xC2B2AE3Du);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
double unitNoise(uint32_t a, uint32_t b, uint32_t c) { // -1 .. 1
  return hash(a, b, c) / 2147483647.5 - 1;
}

// Smooth noise on a coarse lattice, interpolated trilinearly.
class Stain {
public:
  Stain() {
    for (int axis = 0; axis < 3; ++axis)
      size_[axis] = static_cast<int>(volumeExtent(axis) / kStainCell) + 2;
    values_.resize(static_cast<size_t>(size_[0]) * size_[1] * size_[2]);
    for (size_t i = 0; i < values_.size(); ++i)
      values_[i] = static_cast<float>(unitNoise(static_cast<uint32_t>(i), 7, 11));
  }
  double at(Vec3 p) const {
    const double c[3] = {p.x / kStainCell, p.y / kStainCell, p.z / kStainCell};
    int i[3];
    double f[3];
    for (int axis = 0; axis < 3; ++axis) {
      i[axis] = std::clamp(static_cast<int>(c[axis]), 0, size_[axis] - 2);
      f[axis] = smoothstep(c[axis] - i[axis]);
    }
    double sum = 0;
    for (int corner = 0; corner < 8; ++corner) {
      const int dx = corner & 1, dy = (corner >> 1) & 1, dz = corner >> 2;
      const double w = (dx ? f[0] : 1 - f[0]) * (dy ? f[1] : 1 - f[1]) * (dz ? f[2] : 1 - f[2]);
      sum += w * values_[(static_cast<size_t>(i[2] + dz) * size_[1] + (i[1] + dy)) * size_[0] + (i[0] + dx)];
    }
    return sum;
  }

private:
  int size_[3];
  std::vector<float> values_;
};

uint8_t shade(int grey, const Stain& stain, int x, int y, int z) {
  const double noisy = grey + kGrain * unitNoise(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                                 static_cast<uint32_t>(z)) +
                       kStain * stain.at(voxelPosition(x, y, z));
  return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(noisy)), 0, 255));
}

int greyOf(Tissue tissue) {
  switch (tissue) {
  case Tissue::Outside: return kSoftTissueGrey;
  case Tissue::Bone: return kBoneGrey;
  case Tissue::Perilymph: return kPerilymphGrey;
  case Tissue::Endolymph: return kEndolymphGrey;
  case Tissue::Membrane: return kMembraneGrey;
  case Tissue::Lamina: return kLaminaGrey;
  case Tissue::Ligament: return kLigamentGrey;
  case Tissue::OrganOfCorti: return kCortiGrey;
  case Tissue::Nerve: return kNerveGrey;
  case Tissue::Ganglion: return kGanglionGrey;
  }
  return kSoftTissueGrey;
}

size_t indexOf(int x, int y, int z) { return (static_cast<size_t>(z) * kNy + y) * kNx + x; }

// What one column of voxels (fixed x, y) needs, worked out once for all z.
struct CanalCandidate {
  double theta, u, centreZ, inverseHalfHeight;
};
struct Column {
  double radius2;
  int azimuthBin; // of the bone table
  double azimuthFraction;
  int candidates = 0;
  CanalCandidate candidate[3];
};

// A canal point can only be this far out in the section's u (the lamina's
// root reaches furthest, just beyond the wall); inwards the nerve fibres
// reach the modiolus.
constexpr double kCanalReachU = 1.15;

std::vector<Column> makeColumns() {
  std::vector<Column> columns(static_cast<size_t>(kNx) * kNy);
  for (int y = 0; y < kNy; ++y) {
    for (int x = 0; x < kNx; ++x) {
      Column& c = columns[static_cast<size_t>(y) * kNx + x];
      const Vec3 p = voxelPosition(x, y, 0);
      const double dx = p.x - kAxisX, dy = p.y - kAxisY;
      c.radius2 = dx * dx + dy * dy;
      const double azimuth = std::atan2(dy, dx);
      const double bin = (azimuth < 0 ? azimuth + kTwoPi : azimuth) / kTwoPi * kBoneAzimuths;
      c.azimuthBin = std::min(static_cast<int>(bin), kBoneAzimuths - 1);
      c.azimuthFraction = bin - c.azimuthBin;
      const double radius = std::sqrt(c.radius2);
      for (double theta : thetasAtAzimuth(azimuth)) {
        const double u = (radius - canalRadius(theta)) / canalHalfWidth(theta);
        if (u > kCanalReachU || c.candidates == 3) continue;
        c.candidate[c.candidates++] = {theta, u, canalCentreZ(theta), 1 / canalHalfHeight(theta)};
      }
    }
  }
  return columns;
}

// The bone's radius at every azimuth of the table, for one slice.
std::vector<double> boneRadii(double height) {
  std::vector<double> radii(kBoneAzimuths + 1);
  for (int i = 0; i <= kBoneAzimuths; ++i) radii[i] = boneRadius(height, kTwoPi * i / kBoneAzimuths);
  return radii;
}

// Canal structures and bone, one z slice.
void fillSlice(std::vector<uint8_t>& voxels, const std::vector<Column>& columns, const Stain& stain, int z) {
  const double height = voxelPosition(0, 0, z).z;
  const std::vector<double> bone = boneRadii(height);
  const double modiolus = modiolusCoreRadius(height);
  for (int y = 0; y < kNy; ++y) {
    for (int x = 0; x < kNx; ++x) {
      const Column& c = columns[static_cast<size_t>(y) * kNx + x];
      int grey = kSoftTissueGrey;
      const double b = bone[c.azimuthBin] + c.azimuthFraction * (bone[c.azimuthBin + 1] - bone[c.azimuthBin]);
      if (c.radius2 < b * b) grey = c.radius2 < modiolus * modiolus ? kNerveGrey : kBoneGrey;
      // A canal structure wins over the nerve fibres of another turn.
      int modiolar = -1;
      for (int i = 0; i < c.candidates; ++i) {
        const CanalCandidate& k = c.candidate[i];
        const double v = (height - k.centreZ) * k.inverseHalfHeight;
        if (std::fabs(v) > kCanalReachU) continue;
        const Tissue tissue = classifySection({k.u, v}, k.theta, kMinMembraneHalf * k.inverseHalfHeight);
        if (tissue == Tissue::Nerve || tissue == Tissue::Ganglion) {
          if (modiolar < 0) modiolar = greyOf(tissue);
        } else if (tissue != Tissue::Outside) {
          modiolar = greyOf(tissue);
          break;
        }
      }
      if (modiolar >= 0) grey = modiolar;
      voxels[indexOf(x, y, z)] = shade(grey, stain, x, y, z);
    }
  }
}

// Calls visit(x, y, z, position) for every voxel whose sample point lies in
// the box [low, high].
template <class Visit>
void forVoxelsIn(Vec3 low, Vec3 high, Visit visit) {
  auto range = [](double a, double b, int axis, int& first, int& last) {
    const double offset = axis == 2 ? 0 : 0.5; // see voxelPosition
    first = std::max(0, static_cast<int>(std::ceil(a / kVoxelSpacing[axis] - offset)));
    last = std::min(kVolumeDims[axis] - 1, static_cast<int>(std::floor(b / kVoxelSpacing[axis] - offset)));
  };
  int x0, x1, y0, y1, z0, z1;
  range(low.x, high.x, 0, x0, x1);
  range(low.y, high.y, 1, y0, y1);
  range(low.z, high.z, 2, z0, z1);
  for (int z = z0; z <= z1; ++z)
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) visit(x, y, z, voxelPosition(x, y, z));
}

// Paints the voxels within `extra` of a tube's surface (0 for the lumen).
void paintTube(std::vector<uint8_t>& voxels, const Stain& stain, const TubeCourse& tube, double extra, int grey) {
  for (size_t i = 0; i + 1 < tube.path.size(); ++i) {
    const Vec3 a = tube.path[i].point, b = tube.path[i + 1].point;
    const double ra = std::max(tube.radius(tube.path[i].fraction), kMinTubeRadius) + extra;
    const double rb = std::max(tube.radius(tube.path[i + 1].fraction), kMinTubeRadius) + extra;
    const double reach = std::max(ra, rb);
    const Vec3 low{std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::min(a.z, b.z) - reach};
    const Vec3 high{std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach, std::max(a.z, b.z) + reach};
    const Vec3 ab = b - a;
    const double ab2 = std::max(dot(ab, ab), 1e-12);
    forVoxelsIn(low, high, [&](int x, int y, int z, Vec3 p) {
      const double t = std::clamp(dot(p - a, ab) / ab2, 0.0, 1.0);
      const double r = ra + t * (rb - ra);
      const Vec3 d = p - (a + t * ab);
      if (dot(d, d) <= r * r) voxels[indexOf(x, y, z)] = shade(grey, stain, x, y, z);
    });
  }
}

void paintRoundWindow(std::vector<uint8_t>& voxels, const Stain& stain) {
  const DiscSlab disc = roundWindowDisc();
  const double half = std::max(disc.halfThickness, kMinMembraneHalf);
  const double reach = std::max(disc.radiusU, disc.radiusV) + std::fabs(disc.dome) + half;
  const Vec3 low = disc.centre - Vec3{reach, reach, reach}, high = disc.centre + Vec3{reach, reach, reach};
  forVoxelsIn(low, high, [&](int x, int y, int z, Vec3 p) {
    const Vec3 d = p - disc.centre;
    const double u = dot(d, disc.axisU) / disc.radiusU, v = dot(d, disc.axisV) / disc.radiusV;
    const double rho2 = u * u + v * v;
    if (rho2 <= 1 && std::fabs(dot(d, disc.normal) - disc.dome * (1 - rho2)) <= half)
      voxels[indexOf(x, y, z)] = shade(kMembraneGrey, stain, x, y, z);
  });
}

} // namespace

Vec3 voxelPosition(int x, int y, int z) {
  return {(x + 0.5) * kVoxelSpacing[0], (y + 0.5) * kVoxelSpacing[1], z * kVoxelSpacing[2]};
}

bool voxelNear(Vec3 p, size_t& index) {
  const int x = static_cast<int>(std::floor(p.x / kVoxelSpacing[0]));
  const int y = static_cast<int>(std::floor(p.y / kVoxelSpacing[1]));
  const int z = static_cast<int>(std::lround(p.z / kVoxelSpacing[2]));
  if (x < 0 || y < 0 || z < 0 || x >= kNx || y >= kNy || z >= kNz) return false;
  index = indexOf(x, y, z);
  return true;
}

std::vector<uint8_t> buildSectionVolume() {
  std::vector<uint8_t> voxels(static_cast<size_t>(kNx) * kNy * kNz);
  const Stain stain;
  const std::vector<Column> columns = makeColumns();

  // The slices are independent: share them out between the cores.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      for (int z = static_cast<int>(w); z < kNz; z += static_cast<int>(workers))
        fillSlice(voxels, columns, stain, z);
    });
  for (auto& t : threads) t.join();

  // Thin structures that are not part of the canal: vessel walls first, then
  // every lumen, so that where vessels join the lumens stay open.
  std::vector<TubeCourse> vessels = venousSystem();
  vessels.push_back(inferiorCochlearVein());
  const TubeCourse aqueduct = cochlearAqueduct();
  for (const TubeCourse& tube : vessels) paintTube(voxels, stain, tube, kVesselWall, kVesselWallGrey);
  paintTube(voxels, stain, aqueduct, kVesselWall, kVesselWallGrey);
  for (const TubeCourse& tube : vessels) paintTube(voxels, stain, tube, 0, kBloodGrey);
  paintTube(voxels, stain, aqueduct, 0, kAqueductGrey);
  paintRoundWindow(voxels, stain);
  return voxels;
}

} // namespace teaching
