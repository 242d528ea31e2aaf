#pragma once
// Generic closed-surface builders: a 2-D outline swept through a series of
// section frames (canals, sheets, tubes), a domed disc slab, and a surface
// parametrised like a globe (pole to pole). Every builder closes its surface
// and winds it counter-clockwise seen from outside.
#include "MeshBuilder.h"
#include "Vec3.h"

#include <array>
#include <functional>
#include <vector>

namespace teaching {

// A closed 2-D outline made of smooth pieces. Consecutive pieces meet at a
// corner: the last point of one piece is the first of the next (and the last
// of the last piece the first of the first). A single piece is a smooth loop
// whose points are not repeated. Corners get their own vertices on each
// side, so the shading stays sharp there.
struct Outline {
  std::vector<std::vector<Vec2>> pieces;
};

// Makes the outline counter-clockwise in (u, v) (reverses it if needed).
void makeCounterClockwise(Outline& outline);
// Signed area in (u, v); positive for counter-clockwise.
double signedArea(const std::vector<Vec2>& polygon);
// The outline's points once each, in order.
std::vector<Vec2> outlinePolygon(const Outline& outline);
// Points on a straight piece from a to b, both included.
std::vector<Vec2> straightPiece(Vec2 a, Vec2 b, int points);
// A smooth loop: an ellipse of radii ru, rv around the origin.
Outline ellipseOutline(double ru, double rv, int points);

// Triangulates a simple counter-clockwise polygon (ear clipping); the
// triangles are counter-clockwise too.
std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Vec2>& polygon);

// Where a section of a swept shape lies: (u, v) maps to
// origin + scaleU * u * axisU + scaleV * v * axisV.
struct SectionFrame {
  Vec3 origin, axisU, axisV;
  double scaleU = 1, scaleV = 1;
  Vec3 map(Vec2 p) const { return origin + (scaleU * p.u) * axisU + (scaleV * p.v) * axisV; }
};

// Sweeps `outline` through `frames` (at least two) and closes both ends with
// flat caps. Side triangles between frame i and i+1 go to ringGroup[i]; the
// caps take the groups of their neighbouring ring.
void sweepOutline(MeshBuilder& mesh, const Outline& outline,
                  const std::vector<SectionFrame>& frames, const std::vector<int>& ringGroup);
// The same with an outline of its own for each frame (the section changes
// along the path); every outline has the same pieces with the same numbers
// of points.
void sweepOutlines(MeshBuilder& mesh, const std::vector<Outline>& outlines,
                   const std::vector<SectionFrame>& frames, const std::vector<int>& ringGroup);

// A smooth curve through `controls` (Catmull-Rom), sampled at most `maxStep`
// apart. `fraction` runs from 0 at the first control point to 1 at the last,
// in proportion to length.
struct PathSample {
  Vec3 point;
  double fraction;
};
std::vector<PathSample> smoothPath(const std::vector<Vec3>& controls, double maxStep);

// Section frames that follow a path without twisting (parallel transport),
// with a circular section of the given radius at each sample.
std::vector<SectionFrame> tubeFrames(const std::vector<PathSample>& path,
                                     const std::function<double(double fraction)>& radius);

// A thin disc slab, slightly domed towards `normal`: two elliptic faces
// (radii radiusU, radiusV in the plane of axisU, axisV, which must be
// perpendicular to normal) 2 * halfThickness apart, joined by a rim.
struct DiscSlab {
  Vec3 centre, axisU, axisV, normal;
  double radiusU = 1, radiusV = 1, halfThickness = 0.01, dome = 0;
  int rings = 10, sectors = 40;
  int frontGroup = 0, backGroup = 0, rimGroup = 0;
};
void addDiscSlab(MeshBuilder& mesh, const DiscSlab& disc);

// A closed surface parametrised like a globe: point(s, a) with s from 0 (one
// pole) to 1 (the other) and a from 0 to 1 once around. With the poles on a
// vertical axis, s rising upwards and a turning counter-clockwise seen from
// above, the surface faces outward. groupOf(s) picks the band's group.
void addGlobeSurface(MeshBuilder& mesh, int rings, int sectors,
                     const std::function<Vec3(double s, double a)>& point,
                     const std::function<int(double s)>& groupOf);

} // namespace teaching
