#include "CochleaGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace teaching {

namespace {

// ------------------------------------------------------------------ spiral
// The canal's course and size as tables over the angle from the round window
// (alpha = theta - kThetaHook), one entry per quarter turn, interpolated
// smoothly (Catmull-Rom). Human figures (docs/ANATOMY.md): the basal turn is
// about 2.1 mm wide and the round window lies about 9 mm from the opposite
// wall (the A value), 6.5 mm across the other way (B); its height is squeezed
// by about a sixth, and the turns stacked on thin septa, so that the whole
// cochlea fits the 4.04 mm deep section volume.
constexpr double kKnotStep = kPi / 2;
constexpr int kKnots = 12;
using Table = std::array<double, kKnots>;
// Distance of the section centre from the axis: the oval basal turn, then
// the middle and apical turns.
constexpr Table kCentreRadius{4.70, 2.24, 3.35, 2.22, 2.30, 1.25, 1.42, 1.18, 1.05, 0.84, 0.70, 0.62};
constexpr Table kHalfWidth{1.28, 1.06, 1.045, 0.98, 0.88, 0.78, 0.70, 0.62, 0.55, 0.48, 0.42, 0.38};
constexpr Table kHalfHeight{0.98, 0.84, 0.80, 0.73, 0.64, 0.55, 0.48, 0.42, 0.37, 0.32, 0.28, 0.26};
// Centre height: each turn rides on the one below, a septum's thickness
// above it where they overlap.
constexpr Table kCentreZ{1.22, 1.17, 1.27, 1.39, 1.75, 2.45, 2.53, 2.75, 2.97, 3.35, 3.40, 3.45};
// Height of the partition in the section (v): high near the round window,
// where the scala tympani takes most of the canal, level from the middle turn.
constexpr Table kPartitionV{0.50, 0.30, 0.18, 0.12, 0.09, 0.08, 0.06, 0.05, 0.04, 0.04, 0.04, 0.04};
constexpr double kAzimuthOffset = 0.55; // turns the base towards +x, where the
                                        // aqueduct and vein leave the volume

double knotValue(const Table& table, double theta) {
  const double x = std::max(0.0, theta - kThetaHook) / kKnotStep;
  const int i = std::clamp(static_cast<int>(std::floor(x)), 0, kKnots - 2);
  const double f = x - i;
  const double p0 = table[std::max(i - 1, 0)], p1 = table[i], p2 = table[i + 1];
  const double p3 = table[std::min(i + 2, kKnots - 1)];
  return 0.5 * (2 * p1 + f * (p2 - p0) + f * f * (2 * p0 - 5 * p1 + 4 * p2 - p3) +
                f * f * f * (3 * p1 - p0 - 3 * p2 + p3));
}

// --------------------------------------------------------- section layout
// All in the canal section's (u, v) units: the canal wall is the unit circle.
// The lamina's root lies in the modiolus bone, this far beyond the wall at
// its own height: short of the turn above.
constexpr double kLaminaRootBeyond = 0.04;
constexpr double kLaminaRootHalf = 0.09, kLaminaTipHalf = 0.05;
constexpr double kBasilarHalf = 0.022;
constexpr double kReissnerHalf = 0.018;
// Reissner's membrane meets the outer wall this far above the ligament's crest.
constexpr double kReissnerAboveCrest = 0.8, kReissnerWallAngleMax = 0.92;
constexpr double kLimbusWidth = 0.35;      // Reissner's membrane leaves the lamina this far in
constexpr double kLimbusLift = 0.08;       // the limbus raises it off the lamina
// The spiral ligament: a crescent on the outer wall between these angles of
// the section (measured from the outward direction, upwards positive),
// thickest at its crest, where the basilar membrane is anchored.
constexpr double kLigamentFirst = -0.7, kLigamentLast = 0.96;
constexpr double kLigamentMaxWidth = 0.3, kLigamentEndWidth = 0.05;
// The secondary lamina: a shelf inside the ligament just below the basilar membrane.
constexpr double kSecondaryBelow = 0.11;
constexpr double kSecondaryRootHalf = 0.04, kSecondaryTipHalf = 0.02;
// Organ of Corti (section volume only): a mound on the basilar membrane.
constexpr double kCortiHeight = 0.2;
// Surfaces that meet stand this far apart, so that none crosses or touches
// another.
constexpr double kGap = 0.012;
// The basilar membrane's width (mm) from the round window to the apex: it
// widens, as the lamina narrows (Wever 1938; docs/ANATOMY.md).
constexpr double kBasilarBaseWidth = 0.12, kBasilarApexWidth = 0.56;

Vec2 polar(double radius, double angle) { return {radius * std::cos(angle), radius * std::sin(angle)}; }

// The section's layout at one spiral angle.
struct Layout {
  double partitionV; // mid line of lamina and basilar membrane
  double crestAngle; // of the ligament's crest
  double crestU;     // where the partition meets the ligament
  double tipU;       // the lamina's tip: the basilar membrane's inner end
  double limbusU;    // where Reissner's membrane leaves the lamina
  double rootU;      // the lamina's root

