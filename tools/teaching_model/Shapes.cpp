/*
 * Geometry helpers that turn 2-D outlines and 3-D paths into triangles in a MeshBuilder. They
 * cover outline utilities, ear-clipping triangulation, sweeps of outlines through a sequence of
 * SectionFrames with flat end caps, Catmull-Rom path smoothing with twist-free tube frames, domed
 * disc slabs and a pole-to-pole globe surface. An Outline is either one closed loop or several
 * open pieces, each ending where the next begins; outlinePolygon and sweepOutlines rely on that.
 * Each builder appends its own vertices and addresses them as offsets from the vertex count at its
 * start, so separate surfaces share no vertices and their edges stay sharp.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace teaching {

namespace {

// Two triangles for the quad a-b-c-d (given counter-clockwise from outside),
// or the mirrored pair when `flip` is set.
void addQuad(MeshBuilder& mesh, int group, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
             bool flip) {
  // Swapping two corners of each triangle reverses its winding, turning the faces the other way.
  if (flip) {
    mesh.addTriangle(group, a, c, b);
    mesh.addTriangle(group, a, d, c);
  } else {
    mesh.addTriangle(group, a, b, c);
    mesh.addTriangle(group, a, c, d);
  }
}

// The z component of (a - o) x (b - o) is positive when o, a, b turn counter-clockwise: o=(0,0),
// a=(1,0), b=(0,1) gives 1.
double cross2(Vec2 o, Vec2 a, Vec2 b) {
  return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
}

// Whether p blocks cutting the ear a-b-c off a polygon: p lies inside the
// triangle or on its new edge c-a (cutting there would leave points in a
// line, which only zero-area triangles could close).
bool blocksEar(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  // Points on edges a-b or b-c do not block the ear, but points on c-a within the tolerance do.
  constexpr double kEdgeTolerance = 1e-12;
  return cross2(a, b, p) > kEdgeTolerance && cross2(b, c, p) > kEdgeTolerance &&
         cross2(c, a, p) > -kEdgeTolerance;
}

// Flat cap over one end of a sweep, with its own vertices (sharp rim).
void addCap(MeshBuilder& mesh, const std::vector<Vec2>& polygon,
            const std::vector<std::array<int, 3>>& triangles, const SectionFrame& frame,
            int group, bool flip) {
  // Polygon index i becomes mesh vertex base + i, so the triangles from triangulatePolygon can be
  // used unchanged.
  const uint32_t base = static_cast<uint32_t>(mesh.vertexCount());
  for (Vec2 p : polygon) mesh.addVertex(frame.map(p));
  for (const auto& t : triangles) {
    uint32_t a = base + t[0], b = base + t[1], c = base + t[2];
    if (flip)
      mesh.addTriangle(group, a, c, b);
    else
      mesh.addTriangle(group, a, b, c);
  }
}

} // namespace

double signedArea(const std::vector<Vec2>& polygon) {
  // Shoelace sum, positive for counter-clockwise. The unit square (0,0),(1,0),(1,1),(0,1) sums to
  // 2, giving area 1; an empty polygon gives 0.
  double area = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    area += a.u * b.v - b.u * a.v;
  }
  return area / 2;
}

std::vector<Vec2> outlinePolygon(const Outline& outline) {
  std::vector<Vec2> polygon;
  for (const auto& piece : outline.pieces) {
    // Each corner point is shared by two pieces: keep it once.
    size_t count = outline.pieces.size() == 1 ? piece.size() : piece.size() - 1;
    polygon.insert(polygon.end(), piece.begin(), piece.begin() + static_cast<long>(count));
  }
  return polygon;
}

void makeCounterClockwise(Outline& outline) {
  if (signedArea(outlinePolygon(outline)) >= 0) return;
  // Reversing both the piece order and each piece flips the direction while keeping every piece's
  // end on the next piece's start. A zero-area outline is left as it is.
  std::reverse(outline.pieces.begin(), outline.pieces.end());
  for (auto& piece : outline.pieces) std::reverse(piece.begin(), piece.end());
}

std::vector<Vec2> straightPiece(Vec2 a, Vec2 b, int points) {
  std::vector<Vec2> piece;
  // Both ends are included, so points must be at least 2; with 3 the piece is a, the midpoint, b.
  for (int i = 0; i < points; ++i) piece.push_back(lerp(a, b, double(i) / (points - 1)));
  return piece;
}

Outline ellipseOutline(double ru, double rv, int points) {
  std::vector<Vec2> loop;
  for (int i = 0; i < points; ++i) {
    // A closed loop with no repeated end point, starting at (ru, 0) and counter-clockwise for
    // positive radii.
    double angle = kTwoPi * i / points;
    loop.push_back({ru * std::cos(angle), rv * std::sin(angle)});
  }
  return Outline{{loop}};
}

std::vector<std::array<int, 3>> triangulatePolygon(const std::vector<Vec2>& polygon) {
  // Ear clipping over a counter-clockwise polygon of at least three points; the triangles hold
  // polygon indices and keep its orientation. left holds the corners not yet cut off, and i walks
  // around them.
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> left(polygon.size());
  std::iota(left.begin(), left.end(), 0);
  constexpr double kConvexTolerance = 1e-14;
  size_t i = 0, sinceLastEar = 0;
  while (left.size() > 3) {
    const size_t m = left.size();
    int prev = left[(i + m - 1) % m], cur = left[i % m], next = left[(i + 1) % m];
    // Only strictly convex corners can be ears; reflex and straight corners are skipped.
    bool ear = cross2(polygon[prev], polygon[cur], polygon[next]) > kConvexTolerance;
    for (size_t k = 0; ear && k < m; ++k) {
      int other = left[k];
      if (other != prev && other != cur && other != next &&
          blocksEar(polygon[other], polygon[prev], polygon[cur], polygon[next]))
        ear = false;
    }
    if (ear) {
      triangles.push_back({prev, cur, next});
      // After the erase, i already points at the following corner, so it is not advanced.
      left.erase(left.begin() + static_cast<long>(i % m));
      sinceLastEar = 0;
    } else if (++sinceLastEar > m) {
      // Only degenerate (collinear) corners are left: close them as a fan.
      for (size_t k = 1; k + 1 < m; ++k) triangles.push_back({left[0], left[k], left[k + 1]});
      return triangles;
    } else {
      ++i;
    }
    i %= left.size();
  }
  triangles.push_back({left[0], left[1], left[2]});
  return triangles;
}

void sweepOutline(MeshBuilder& mesh, const Outline& outline,
                  const std::vector<SectionFrame>& frames, const std::vector<int>& ringGroup) {
  // One copy of the outline per frame gives a straight prism or tube with a constant section.
  sweepOutlines(mesh, std::vector<Outline>(frames.size(), outline), frames, ringGroup);
}

void sweepOutlines(MeshBuilder& mesh, const std::vector<Outline>& outlines,
                   const std::vector<SectionFrame>& frames, const std::vector<int>& ringGroup) {
  // Every outline must have the same pieces and point counts as the first. frames needs at least
  // two entries, and ringGroup needs one group per segment between consecutive frames. Vertices
  // are stored ring by ring, with ring r starting at first + r * perRing.
  const Outline& outline = outlines.front();
  const bool loop = outline.pieces.size() == 1;
  size_t perRing = 0;
  for (const auto& piece : outline.pieces) perRing += piece.size();

  // Counter-clockwise outlines face outward when the path runs along the
  // section plane's normal (axisU x axisV); otherwise every face is mirrored.
  const size_t mid = std::min(frames.size() / 2, frames.size() - 2);
  const Vec3 along = frames[mid + 1].origin - frames[mid].origin;
  const bool alongNormal = dot(cross(frames[mid].axisU, frames[mid].axisV), along) > 0;

  const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
  for (size_t ring = 0; ring < frames.size(); ++ring)
    for (const auto& piece : outlines[ring].pieces)
      for (Vec2 p : piece) mesh.addVertex(frames[ring].map(p));

  for (size_t ring = 0; ring + 1 < frames.size(); ++ring) {
    const uint32_t here = first + static_cast<uint32_t>(ring * perRing);
    const uint32_t there = here + static_cast<uint32_t>(perRing);
    uint32_t offset = 0;
    for (const auto& piece : outline.pieces) {
      const uint32_t n = static_cast<uint32_t>(piece.size());
      // A closed loop also has the edge from its last point back to its first; open pieces have n
      // - 1 edges.
      const uint32_t edges = loop ? n : n - 1;
      for (uint32_t j = 0; j < edges; ++j) {
        uint32_t k = (j + 1) % n;
        addQuad(mesh, ringGroup[ring], here + offset + j, here + offset + k, there + offset + k,
                there + offset + j, !alongNormal);
      }
      offset += n;
    }
  }

  // The start cap faces backwards along the path, so it gets the opposite winding from the end
  // cap. Each cap takes the group of its adjacent segment and gets its own vertices through
  // addCap.
  for (bool last : {false, true}) {
    const std::vector<Vec2> polygon = outlinePolygon(last ? outlines.back() : outlines.front());
    const auto triangles = triangulatePolygon(polygon);
    if (last)
      addCap(mesh, polygon, triangles, frames.back(), ringGroup[frames.size() - 2], !alongNormal);
    else
      addCap(mesh, polygon, triangles, frames.front(), ringGroup.front(), alongNormal);
  }
}

std::vector<PathSample> smoothPath(const std::vector<Vec3>& controls, double maxStep) {
  std::vector<Vec3> points;
  const size_t n = controls.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    // At the ends the first or last control is repeated as the missing neighbour, so the curve
    // starts and ends on the given points.
    Vec3 p0 = controls[i ? i - 1 : 0], p1 = controls[i], p2 = controls[i + 1];
    Vec3 p3 = controls[std::min(i + 2, n - 1)];
    // For example, a segment 2.5 long with maxStep 1 gets 3 steps at t = 0, 1/3 and 2/3. t = 1 is
    // left to the next segment, and the last control is appended after the loop.
    int steps = std::max(1, static_cast<int>(std::ceil(length(p2 - p1) / maxStep)));
    for (int s = 0; s < steps; ++s) {
      double t = double(s) / steps, t2 = t * t, t3 = t2 * t;
      // Uniform Catmull-Rom: passes through every control point.
      points.push_back(0.5 * (2 * p1 + t * (p2 - p0) + t2 * (2 * p0 - 5 * p1 + 4 * p2 - p3) +
                              t3 * (3 * p1 - p0 - 3 * p2 + p3)));
    }
  }
  points.push_back(controls.back());

  std::vector<PathSample> path;
  double total = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (i) total += length(points[i] - points[i - 1]);
    path.push_back({points[i], total});
  }
  // Fractions are arc length along the sampled polyline, scaled to run from 0 at the start to 1 at
  // the end; the path must have nonzero length.
  for (auto& sample : path) sample.fraction /= total;
  return path;
}

std::vector<SectionFrame> tubeFrames(const std::vector<PathSample>& path,
                                     const std::function<double(double)>& radius) {
  std::vector<SectionFrame> frames;
  Vec3 side;
  for (size_t i = 0; i < path.size(); ++i) {
    // Central difference for the tangent, one-sided at the first and last samples.
    Vec3 before = path[i ? i - 1 : 0].point, after = path[std::min(i + 1, path.size() - 1)].point;
    Vec3 tangent = normalized(after - before);
    if (i == 0) {
      // Any direction across the start; later ones follow without twisting.
      Vec3 helper = std::fabs(tangent.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
      side = normalized(cross(helper, tangent));
    } else {
      // Projecting the previous side onto the plane across the new tangent carries it along
      // without rotating about the path.
      side = normalized(side - dot(side, tangent) * tangent);
    }
    double r = radius(path[i].fraction);
    // With a unit side at right angles to the tangent, axisU x axisV equals the tangent, so
    // sweepOutlines sees the path running along the section normal and leaves faces unmirrored.
    frames.push_back({path[i].point, side, cross(tangent, side), r, r});
  }
  return frames;
}

void addDiscSlab(MeshBuilder& mesh, const DiscSlab& disc) {
  // If axisU x axisV points against disc.normal, the winding is reversed so that the front face
  // still faces along the normal.
  const bool flip = dot(cross(disc.axisU, disc.axisV), disc.normal) < 0;
  auto point = [&](double rho, double angle, double side) {
    return disc.centre +
           (rho * disc.radiusU * std::cos(angle)) * disc.axisU +
           (rho * disc.radiusV * std::sin(angle)) * disc.axisV +
           (disc.dome * (1 - rho * rho) + side * disc.halfThickness) * disc.normal;
  };
  const int S = disc.sectors;
  auto angleOf = [&](int j) { return kTwoPi * j / S; };

  // One face: a centre vertex and `rings` rings; the back face is mirrored.
  auto addFace = [&](double side, int group, bool mirrored) {
    const uint32_t centre = mesh.addVertex(point(0, 0, side));
    const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
    for (int r = 1; r <= disc.rings; ++r)
      for (int j = 0; j < S; ++j) mesh.addVertex(point(double(r) / disc.rings, angleOf(j), side));
    // j % S makes j + 1 = S wrap back to the first vertex of the ring.
    auto at = [&](int r, int j) { return first + static_cast<uint32_t>((r - 1) * S + (j % S)); };
    // The back face is mirrored relative to the front face, so the two faces point away from each
    // other.
    const bool f = flip != mirrored;
    for (int j = 0; j < S; ++j) {
      if (f)
        mesh.addTriangle(group, centre, at(1, j + 1), at(1, j));
      else
        mesh.addTriangle(group, centre, at(1, j), at(1, j + 1));
    }
    for (int r = 1; r < disc.rings; ++r)
      for (int j = 0; j < S; ++j) addQuad(mesh, group, at(r, j), at(r + 1, j), at(r + 1, j + 1), at(r, j + 1), f);
  };
  addFace(+1, disc.frontGroup, false);
  addFace(-1, disc.backGroup, true);

  // The rim: its own vertices, so the edge stays sharp.
  const uint32_t back = static_cast<uint32_t>(mesh.vertexCount());
  for (int j = 0; j < S; ++j) mesh.addVertex(point(1, angleOf(j), -1));
  const uint32_t front = static_cast<uint32_t>(mesh.vertexCount());
  for (int j = 0; j < S; ++j) mesh.addVertex(point(1, angleOf(j), +1));
  for (int j = 0; j < S; ++j) {
    uint32_t k = static_cast<uint32_t>((j + 1) % S), jj = static_cast<uint32_t>(j);
    addQuad(mesh, disc.rimGroup, back + jj, back + k, front + k, front + jj, flip);
  }
}

void addGlobeSurface(MeshBuilder& mesh, int rings, int sectors,
                     const std::function<Vec3(double, double)>& point,
                     const std::function<int(double)>& groupOf) {
  // point(s, a) takes s from 0 at the south pole to 1 at the north pole and a from 0 to 1 around
  // the axis. There are rings - 1 inner rings of sectors vertices each, so rings must be at least
  // 2.
  const uint32_t south = mesh.addVertex(point(0, 0));
  const uint32_t first = static_cast<uint32_t>(mesh.vertexCount());
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < sectors; ++j) mesh.addVertex(point(double(i) / rings, double(j) / sectors));
  const uint32_t north = mesh.addVertex(point(1, 0));
  auto at = [&](int i, int j) { return first + static_cast<uint32_t>((i - 1) * sectors + j % sectors); };

  for (int j = 0; j < sectors; ++j) {
    mesh.addTriangle(groupOf(0.5 / rings), south, at(1, j + 1), at(1, j));
    mesh.addTriangle(groupOf(1 - 0.5 / rings), at(rings - 1, j), at(rings - 1, j + 1), north);
  }
  for (int i = 1; i + 1 < rings; ++i) {
    // Each band's group is chosen at the band's middle height: with rings = 4, the bands are
    // sampled at s = 0.125, 0.375, 0.625 and 0.875.
    const int group = groupOf((i + 0.5) / rings);
    for (int j = 0; j < sectors; ++j) addQuad(mesh, group, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j), false);
  }
}

} // namespace teaching
