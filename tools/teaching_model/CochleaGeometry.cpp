#include "CochleaGeometry.h"

#include <algorithm>
#include <cmath>

namespace teaching {

namespace {

// ------------------------------------------------------------------ spiral
// A human cochlea is about 9 mm across the base and 5 mm high; the height is
// squeezed to fit the 4 mm deep section volume.
constexpr double kBaseRadius = 3.3;  // canal centre at the base (theta = 0)
constexpr double kApexRadius = 1.0;  // canal centre at the apex
constexpr double kHookOutward = 0.4; // extra radius at the end of the hook
constexpr double kBaseZ = 1.1;       // canal centre height at theta = 0
constexpr double kRise = 2.05;       // climb of the canal centre, base to apex
constexpr double kAzimuthOffset = 0.55; // turns the base towards +x, where the
                                        // aqueduct and vein leave the volume
// The canal's section scales with the local spiral radius.
constexpr double kWidthPerRadius = 0.16, kWidthOffset = 0.06;
constexpr double kHeightPerRadius = 0.11, kHeightOffset = 0.13;

double shrinkRate() { return std::log(kBaseRadius / kApexRadius) / kThetaApex; }

// The spiral radius without the hook: sets the size of the section.
double sizeRadius(double theta) { return kBaseRadius * std::exp(-shrinkRate() * std::max(theta, 0.0)); }

// --------------------------------------------------------- section layout
// All in the canal section's (u, v) units: the canal wall is the unit circle.
constexpr double kLaminaRootU = -1.1; // the lamina's root lies in the modiolus bone
constexpr double kLaminaTipU = -0.3;
constexpr double kLaminaRootHalf = 0.09, kLaminaTipHalf = 0.05;
constexpr double kBasilarHalf = 0.022;
constexpr double kBasilarEndU = 0.85;   // anchored inside the spiral ligament
constexpr double kBasilarOverlap = 0.03; // reaches under the lamina's tip
constexpr double kReissnerHalf = 0.018;
constexpr double kReissnerWallAngle = 0.8; // where Reissner's membrane meets the outer wall
// The spiral ligament: a crescent on the outer wall between these angles of
// the section (measured from the outward direction, upwards positive).
constexpr double kLigamentFirst = -0.7, kLigamentLast = 0.96;
constexpr double kLigamentMaxWidth = 0.3, kLigamentEndWidth = 0.05;
// The secondary lamina: a shelf on the outer wall just below the basilar membrane.
constexpr double kSecondaryTipU = 0.56, kSecondaryRootU = 1.08;
constexpr double kSecondaryCentreV = -0.11;
constexpr double kSecondaryRootHalf = 0.05, kSecondaryTipHalf = 0.02;
// Organ of Corti (section volume only): a mound on the basilar membrane.
constexpr double kCortiFirstU = -0.12, kCortiLastU = 0.32, kCortiHeight = 0.2;
// Surfaces that touch stand this far apart, so that none is drawn on top of
// another in the same plane.
constexpr double kGap = 0.012;

double laminaHalf(double u) {
  double t = std::clamp((u - kLaminaRootU) / (kLaminaTipU - kLaminaRootU), 0.0, 1.0);
  return kLaminaRootHalf + t * (kLaminaTipHalf - kLaminaRootHalf);
}

double secondaryHalf(double u) {
  double t = std::clamp((u - kSecondaryRootU) / (kSecondaryTipU - kSecondaryRootU), 0.0, 1.0);
  return kSecondaryRootHalf + t * (kSecondaryTipHalf - kSecondaryRootHalf);
}

bool inLigamentAngles(double angle) { return angle >= kLigamentFirst && angle <= kLigamentLast; }

// Radius of the ligament's free (inner) surface at a section angle, clamped
// to the ligament's angles.
double ligamentInnerRadius(double angle) {
  double t = (std::clamp(angle, kLigamentFirst, kLigamentLast) - kLigamentFirst) /
             (kLigamentLast - kLigamentFirst);
  return 1 - (kLigamentEndWidth + (kLigamentMaxWidth - kLigamentEndWidth) * std::sin(kPi * t));
}

Vec2 polar(double radius, double angle) { return {radius * std::cos(angle), radius * std::sin(angle)}; }

Vec2 ligamentPoint(double angle, double inset) {
  return polar(ligamentInnerRadius(angle) - inset, angle);
}

Vec2 reissnerStart() { return {kLaminaTipU, kLaminaTipHalf + kReissnerHalf}; }
Vec2 reissnerEnd() { return ligamentPoint(kReissnerWallAngle, 0); }
// Height of Reissner's membrane's mid line at u.
double reissnerV(double u) {
  Vec2 a = reissnerStart(), b = reissnerEnd();
  return a.v + (u - a.u) * (b.v - a.v) / (b.u - a.u);
}

// The section angle in [low, high] where `above(point)` changes sign along
// the ligament's inner surface (bisection; the sign must differ at the ends).
template <class F>
double ligamentCrossing(double low, double high, double inset, F above) {
  bool lowAbove = above(ligamentPoint(low, inset)) > 0;
  for (int i = 0; i < 60; ++i) {
    double mid = (low + high) / 2;
    if ((above(ligamentPoint(mid, inset)) > 0) == lowAbove)
      low = mid;
    else
      high = mid;
  }
  return (low + high) / 2;
}

// Where the line v = side * (laminaHalf(u) + gap) meets the canal wall
// (inset by the gap) on the modiolus side.
Vec2 laminaMeetsWall(double side) {
  Vec2 p{-1, 0};
  for (int i = 0; i < 20; ++i) {
    p.v = side * (laminaHalf(p.u) + kGap);
    p.u = -std::sqrt((1 - kGap) * (1 - kGap) - p.v * p.v);
  }
  return p;
}

std::vector<Vec2> arcPiece(double radius, double from, double to, int points) {
  std::vector<Vec2> piece;
  for (int i = 0; i < points; ++i) piece.push_back(polar(radius, from + (to - from) * i / (points - 1)));
  return piece;
}

std::vector<Vec2> ligamentPiece(double from, double to, double inset, int points) {
  std::vector<Vec2> piece;
  for (int i = 0; i < points; ++i) piece.push_back(ligamentPoint(from + (to - from) * i / (points - 1), inset));
  return piece;
}

// Number of outline points for a piece, at least its two ends.
int pointsFor(double base, double detail) { return std::max(2, static_cast<int>(base * detail + 0.5)); }

Outline scalaTympaniOutline(double detail) {
  const Vec2 innerCorner = laminaMeetsWall(-1);
  const double ligamentStart = kLigamentFirst - kGap;
  const double topAngle = ligamentCrossing(kLigamentFirst, 0, kGap,
                                           [](Vec2 p) { return p.v + kBasilarHalf + kGap; });
  const Vec2 top = ligamentPoint(topAngle, kGap);
  const Vec2 tipTop{kLaminaTipU + kGap, -(kBasilarHalf + kGap)};
  const Vec2 tipBottom{kLaminaTipU + kGap, -(kLaminaTipHalf + kGap)};
  Outline o;
  o.pieces.push_back(arcPiece(1 - kGap, std::atan2(innerCorner.v, innerCorner.u), ligamentStart,
                              pointsFor(40, detail)));
  o.pieces.push_back({polar(1 - kGap, ligamentStart), ligamentPoint(ligamentStart, kGap)});
  o.pieces.push_back(ligamentPiece(ligamentStart, topAngle, kGap, pointsFor(16, detail)));
  o.pieces.push_back(straightPiece(top, tipTop, pointsFor(8, detail)));
  o.pieces.push_back({tipTop, tipBottom});
  o.pieces.push_back(straightPiece(tipBottom, innerCorner, pointsFor(5, detail)));
  return o;
}

Outline scalaMediaOutline(double detail) {
  const double floorAngle = ligamentCrossing(0, kReissnerWallAngle, kGap,
                                             [](Vec2 p) { return p.v - kBasilarHalf - kGap; });
  const double roofAngle = ligamentCrossing(0, kLigamentLast, kGap, [](Vec2 p) {
    return p.v - (reissnerV(p.u) - kReissnerHalf - kGap);
  });
  const double left = kLaminaTipU + kGap;
  const Vec2 floorLeft{left, kBasilarHalf + kGap};
  const Vec2 roofLeft{left, reissnerV(left) - kReissnerHalf - kGap};
  Outline o;
  o.pieces.push_back(straightPiece(floorLeft, ligamentPoint(floorAngle, kGap), pointsFor(8, detail)));
  o.pieces.push_back(ligamentPiece(floorAngle, roofAngle, kGap, pointsFor(14, detail)));
  o.pieces.push_back(straightPiece(ligamentPoint(roofAngle, kGap), roofLeft, pointsFor(8, detail)));
  o.pieces.push_back({roofLeft, floorLeft});
  return o;
}

Outline scalaVestibuliOutline(double detail) {
  const double startAngle = ligamentCrossing(0.2, kLigamentLast, kGap, [](Vec2 p) {
    return p.v - (reissnerV(p.u) + kReissnerHalf + kGap);
  });
  const double ligamentEnd = kLigamentLast + kGap;
  const Vec2 innerCorner = laminaMeetsWall(+1);
  const double left = kLaminaTipU + kGap;
  const Vec2 tipLow{left, kLaminaTipHalf + kGap};
  const Vec2 tipHigh{left, reissnerV(left) + kReissnerHalf + kGap};
  Outline o;
  o.pieces.push_back(ligamentPiece(startAngle, ligamentEnd, kGap, pointsFor(4, detail)));
  o.pieces.push_back({ligamentPoint(ligamentEnd, kGap), polar(1 - kGap, ligamentEnd)});
  o.pieces.push_back(arcPiece(1 - kGap, ligamentEnd, std::atan2(innerCorner.v, innerCorner.u),
                              pointsFor(36, detail)));
  o.pieces.push_back(straightPiece(innerCorner, tipLow, pointsFor(5, detail)));
  o.pieces.push_back({tipLow, tipHigh});
  o.pieces.push_back(straightPiece(tipHigh, ligamentPoint(startAngle, kGap), pointsFor(8, detail)));
  return o;
}

Outline spiralLigamentOutline(double detail) {
  Outline o;
  o.pieces.push_back(arcPiece(1, kLigamentFirst, kLigamentLast, pointsFor(20, detail)));
  o.pieces.push_back({polar(1, kLigamentLast), ligamentPoint(kLigamentLast, 0)});
  o.pieces.push_back(ligamentPiece(kLigamentLast, kLigamentFirst, 0, pointsFor(20, detail)));
  o.pieces.push_back({ligamentPoint(kLigamentFirst, 0), polar(1, kLigamentFirst)});
  return o;
}

// A thin shelf from u0 to u1 around the line v = centre, with half
// thicknesses half0, half1 at its ends.
Outline shelfOutline(double u0, double u1, double centre, double half0, double half1, int points) {
  Vec2 a{u0, centre - half0}, b{u1, centre - half1}, c{u1, centre + half1}, d{u0, centre + half0};
  Outline o;
  o.pieces = {straightPiece(a, b, points), {b, c}, straightPiece(c, d, points), {d, a}};
  makeCounterClockwise(o);
  return o;
}

} // namespace

// ------------------------------------------------------------------ spiral

double canalRadius(double theta) {
  double r = sizeRadius(theta);
  if (theta < 0) r += kHookOutward * (theta / kThetaHook) * (theta / kThetaHook);
  return r;
}
double canalHalfWidth(double theta) { return kWidthPerRadius * sizeRadius(theta) + kWidthOffset; }
double canalHalfHeight(double theta) { return kHeightPerRadius * sizeRadius(theta) + kHeightOffset; }
double canalCentreZ(double theta) { return kBaseZ + kRise * theta / kThetaApex; }
double azimuthOf(double theta) { return kAzimuthOffset + theta; }

SectionFrame canalFrame(double theta) {
  const double azimuth = azimuthOf(theta);
  const Vec3 outward{std::cos(azimuth), std::sin(azimuth), 0};
  const Vec3 centre = Vec3{kAxisX, kAxisY, canalCentreZ(theta)} + canalRadius(theta) * outward;
  return {centre, outward, {0, 0, 1}, canalHalfWidth(theta), canalHalfHeight(theta)};
}

std::vector<double> thetasAtAzimuth(double azimuth) {
  std::vector<double> thetas;
  double theta = azimuth - kAzimuthOffset;
  theta -= kTwoPi * std::ceil((theta - kThetaHook) / kTwoPi); // now <= kThetaHook
  if (theta < kThetaHook) theta += kTwoPi;
  for (; theta <= kThetaApex; theta += kTwoPi) thetas.push_back(theta);
  return thetas;
}

int turnOf(double theta) {
  if (theta < kTwoPi) return 0;
  return theta < 2 * kTwoPi ? 1 : 2;
}

// ------------------------------------------------------- canal structures

ThetaRange thetaRangeOf(CanalPart part) {
  switch (part) {
  case CanalPart::ScalaTympani: return {kThetaHook, kThetaApex};
  case CanalPart::ScalaVestibuli: return {-0.25, kThetaApex}; // opens into the vestibule
  case CanalPart::ScalaMedia: return {-0.5, kThetaApex - 0.2}; // blind at both ends
  case CanalPart::BasilarMembrane: return {-0.6, kThetaApex - 0.2};
  case CanalPart::PrimaryLamina: return {-0.6, kThetaApex - 0.45}; // ends as the hamulus
  case CanalPart::SecondaryLamina: return {-0.6, 0.7 * kTwoPi}; // basal turn only
  case CanalPart::SpiralLigament: return {-0.6, kThetaApex - 0.2};
  }
  return {0, 0};
}

Outline canalOutline(CanalPart part, double detail) {
  Outline o;
  switch (part) {
  case CanalPart::ScalaTympani: o = scalaTympaniOutline(detail); break;
  case CanalPart::ScalaVestibuli: o = scalaVestibuliOutline(detail); break;
  case CanalPart::ScalaMedia: o = scalaMediaOutline(detail); break;
  case CanalPart::SpiralLigament: o = spiralLigamentOutline(detail); break;
  case CanalPart::BasilarMembrane:
    return shelfOutline(kLaminaTipU - kBasilarOverlap, kBasilarEndU, 0, kBasilarHalf,
                        kBasilarHalf, pointsFor(8, detail));
  case CanalPart::PrimaryLamina:
    return shelfOutline(kLaminaRootU, kLaminaTipU, 0, kLaminaRootHalf, kLaminaTipHalf,
                        pointsFor(8, detail));
  case CanalPart::SecondaryLamina:
    return shelfOutline(kSecondaryRootU, kSecondaryTipU, kSecondaryCentreV, kSecondaryRootHalf,
                        kSecondaryTipHalf, pointsFor(4, detail));
  }
  makeCounterClockwise(o);
  return o;
}

Tissue classifySection(Vec2 p, double theta, double minHalfThickness) {
  auto active = [theta](CanalPart part) { return thetaRangeOf(part).contains(theta); };
  auto within = [minHalfThickness](double distance, double half) {
    return std::fabs(distance) <= std::max(half, minHalfThickness);
  };
  const double u = p.u, v = p.v;
  // The lamina's root reaches into the modiolus, beyond the wall.
  if (u >= kLaminaRootU && u <= kLaminaTipU && within(v, laminaHalf(u)) &&
      active(CanalPart::PrimaryLamina))
    return Tissue::Lamina;
  const double r2 = u * u + v * v;
  if (r2 > 1) return Tissue::Outside;
  if (u >= kSecondaryTipU && within(v - kSecondaryCentreV, secondaryHalf(u)) &&
      active(CanalPart::SecondaryLamina))
    return Tissue::Lamina;
  if (u > 0) {
    const double angle = std::atan2(v, u);
    if (inLigamentAngles(angle) && r2 >= ligamentInnerRadius(angle) * ligamentInnerRadius(angle))
      return active(CanalPart::SpiralLigament) ? Tissue::Ligament : Tissue::Bone;
  }
  if (u >= kLaminaTipU - kBasilarOverlap && u <= kBasilarEndU && within(v, kBasilarHalf) &&
      active(CanalPart::BasilarMembrane))
    return Tissue::Membrane;
  if (u >= kLaminaTipU && active(CanalPart::ScalaMedia)) {
    const double roof = reissnerV(u);
    if (within(v - roof, kReissnerHalf)) return Tissue::Membrane;
    if (v > kBasilarHalf && v < roof) {
      const double t = (u - kCortiFirstU) / (kCortiLastU - kCortiFirstU);
      if (t > 0 && t < 1 && v < kBasilarHalf + kCortiHeight * std::sin(kPi * t))
        return Tissue::OrganOfCorti;
      return Tissue::Endolymph;
    }
  }
  const CanalPart scala = v < 0 ? CanalPart::ScalaTympani : CanalPart::ScalaVestibuli;
  return active(scala) ? Tissue::Perilymph : Tissue::Bone;
}

// ------------------------------------------------------------------ bone

namespace {
constexpr double kBoneBottomRadius = 5.0; // widest, around the basal turn
constexpr double kBoneTopRadius = 2.4;    // narrowest, around the apex
constexpr double kBoneSquareness = 5;     // superellipse exponent of the side profile
// Where the regions (groups) of the bone change, as a fraction of its height.
constexpr double kBoneMiddleFrom = 0.36, kBoneApicalFrom = 0.66;

double boneHeightFraction(double s) { return (1 - std::cos(kPi * s)) / 2; }

constexpr double kBumpTwoFold = 0.035, kBumpThreeFold = 0.025;

double boneRadius(double azimuth, double heightFraction) {
  return boneProfile(heightFraction) * boneBumpsAt(azimuth).at(heightFraction);
}
} // namespace

double boneProfile(double zn) {
  const double taper = kBoneBottomRadius + (kBoneTopRadius - kBoneBottomRadius) * smoothstep(zn);
  const double rounding = std::pow(
      std::max(0.0, 1 - std::pow(std::fabs(2 * zn - 1), kBoneSquareness)), 1 / kBoneSquareness);
  return taper * rounding;
}

BoneBumps boneBumpsAt(double azimuth) {
  // Gentle bumps make it look less like a lathe part: a two-fold one, and a
  // three-fold one that turns with height.
  constexpr double kTwoFoldPhase = 0.7, kThreeFoldPhase = 1.3;
  return {1 + kBumpTwoFold * std::sin(2 * azimuth + kTwoFoldPhase),
          kBumpThreeFold * std::sin(3 * azimuth + kThreeFoldPhase),
          kBumpThreeFold * std::cos(3 * azimuth + kThreeFoldPhase)};
}

double boneMaxRadius() { return kBoneBottomRadius * (1 + kBumpTwoFold + kBumpThreeFold); }

Vec3 bonePoint(double s, double a) {
  const double zn = boneHeightFraction(s);
  const double azimuth = kTwoPi * a;
  const double r = boneRadius(azimuth, zn);
  return {kAxisX + r * std::cos(azimuth), kAxisY + r * std::sin(azimuth),
          kBoneBottomZ + zn * (kBoneTopZ - kBoneBottomZ)};
}

bool boneContains(Vec3 p) {
  const double zn = (p.z - kBoneBottomZ) / (kBoneTopZ - kBoneBottomZ);
  if (zn <= 0 || zn >= 1) return false;
  const double dx = p.x - kAxisX, dy = p.y - kAxisY;
  const double r = boneRadius(std::atan2(dy, dx), zn);
  return dx * dx + dy * dy < r * r;
}

int boneRegionOf(double s) {
  const double zn = boneHeightFraction(s);
  return zn < kBoneMiddleFrom ? 0 : (zn < kBoneApicalFrom ? 1 : 2);
}

// ------------------------------------------------------- membrane and tubes

DiscSlab roundWindowDisc() {
  constexpr double kMembraneHalfThickness = 0.035; // about 70 micrometres
  constexpr double kMembraneMargin = 1.1;          // overlaps the scala's rim
  constexpr double kMembraneDome = 0.07;           // bulges towards the middle ear
  const SectionFrame frame = canalFrame(kThetaHook);
  const std::vector<Vec2> section = outlinePolygon(canalOutline(CanalPart::ScalaTympani, 1));
  Vec2 low = section[0], high = section[0];
  for (Vec2 p : section) {
    low = {std::min(low.u, p.u), std::min(low.v, p.v)};
    high = {std::max(high.u, p.u), std::max(high.v, p.v)};
  }
  const double azimuth = azimuthOf(kThetaHook);
  const Vec3 awayFromScala{std::sin(azimuth), -std::cos(azimuth), 0}; // against the spiral's run
  DiscSlab disc;
  disc.normal = awayFromScala;
  disc.axisU = frame.axisU;
  disc.axisV = frame.axisV;
  disc.radiusU = kMembraneMargin * frame.scaleU * (high.u - low.u) / 2;
  disc.radiusV = kMembraneMargin * frame.scaleV * (high.v - low.v) / 2;
  disc.halfThickness = kMembraneHalfThickness;
  disc.dome = kMembraneDome;
  disc.centre = frame.map({(low.u + high.u) / 2, (low.v + high.v) / 2}) +
                (kMembraneHalfThickness + 0.01) * awayFromScala;
  disc.rings = 16;
  disc.sectors = 96;
  disc.frontGroup = 0; // faces the middle ear
  disc.backGroup = 1;  // faces the scala
  disc.rimGroup = 2;
  return disc;
}

namespace {
constexpr double kTubeStep = 0.03; // path sampling of the thin tubes

Vec3 horizontal(double azimuth, double length) {
  return {length * std::cos(azimuth), length * std::sin(azimuth), 0};
}
Vec3 atHeight(Vec3 p, double z) { return {p.x, p.y, z}; }

// The aqueduct and the vein leave the cochlea side by side in this direction.
double outletAzimuth() { return azimuthOf(-0.45) + 0.12; }
// A point on the outlet course: `along` from the axis, `aside` to the left.
Vec3 outletPoint(double along, double aside, double z) {
  const double azimuth = outletAzimuth();
  return atHeight(Vec3{kAxisX, kAxisY, 0} + horizontal(azimuth, along) +
                      horizontal(azimuth + kPi / 2, aside),
                  z);
}

// The spiral modiolar vein runs in the modiolus, low beside the scala tympani.
constexpr double kVeinFirstTheta = -0.3, kVeinLastTheta = kThetaApex - 1.3;
Vec3 modiolarVeinPoint(double theta) {
  const double a = canalHalfWidth(theta);
  return canalFrame(theta).map({-1.25 - 0.1 / a, -0.8});
}
} // namespace

TubeCourse cochlearAqueduct() {
  // From the floor of the scala tympani near the round window, through the
  // bone and out, widening into a funnel at its far end.
  const SectionFrame start = canalFrame(-0.45);
  TubeCourse tube;
  tube.path = smoothPath({start.map({0.35, -0.55}), start.map({0.9, -1.25}),
                          outletPoint(5.4, 0.1, 0.42), outletPoint(7.8, -0.45, 0.38),
                          outletPoint(10.0, -0.9, 0.55)},
                         kTubeStep);
  tube.radius = [](double f) { return 0.05 + 0.03 * f + 0.2 * smoothstep((f - 0.75) / 0.25); };
  tube.group = [](double f) { return f < 0.35 ? 0 : 1; }; // in the bone, then outside
  return tube;
}

TubeCourse inferiorCochlearVein() {
  // Drains the modiolar vein at the base and runs beside the aqueduct.
  TubeCourse tube;
  tube.path = smoothPath({modiolarVeinPoint(kVeinFirstTheta), canalFrame(-0.25).map({-0.5, -1.45}),
                          canalFrame(-0.2).map({0.3, -1.5}), outletPoint(5.3, 0.5, 0.36),
                          outletPoint(7.7, 0.05, 0.32), outletPoint(10.3, -0.3, 0.42)},
                         kTubeStep);
  tube.radius = [](double f) { return 0.07 + 0.02 * f; };
  tube.group = [](double f) { return f < 0.3 ? 0 : 1; };
  return tube;
}

std::vector<TubeCourse> venousSystem() {
  std::vector<TubeCourse> tubes;
  constexpr double kControlStep = 0.2; // spiral angle between control points
  std::vector<Vec3> spiral;
  for (double theta = kVeinFirstTheta; theta < kVeinLastTheta; theta += kControlStep)
    spiral.push_back(modiolarVeinPoint(theta));
  spiral.push_back(modiolarVeinPoint(kVeinLastTheta));
  TubeCourse modiolar;
  modiolar.path = smoothPath(spiral, kTubeStep);
  modiolar.radius = [](double f) { return 0.055 - 0.025 * f; };
  modiolar.group = [](double) { return 0; };
  tubes.push_back(modiolar);

  // Radiating venules: from the modiolar vein round under the scala tympani
  // to the outer wall, in the bone just outside the canal.
  constexpr double kFirstVenule = 0.2, kVenuleStep = 0.6, kVenuleArc = 1.24;
  for (double theta = kFirstVenule; theta < kVeinLastTheta - 0.3; theta += kVenuleStep) {
    const SectionFrame frame = canalFrame(theta);
    std::vector<Vec3> controls{modiolarVeinPoint(theta)};
    for (double angle = -2.35; angle <= -0.5; angle += 0.45)
      controls.push_back(frame.map(polar(kVenuleArc, angle)));
    TubeCourse venule;
    venule.path = smoothPath(controls, kTubeStep);
    const double size = sizeRadius(theta) / kBaseRadius;
    venule.radius = [size](double f) { return (0.018 + 0.018 * size) * (1 - 0.3 * f); };
    const int group = turnOf(theta) == 0 ? 1 : 2;
    venule.group = [group](double) { return group; };
    tubes.push_back(venule);
  }
  return tubes;
}

} // namespace teaching