  double laminaHalf(double u) const {
    double t = std::clamp((u - rootU) / (tipU - rootU), 0.0, 1.0);
    return kLaminaRootHalf + t * (kLaminaTipHalf - kLaminaRootHalf);
  }
  double ligamentWidth(double angle) const {
    const double a = std::clamp(angle, kLigamentFirst, kLigamentLast);
    const double bump = a <= crestAngle ? std::sin(kPi / 2 * (a - kLigamentFirst) / (crestAngle - kLigamentFirst))
                                        : std::cos(kPi / 2 * (a - crestAngle) / (kLigamentLast - crestAngle));
    return kLigamentEndWidth + (kLigamentMaxWidth - kLigamentEndWidth) * bump;
  }
  // Radius of the ligament's free (inner) surface at a section angle.
  double ligamentInnerRadius(double angle) const { return 1 - ligamentWidth(angle); }
  Vec2 ligamentPoint(double angle, double inset) const {
    return polar(ligamentInnerRadius(angle) - inset, angle);
  }
  // Where the horizontal line v meets the ligament's free surface.
  double ligamentU(double v) const {
    double u = 0.7;
    for (int i = 0; i < 30; ++i) {
      const double r = ligamentInnerRadius(std::atan2(v, u));
      u = std::sqrt(std::max(0.0, r * r - v * v));
    }
    return u;
  }
  Vec2 reissnerStart() const {
    return {limbusU, partitionV + laminaHalf(limbusU) + kLimbusLift + kReissnerHalf};
  }
  double reissnerWallAngle() const { return std::min(crestAngle + kReissnerAboveCrest, kReissnerWallAngleMax); }
  Vec2 reissnerEnd() const { return ligamentPoint(reissnerWallAngle(), 0); }
  double reissnerV(double u) const {
    const Vec2 a = reissnerStart(), b = reissnerEnd();
    return a.v + (u - a.u) * (b.v - a.v) / (b.u - a.u);
  }
  double secondaryV() const { return partitionV - kSecondaryBelow; }
  double secondaryTipU() const { return ligamentU(secondaryV()) + 0.06; }
  double secondaryRootU() const {
    const double v = secondaryV();
    return std::sqrt((1 - 2 * kGap) * (1 - 2 * kGap) - v * v);
  }
  double secondaryHalf(double u) const {
    const double t = std::clamp((u - secondaryRootU()) / (secondaryTipU() - secondaryRootU()), 0.0, 1.0);
    return kSecondaryRootHalf + t * (kSecondaryTipHalf - kSecondaryRootHalf);
  }
};

double basilarWidth(double theta) {
  const double t = std::clamp((theta - kThetaHook) / (kThetaApex - kThetaHook), 0.0, 1.0);
  return kBasilarBaseWidth + (kBasilarApexWidth - kBasilarBaseWidth) * t;
}

Layout layoutAt(double theta) {
  Layout l;
  l.partitionV = knotValue(kPartitionV, theta);
  l.crestAngle = std::atan2(l.partitionV, 0.72);
  l.crestU = 0;
  l.tipU = 0;
  l.limbusU = 0;
  l.crestU = l.ligamentU(l.partitionV);
  l.rootU = -std::sqrt(std::max(0.0, 1 - l.partitionV * l.partitionV)) - kLaminaRootBeyond;
  // The free span of the basilar membrane, from the lamina's tip to the
  // crest, has the width the anatomy gives at this point of the spiral.
  l.tipU = std::max(l.crestU - (basilarWidth(theta) + kGap * canalHalfWidth(theta)) / canalHalfWidth(theta), -0.7);
  // The lamina's tip is thicker than the membrane: where the ligament leans
  // over the partition, keep the tip's corners clear of it.
  const double clearance = kLaminaTipHalf + 2 * kGap;
  l.tipU = std::min({l.tipU, l.ligamentU(l.partitionV + clearance) - 2 * kGap,
                     l.ligamentU(l.partitionV - clearance) - 2 * kGap});
  l.limbusU = std::max(l.tipU - kLimbusWidth, -0.75);
  return l;
}

// The section angle in [low, high] where `above(point)` changes sign along
// the ligament's inner surface (bisection; the sign must differ at the ends).
template <class F>
double ligamentCrossing(const Layout& l, double low, double high, double inset, F above) {
  bool lowAbove = above(l.ligamentPoint(low, inset)) > 0;
  for (int i = 0; i < 60; ++i) {
    double mid = (low + high) / 2;
    if ((above(l.ligamentPoint(mid, inset)) > 0) == lowAbove)
      low = mid;
    else
      high = mid;
  }
  return (low + high) / 2;
}

// Where the line v = partition + side * (laminaHalf(u) + gap) meets the
// canal wall (inset by the gap) on the modiolus side.
Vec2 laminaMeetsWall(const Layout& l, double side) {
  Vec2 p{-1, 0};
  for (int i = 0; i < 20; ++i) {
    p.v = l.partitionV + side * (l.laminaHalf(p.u) + kGap);
    p.u = -std::sqrt((1 - kGap) * (1 - kGap) - p.v * p.v);
  }
  return p;
}

std::vector<Vec2> arcPiece(double radius, double from, double to, int points) {
  std::vector<Vec2> piece;
  for (int i = 0; i < points; ++i) piece.push_back(polar(radius, from + (to - from) * i / (points - 1)));
  return piece;
}

std::vector<Vec2> ligamentPiece(const Layout& l, double from, double to, double inset, int points) {
  std::vector<Vec2> piece;
  for (int i = 0; i < points; ++i) piece.push_back(l.ligamentPoint(from + (to - from) * i / (points - 1), inset));
  return piece;
}

// Points on the lamina's upper (side +1) or lower (-1) face, offset by the gap.
std::vector<Vec2> laminaFacePiece(const Layout& l, double side, double fromU, double toU, int points) {
  std::vector<Vec2> piece;
  for (int i = 0; i < points; ++i) {
    const double u = fromU + (toU - fromU) * i / (points - 1);
    piece.push_back({u, l.partitionV + side * (l.laminaHalf(u) + kGap)});
  }
  return piece;
}

// Number of outline points for a piece, at least its two ends.
int pointsFor(double base, double detail) { return std::max(2, static_cast<int>(base * detail + 0.5)); }

Outline scalaTympaniOutline(const Layout& l, double detail) {
  const Vec2 innerCorner = laminaMeetsWall(l, -1);
  const double ligamentStart = kLigamentFirst - kGap;
  const double underside = l.partitionV - kBasilarHalf - kGap;
  const double topAngle = ligamentCrossing(l, kLigamentFirst, l.crestAngle + 0.3, kGap,
                                           [underside](Vec2 p) { return p.v - underside; });
  const Vec2 top = l.ligamentPoint(topAngle, kGap);
  const double tipU = l.tipU + kGap;
  const Vec2 tipTop{tipU, underside};
  Outline o;
  // Round the bottom of the wall, from the corner under the lamina (above
  // the section's centre where the partition is high).
  double cornerAngle = std::atan2(innerCorner.v, innerCorner.u);
  if (cornerAngle > 0) cornerAngle -= kTwoPi;
  o.pieces.push_back(arcPiece(1 - kGap, cornerAngle, ligamentStart, pointsFor(40, detail)));
  o.pieces.push_back({polar(1 - kGap, ligamentStart), l.ligamentPoint(ligamentStart, kGap)});
  o.pieces.push_back(ligamentPiece(l, ligamentStart, topAngle, kGap, pointsFor(16, detail)));
  o.pieces.push_back(straightPiece(top, tipTop, pointsFor(8, detail)));
  o.pieces.push_back({tipTop, {tipU, l.partitionV - (kLaminaTipHalf + kGap)}});
  std::vector<Vec2> face = laminaFacePiece(l, -1, tipU, innerCorner.u, pointsFor(6, detail));
  face.back() = innerCorner;
  o.pieces.push_back(face);
  return o;
}

Outline scalaMediaOutline(const Layout& l, double detail) {
  const double floorV = l.partitionV + kBasilarHalf + kGap;
  const double floorAngle = ligamentCrossing(l, l.crestAngle - 0.3, l.reissnerWallAngle(), kGap,
                                             [floorV](Vec2 p) { return p.v - floorV; });
  const double roofAngle = ligamentCrossing(l, l.crestAngle, kLigamentLast, kGap, [&l](Vec2 p) {
    return p.v - (l.reissnerV(p.u) - kReissnerHalf - kGap);
  });
  const double left = l.limbusU + kGap, tipU = l.tipU + kGap;
  const Vec2 roofLeft{left, l.reissnerV(left) - kReissnerHalf - kGap};
  Outline o;
  // The floor: the limbus on the lamina, down its tip, then the membrane.
  std::vector<Vec2> limbus = laminaFacePiece(l, +1, left, tipU, pointsFor(4, detail));
  o.pieces.push_back(limbus);
  o.pieces.push_back({limbus.back(), {tipU, floorV}});
  o.pieces.push_back(straightPiece({tipU, floorV}, l.ligamentPoint(floorAngle, kGap), pointsFor(8, detail)));
  o.pieces.push_back(ligamentPiece(l, floorAngle, roofAngle, kGap, pointsFor(14, detail)));
  o.pieces.push_back(straightPiece(l.ligamentPoint(roofAngle, kGap), roofLeft, pointsFor(8, detail)));
  o.pieces.push_back({roofLeft, limbus.front()});
  return o;
}

Outline scalaVestibuliOutline(const Layout& l, double detail) {
  const double startAngle = ligamentCrossing(l, l.crestAngle + 0.1, kLigamentLast, kGap, [&l](Vec2 p) {
    return p.v - (l.reissnerV(p.u) + kReissnerHalf + kGap);
  });
  const double ligamentEnd = kLigamentLast + kGap;
  const Vec2 innerCorner = laminaMeetsWall(l, +1);
  const double left = l.limbusU - kGap;
  const Vec2 high{left, l.reissnerV(left) + kReissnerHalf + kGap};
  Outline o;
  o.pieces.push_back(ligamentPiece(l, startAngle, ligamentEnd, kGap, pointsFor(4, detail)));
  o.pieces.push_back({l.ligamentPoint(ligamentEnd, kGap), polar(1 - kGap, ligamentEnd)});
  double cornerAngle = std::atan2(innerCorner.v, innerCorner.u);
  if (cornerAngle < 0) cornerAngle += kTwoPi;
  o.pieces.push_back(arcPiece(1 - kGap, ligamentEnd, cornerAngle, pointsFor(36, detail)));
  std::vector<Vec2> face = laminaFacePiece(l, +1, innerCorner.u, left, pointsFor(5, detail));
  face.front() = innerCorner;
  o.pieces.push_back(face);
  o.pieces.push_back({face.back(), high});
  o.pieces.push_back(straightPiece(high, l.ligamentPoint(startAngle, kGap), pointsFor(8, detail)));
  return o;
}

Outline spiralLigamentOutline(const Layout& l, double detail) {
  Outline o;
  o.pieces.push_back(arcPiece(1, kLigamentFirst, kLigamentLast, pointsFor(20, detail)));
  o.pieces.push_back({polar(1, kLigamentLast), l.ligamentPoint(kLigamentLast, 0)});
  o.pieces.push_back(ligamentPiece(l, kLigamentLast, kLigamentFirst, 0, pointsFor(24, detail)));
  o.pieces.push_back({l.ligamentPoint(kLigamentFirst, 0), polar(1, kLigamentFirst)});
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

double canalRadius(double theta) { return knotValue(kCentreRadius, theta); }
double canalHalfWidth(double theta) { return knotValue(kHalfWidth, theta); }
double canalHalfHeight(double theta) { return knotValue(kHalfHeight, theta); }
double canalCentreZ(double theta) { return knotValue(kCentreZ, theta); }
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

namespace {
// The scala vestibuli opens at the oval window; the partition begins just
// inside it, and ends short of the apex, where the scalae meet at the
// helicotrema.
constexpr double kOvalWindowTheta = -0.5;
constexpr double kPartitionFirst = -0.45;
constexpr double kHelicotrema = kThetaApex - 0.5;
} // namespace

ThetaRange thetaRangeOf(CanalPart part) {
  switch (part) {
  case CanalPart::ScalaTympani: return {kThetaHook, kThetaApex};
  case CanalPart::ScalaVestibuli: return {kOvalWindowTheta, kThetaApex};
  case CanalPart::ScalaMedia: return {kPartitionFirst, kHelicotrema}; // blind at both ends
  case CanalPart::BasilarMembrane: return {kPartitionFirst, kHelicotrema};
  case CanalPart::PrimaryLamina: return {kPartitionFirst, kHelicotrema - 0.25}; // ends as the hamulus
  case CanalPart::SecondaryLamina: return {kPartitionFirst, 0.7 * kTwoPi};     // basal turn only
  case CanalPart::SpiralLigament: return {kPartitionFirst, kHelicotrema};
  }
  return {0, 0};
}

Outline canalOutline(CanalPart part, double theta, double detail) {
  const Layout l = layoutAt(theta);
  Outline o;
  switch (part) {
  case CanalPart::ScalaTympani: o = scalaTympaniOutline(l, detail); break;
  case CanalPart::ScalaVestibuli: o = scalaVestibuliOutline(l, detail); break;
  case CanalPart::ScalaMedia: o = scalaMediaOutline(l, detail); break;
  case CanalPart::SpiralLigament: o = spiralLigamentOutline(l, detail); break;
  case CanalPart::BasilarMembrane:
    return shelfOutline(l.tipU + kGap, l.crestU - kGap, l.partitionV, kBasilarHalf, kBasilarHalf,
                        pointsFor(8, detail));
  case CanalPart::PrimaryLamina:
    return shelfOutline(l.rootU, l.tipU, l.partitionV, kLaminaRootHalf, kLaminaTipHalf,
                        pointsFor(8, detail));
  case CanalPart::SecondaryLamina:
    return shelfOutline(l.secondaryRootU(), l.secondaryTipU(), l.secondaryV(), kSecondaryRootHalf,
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
  const Layout l = layoutAt(theta);
  const double u = p.u, v = p.v - l.partitionV; // v from the partition
  const bool partition = active(CanalPart::PrimaryLamina);
  // The lamina's root reaches into the modiolus, beyond the wall.
  if (u >= l.rootU && u <= l.tipU && within(v, l.laminaHalf(u)) && partition) return Tissue::Lamina;
  const double r2 = u * u + p.v * p.v;
  if (r2 > 1) {
    // In the modiolus, beside the turn: the spiral ganglion in Rosenthal's
    // canal, and the nerve fibres that run from it out along the lamina.
    if (u < l.rootU && partition) {
      // (Beyond the lamina's root, so that the root still shows in bone.)
      const double du = u - (l.rootU - 0.38), dv = v + 0.02;
      if (du * du + dv * dv < 0.18 * 0.18) return Tissue::Ganglion;
      if (std::fabs(v) < 0.12 && u < l.rootU - 0.03) return Tissue::Nerve; // on into the modiolus
    }
    return Tissue::Outside;
  }
  if (u >= l.secondaryTipU() && within(p.v - l.secondaryV(), l.secondaryHalf(u)) &&
      active(CanalPart::SecondaryLamina))
    return Tissue::Lamina;
  if (u > 0) {
    const double angle = std::atan2(p.v, u);
    const double inner = l.ligamentInnerRadius(angle);
    if (angle >= kLigamentFirst && angle <= kLigamentLast && r2 >= inner * inner)
      return active(CanalPart::SpiralLigament) ? Tissue::Ligament : Tissue::Bone;
  }
  if (u >= l.tipU && u <= l.crestU && within(v, kBasilarHalf) && active(CanalPart::BasilarMembrane))
    return Tissue::Membrane;
  if (u >= l.limbusU - 0.04 && active(CanalPart::ScalaMedia)) {
    const double roof = l.reissnerV(u) - l.partitionV;
    if (u <= l.tipU && v > 0 && v < roof - kReissnerHalf) return Tissue::Lamina; // the limbus
    if (within(v - roof, kReissnerHalf)) return Tissue::Membrane;
    if (v > kBasilarHalf && v < roof) {
      const double t = (u - l.tipU) / (0.75 * (l.crestU - l.tipU));
      if (t > 0 && t < 1 && v < kBasilarHalf + kCortiHeight * std::sin(kPi * t)) return Tissue::OrganOfCorti;
      return Tissue::Endolymph;
    }
  }
  const CanalPart scala = v < 0 ? CanalPart::ScalaTympani : CanalPart::ScalaVestibuli;
  if (active(scala)) return Tissue::Perilymph;
  // Beyond the oval window the scala vestibuli's place is the vestibule's,
  // outside the capsule; at the helicotrema both scalae are open.
  if (scala == CanalPart::ScalaVestibuli && theta < kOvalWindowTheta) return Tissue::Outside;
  return theta > kHelicotrema ? Tissue::Perilymph : Tissue::Bone;
}

// ------------------------------------------------------------------ bone

namespace {
constexpr double kBoneWall = 0.16;    // the capsule around the canal, mm
constexpr double kWindowWall = 0.02;  // bone left over the end of a scala at a window, mm
constexpr double kCupula = 0.25;      // over the apex, mm
constexpr double kCoreRadius = 0.45;  // the modiolus, always inside the bone
constexpr double kSmooth = 0.04;      // rounding where two turns' walls meet, mm
constexpr double kFallAway = 3;       // how steeply the wall turns in beyond a turn
constexpr double kPoleSharpness = 12; // how square the shell's top and bottom are
// Where the regions (groups) of the bone change, as a fraction of its height.
constexpr double kBoneMiddleFrom = 0.42, kBoneApicalFrom = 0.72;

double heightFraction(double s) { return (1 - std::cos(kPi * s)) / 2; }

// The radius the thickened canal reaches at height z in the half-plane of
// spiral angle theta; far below or above it, less and less.
double canalReach(double theta, double z) {
  const double first = kThetaHook - kWindowWall / canalRadius(kThetaHook);
  const double last = kThetaApex + kCupula / canalRadius(kThetaApex);
  if (theta < first || theta > last) return -1e9;
  const double t = std::clamp(theta, kThetaHook, kThetaApex);
  const double r = canalRadius(t), a = canalHalfWidth(t) + kBoneWall, zc = canalCentreZ(t);
  double below = canalHalfHeight(t) + kBoneWall, above = below;
  // Before the oval window only the scala tympani has a wall: the part above
  // the partition is the vestibule's, outside the capsule.
  if (theta < kOvalWindowTheta - kWindowWall / r) above = layoutAt(t).partitionV * canalHalfHeight(t) + kBoneWall;
  double scale = 1;
  if (theta > kThetaApex) { // the cupula rounds off the apex
    const double f = (theta - kThetaApex) / (last - kThetaApex);
    scale = std::sqrt(std::max(0.0, 1 - f * f));
  }
  const double w = (z - zc) / ((z > zc ? above : below) * scale);
  if (std::fabs(w) <= 1) return r + a * scale * std::sqrt(1 - w * w);
  // Falls away steeply above and below, so that a groove shows between turns.
  return r - kFallAway * (std::fabs(w) - 1) * a;
}

double poleRounding(double z) {
  const double zn = (z - kBoneBottomZ) / (kBoneTopZ - kBoneBottomZ);
  if (zn <= 0 || zn >= 1) return 0;
  return std::pow(1 - std::pow(std::fabs(2 * zn - 1), kPoleSharpness), 1 / kPoleSharpness);
}

// Bone azimuths: denser where the shell steps at the two windows, so that
// the step is sharp. Built once: a table of azimuth against a in 0..1.
const std::vector<double>& boneAzimuths() {
  static std::vector<double> table;
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr int kSamples = 1 << 16;
    const double steps[2] = {azimuthOf(kThetaHook), azimuthOf(kOvalWindowTheta)};
    std::vector<double> cumulative(kSamples + 1, 0);
    for (int i = 0; i < kSamples; ++i) {
      const double azimuth = kTwoPi * (i + 0.5) / kSamples;
      double density = 1;
      for (double step : steps) {
        double d = std::remainder(azimuth - step, kTwoPi) / 0.012;
        density += 12 * std::exp(-d * d);
      }
      cumulative[i + 1] = cumulative[i] + density;
    }
    table.resize(kSamples + 1);
    int j = 0;
    for (int k = 0; k <= kSamples; ++k) {
      const double target = cumulative[kSamples] * k / kSamples;
      while (j < kSamples && cumulative[j + 1] < target) ++j;
      const double f = (target - cumulative[j]) / std::max(1e-12, cumulative[j + 1] - cumulative[j]);
      table[k] = kTwoPi * (j + std::clamp(f, 0.0, 1.0)) / kSamples;
    }
  });
  return table;
}

double boneAzimuth(double a) {
  const std::vector<double>& table = boneAzimuths();
  const double x = std::clamp(a, 0.0, 1.0) * (table.size() - 1);
  const size_t i = std::min(static_cast<size_t>(x), table.size() - 2);
  return table[i] + (x - i) * (table[i + 1] - table[i]);
}
} // namespace

double boneRadius(double z, double azimuth) {
  // A smooth maximum of the modiolus and every turn's reach at this azimuth
  // (the spiral's angles here, and those just past its ends for the walls
  // over the windows and the cupula).
  double theta = azimuth - kAzimuthOffset;
  theta -= kTwoPi * std::ceil((theta - kThetaHook + 0.5) / kTwoPi);
  double largest = kCoreRadius;
  std::array<double, 5> reach{};
  int n = 0;
  for (; theta <= kThetaApex + 0.6 && n < 5; theta += kTwoPi) {
    reach[n] = canalReach(theta, z);
    largest = std::max(largest, reach[n]);
    ++n;
  }
  double sum = std::exp((kCoreRadius - largest) / kSmooth);
  for (int i = 0; i < n; ++i) sum += std::exp((reach[i] - largest) / kSmooth);
  return (largest + kSmooth * std::log(sum)) * poleRounding(z);
}

Vec3 bonePoint(double s, double a) {
  const double z = kBoneBottomZ + heightFraction(s) * (kBoneTopZ - kBoneBottomZ);
  const double azimuth = boneAzimuth(a);
  const double r = boneRadius(z, azimuth);
  return {kAxisX + r * std::cos(azimuth), kAxisY + r * std::sin(azimuth), z};
}

bool boneContains(Vec3 p) {
  if (p.z <= kBoneBottomZ || p.z >= kBoneTopZ) return false;
  const double dx = p.x - kAxisX, dy = p.y - kAxisY;
  const double r = boneRadius(p.z, std::atan2(dy, dx));
  return dx * dx + dy * dy < r * r;
}

int boneRegionOf(double s) {
  const double zn = heightFraction(s);
  return zn < kBoneMiddleFrom ? 0 : (zn < kBoneApicalFrom ? 1 : 2);
}

double modiolusCoreRadius(double z) {
  const double bottom = canalCentreZ(0) - canalHalfHeight(0), top = canalCentreZ(kThetaApex);
  if (z > top) return 0;
  return 0.15 + 0.6 * std::clamp((top - z) / (top - bottom), 0.0, 1.0);
}

// ------------------------------------------------------- membrane and tubes

DiscSlab roundWindowDisc() {
  constexpr double kMembraneHalfThickness = 0.035; // about 70 micrometres
  constexpr double kMembraneMargin = 1.1;          // overlaps the scala's rim
  constexpr double kMembraneDome = 0.07;           // bulges towards the middle ear
  const SectionFrame frame = canalFrame(kThetaHook);
  const std::vector<Vec2> section = outlinePolygon(canalOutline(CanalPart::ScalaTympani, kThetaHook, 1));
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
                (kMembraneHalfThickness + 0.05) * awayFromScala; // in the open window, clear of its bony rim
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
  tube.path = smoothPath({start.map({0.35, -0.55}), start.map({0.9, -1.05}),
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
  tube.path = smoothPath({modiolarVeinPoint(kVeinFirstTheta), canalFrame(-0.25).map({-0.5, -1.06}),
                          canalFrame(-0.2).map({0.3, -1.06}), outletPoint(5.3, 0.5, 0.36),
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
  // to the outer wall, in the bone just outside the canal. Only under the
  // basal turn: above it the septa between the turns are too thin for them.
  constexpr double kFirstVenule = 1.0, kVenuleStep = 0.6, kVenuleArc = 1.12, kLastVenule = kTwoPi - 1.0;
  for (double theta = kFirstVenule; theta < kLastVenule; theta += kVenuleStep) {
    const SectionFrame frame = canalFrame(theta);
    std::vector<Vec3> controls{modiolarVeinPoint(theta)};
    for (double angle = -2.35; angle <= -0.5; angle += 0.45)
      controls.push_back(frame.map(polar(kVenuleArc, angle)));
    TubeCourse venule;
    venule.path = smoothPath(controls, kTubeStep);
    const double size = canalHalfWidth(theta) / canalHalfWidth(0);
    venule.radius = [size](double f) { return (0.018 + 0.018 * size) * (1 - 0.3 * f); };
    const int group = theta < kPi ? 1 : 2; // first and second half of the basal turn
    venule.group = [group](double) { return group; };
    tubes.push_back(venule);
  }
  return tubes;
}

} // namespace teaching
