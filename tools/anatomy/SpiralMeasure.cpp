/*
 * Turns an ORN surface into a welded triangle mesh and measures it in a cylindrical frame around
 * an axis. A Sectioner converts every vertex to (rho, azimuth, height) once and files each
 * triangle under the half-degree azimuth bins it spans, so that cut() intersects only nearby
 * triangles with the plane at one azimuth and joins the crossings into closed outlines. traceFrom
 * repeatedly cuts one degree further and keeps the outline nearest the previous one, and refitAxis
 * corrects the axis from how the traced centroids wobble per turn. A Sectioner keeps a reference
 * to its Mesh, so the mesh must outlive it, and a new Sectioner is needed after each change of
 * axis.
 */
#include "SpiralMeasure.h"

#include "FileBytes.h"

#include <Eigen/Dense>

#include <cstring>
#include <unistd.h>
#include <unordered_map>

namespace anatomy {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Bins are half a degree wide while kTraceStep is one degree, so consecutive trace steps fall two
// bins apart.
constexpr int kBins = 720; // half a degree each

// fmod keeps the sign of its argument, giving (-2pi, 2pi); one of the two corrections then lands
// in (-pi, pi]. Example: 3pi/2 stays 3pi/2 after fmod, exceeds pi, and becomes -pi/2.
double wrap(double angle) { // to (-pi, pi]
  angle = std::fmod(angle, kTwoPi);
  if (angle <= -kPi) angle += kTwoPi;
  if (angle > kPi) angle -= kTwoPi;
  return angle;
}

// Any azimuth, even a negative one, maps to a bin in [0, kBins). Example: -pi/2 becomes 3pi/2,
// which is 0.75 of a turn, so bin 540. The min guards a quotient that rounds up to kBins itself.
int binOf(double azimuth) {
  double a = std::fmod(azimuth, kTwoPi);
  if (a < 0) a += kTwoPi;
  return std::min(kBins - 1, static_cast<int>(a / kTwoPi * kBins));
}

// A zero vector yields +z instead of a division by zero.
P3 unit(P3 a) {
  const double n = norm(a);
  return n > 0 ? (1 / n) * a : P3{0, 0, 1};
}

} // namespace

// Only the last forward index group is read. Two vertices weld only when all twelve bytes of their
// three floats match.
bool meshFromOrn(const OrnMesh& orn, Mesh& mesh, std::string& error) {
  if (orn.groupCount < 1 || orn.forward.empty() || orn.forward.back().empty()) {
    error = "the mesh has no triangles";
    return false;
  }
  // Weld vertices by their exact position: the ORN writer gives each side of
  // a crease its own vertex, but a section must walk across it.
  mesh = Mesh{};
  std::unordered_map<std::string, uint32_t> ids;
  std::vector<uint32_t> welded(static_cast<size_t>(orn.vertexCount));
  for (int32_t i = 0; i < orn.vertexCount; ++i) {
    const std::string key(reinterpret_cast<const char*>(&orn.positions[3 * static_cast<size_t>(i)]),
                          3 * sizeof(float));
    // A new key receives the next index in mesh.points. A repeated position reuses the first
    // index, so only the first occurrence of a position is checked for finiteness.
    auto [it, fresh] = ids.emplace(key, static_cast<uint32_t>(mesh.points.size()));
    if (fresh) {
      const P3 p{orn.positions[3 * i], orn.positions[3 * i + 1], orn.positions[3 * i + 2]};
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        error = "vertex " + std::to_string(i) + " has a coordinate that is not a finite number";
        return false;
      }
      mesh.points.push_back(p);
    }
    welded[i] = it->second;
  }
  const std::vector<uint32_t>& all = orn.forward.back();
  // Trailing indices that do not make up a whole triangle are ignored.
  for (size_t t = 0; t + 2 < all.size(); t += 3) {
    // parseOrn has checked the indices; an in-memory mesh may not have been.
    if (all[t] >= welded.size() || all[t + 1] >= welded.size() || all[t + 2] >= welded.size()) {
      error = "a triangle names a vertex that does not exist";
      return false;
    }
    mesh.triangles.push_back({welded[all[t]], welded[all[t + 1]], welded[all[t + 2]]});
  }
  return true;
}

// The descriptor is closed whether or not reading succeeded. The error text comes from whichever
// step failed first.
bool readMesh(const std::string& path, Mesh& mesh, std::string& error) {
  uint64_t size = 0;
  const int fd = openRegularFd(path.c_str(), size, error);
  if (fd < 0) return false;
  OrnMesh orn;
  const bool ok = readOrnFile(fd, size, orn, error);
  ::close(fd);
  return ok && meshFromOrn(orn, mesh, error);
}

// Each triple product is six times the signed volume of the tetrahedron formed by the origin and
// the triangle. Summing them cancels the origin's position for a closed mesh, and an inward-wound
// mesh gives a negative result.
double enclosedVolume(const Mesh& mesh) {
  double volume = 0;
  for (const auto& t : mesh.triangles)
    volume += dot(mesh.points[t[0]], cross(mesh.points[t[1]], mesh.points[t[2]]));
  return volume / 6;
}

P3 vertexMean(const Mesh& mesh) {
  P3 sum;
  for (P3 p : mesh.points) sum = sum + p;
  // An empty mesh yields the zero vector.
  return mesh.points.empty() ? sum : (1.0 / mesh.points.size()) * sum;
}

Axis Axis::through(P3 origin, P3 direction) {
  Axis a;
  a.origin = origin;
  a.dir = unit(direction);
  // Any first axis perpendicular to dir; the second completes a right-handed frame.
  const P3 helper = std::fabs(a.dir.x) < 0.9 ? P3{1, 0, 0} : P3{0, 1, 0};
  a.e1 = unit(helper - dot(helper, a.dir) * a.dir);
  a.e2 = cross(a.dir, a.e1);
  return a;
}

// The azimuth comes from atan2, so it lies in (-pi, pi], measured from e1 towards e2.
void Axis::cylindrical(P3 p, double& rho, double& azimuth, double& height) const {
  const P3 d = p - origin;
  const double x = dot(d, e1), y = dot(d, e2);
  rho = std::hypot(x, y);
  azimuth = std::atan2(y, x);
  height = dot(d, dir);
}

P3 Axis::point(double rho, double azimuth, double height) const {
  return origin + (rho * std::cos(azimuth)) * e1 + (rho * std::sin(azimuth)) * e2 + height * dir;
}

// Builds the scatter matrix of the points about their mean and returns the eigenvector with the
// smallest eigenvalue. Its sign is whatever the solver gives.
P3 leastSpreadDirection(const std::vector<P3>& points) {
  if (points.empty()) return {0, 0, 1};
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();
  for (P3 p : points) mean += Eigen::Vector3d(p.x, p.y, p.z);
  mean /= static_cast<double>(points.size());
  Eigen::Matrix3d spread = Eigen::Matrix3d::Zero();
  for (P3 p : points) {
    const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - mean;
    spread += d * d.transpose();
  }
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(spread);
  const Eigen::Vector3d least = solver.eigenvectors().col(0); // eigenvalues ascend
  return {least.x(), least.y(), least.z()};
}

// ----------------------------------------------------------------- sections

Sectioner::Sectioner(const Mesh& mesh, const Axis& axis) : mesh_(mesh), axis_(axis), bins_(kBins) {
  // Stores every vertex's cylindrical coordinates, which cut() reuses for every azimuth.
  const size_t n = mesh.points.size();
  rho_.resize(n);
  azimuth_.resize(n);
  height_.resize(n);
  for (size_t i = 0; i < n; ++i) axis.cylindrical(mesh.points[i], rho_[i], azimuth_[i], height_[i]);
  for (uint32_t t = 0; t < mesh.triangles.size(); ++t) {
    const auto& v = mesh.triangles[t];
    const double a0 = azimuth_[v[0]];
    // A triangle's corner azimuths are taken relative to its first corner, so a triangle lying
    // across the pi/-pi seam still gets a small, continuous span.
    const double d1 = wrap(azimuth_[v[1]] - a0), d2 = wrap(azimuth_[v[2]] - a0);
    const double low = std::min({0.0, d1, d2}), high = std::max({0.0, d1, d2});
    // Spans up to a quarter turn are binned. Wider ones can only occur around the axis, and every
    // cut checks them.
    if (high - low > kPi / 2) { // around the axis itself: every half-plane may cut it
      aroundAxis_.push_back(t);
      continue;
    }
    // Half a bin of margin: a triangle whose corner lies on a bin's edge
    // must be found from either side of it.
    const int first = static_cast<int>(std::floor((a0 + low) / kTwoPi * kBins - 0.5));
    // Bin bounds widened by half a bin. Example: a0 = 0 and a span of -0.01 to 0.01 rad gives
    // first = floor(-1.146 - 0.5) = -2 and last = floor(1.146 + 0.5) = 1; the modulo wraps these
    // to bins 718, 719, 0 and 1.
    const int last = static_cast<int>(std::floor((a0 + high) / kTwoPi * kBins + 0.5));
    for (int b = first; b <= last; ++b) bins_[((b % kBins) + kBins) % kBins].push_back(t);
  }
}

// Intersects the full plane containing the axis and the given azimuth, then keeps only loops lying
// entirely at rho > 0, that is, in the requested half-plane.
std::vector<Loop> Sectioner::cut(double azimuth) const {
  const double c = std::cos(azimuth), s = std::sin(azimuth);
  struct Crossing {
    double rho, height;
  };
  // A crossing point is known by the mesh edge it lies on, so the segments
  // of neighbouring triangles join exactly.
  auto edgeKey = [](uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
  };
  std::unordered_map<uint64_t, Crossing> crossings;
  std::unordered_map<uint64_t, std::vector<uint64_t>> links; // edge -> edges it joins
  auto side = [&](uint32_t i, double& x, double& y) {
    x = rho_[i] * std::cos(azimuth_[i]);
    y = rho_[i] * std::sin(azimuth_[i]);
    return -x * s + y * c; // signed distance from the full plane
  };
  for (const std::vector<uint32_t>* list : {&bins_[binOf(azimuth)], &aroundAxis_}) {
    for (uint32_t t : *list) {
      const auto& v = mesh_.triangles[t];
      double x[3], y[3], d[3];
      for (int k = 0; k < 3; ++k) d[k] = side(v[k], x[k], y[k]);
      uint64_t ends[2];
      int found = 0;
      for (int k = 0; k < 3; ++k) {
        const int j = (k + 1) % 3;
        // A corner at distance exactly 0 counts as positive. Sign changes around three corners are
        // even, so each triangle yields either 0 or 2 crossings.
        if ((d[k] >= 0) == (d[j] >= 0)) continue;
        const double f = d[k] / (d[k] - d[j]);
        const double px = x[k] + f * (x[j] - x[k]), py = y[k] + f * (y[j] - y[k]);
        const uint64_t key = edgeKey(v[k], v[j]);
        // The rho stored is the projection onto the direction (cos, sin) of the azimuth, so it is
        // negative on the opposite half of the plane.
        crossings[key] = {px * c + py * s, height_[v[k]] + f * (height_[v[j]] - height_[v[k]])};
        if (found < 2) ends[found++] = key;
      }
      if (found != 2) continue;
      links[ends[0]].push_back(ends[1]);
      links[ends[1]].push_back(ends[0]);
    }
  }

  std::vector<Loop> loops;
  std::unordered_map<uint64_t, bool> used;
  // Each crossing edge links to the crossings of the triangles sharing it. The walk follows the
  // link it did not come from, and guard bounds it to one pass over all the edges.
  for (const auto& [start, next] : links) {
    if (used[start]) continue;
    Loop loop;
    bool closed = false, inHalf = true;
    uint64_t previous = start, here = start;
    for (size_t guard = 0; guard <= links.size(); ++guard) {
      used[here] = true;
      const Crossing& p = crossings[here];
      if (p.rho <= 0) inHalf = false;
      loop.points.push_back({p.rho, p.height});
      const auto& out = links[here];
      // An edge with one or more than two links lies on an open or non-manifold part of the
      // surface.
      if (out.size() != 2) break; // an open or non-manifold edge: no loop
      const uint64_t following = out[0] == previous ? out[1] : out[0];
      previous = here;
      here = following;
      if (here == start) {
        closed = true;
        break;
      }
      if (used[here]) break;
    }
    if (!closed || !inHalf || loop.points.size() < 3) continue;
    double area = 0, cr = 0, ch = 0;
    loop.minRho = loop.minHeight = 1e300;
    loop.maxRho = loop.maxHeight = -1e300;
    // Shoelace formula: w is twice the signed area of each edge's triangle with the origin.
    // Example: the loop (0,0), (1,0), (0,1) gives area 1 and cr 1, so rho = 1/3 and area/2 = 0.5.
    for (size_t i = 0; i < loop.points.size(); ++i) {
      const auto& a = loop.points[i];
      const auto& b = loop.points[(i + 1) % loop.points.size()];
      const double w = a[0] * b[1] - b[0] * a[1];
      area += w;
      cr += (a[0] + b[0]) * w;
      ch += (a[1] + b[1]) * w;
      loop.minRho = std::min(loop.minRho, a[0]);
      loop.maxRho = std::max(loop.maxRho, a[0]);
      loop.minHeight = std::min(loop.minHeight, a[1]);
      loop.maxHeight = std::max(loop.maxHeight, a[1]);
    }
    // Skips degenerate loops, which would otherwise divide the centroid by zero.
    if (std::fabs(area) < 1e-12) continue;
    loop.rho = cr / (3 * area);
    loop.height = ch / (3 * area);
    loop.area = std::fabs(area) / 2;
    loops.push_back(std::move(loop));
  }
  return loops;
}

// ------------------------------------------------------------------ tracing

const Station* Trace::at(double theta) const {
  // Computes the index by rounding, which relies on stations being exactly kTraceStep apart from
  // the front, as traceFrom builds them. Example: a query 2.4 steps past the front maps to index
  // 2, which lies 0.4 of a step away and is accepted.
  if (stations.empty()) return nullptr;
  const double index = std::round((theta - stations.front().theta) / kTraceStep);
  if (index < 0 || index >= static_cast<double>(stations.size())) return nullptr;
  const Station& s = stations[static_cast<size_t>(index)];
  return std::fabs(s.theta - theta) <= kTraceStep / 2 + 1e-9 ? &s : nullptr;
}

namespace {

// A loop exactly at reach is not accepted, and ties keep the earlier loop.
const Loop* nearest(const std::vector<Loop>& loops, double rho, double height, double reach) {
  const Loop* best = nullptr;
  double bestDistance = reach;
  for (const Loop& l : loops) {
    const double d = std::hypot(l.rho - rho, l.height - height);
    if (d < bestDistance) {
      bestDistance = d;
      best = &l;
    }
  }
  return best;
}

// A structure's outline moves little from one degree to the next; anything
// further is another turn or another structure.
double followReach(const Loop& previous) { return std::max(0.15, 0.6 * previous.size()); }

} // namespace

// Each direction restarts from the start outline. Backward stations are gathered outwards and then
// reversed, so the result runs in ascending theta with the start between the two halves.
Trace traceFrom(const Sectioner& sectioner, double theta, double rho, double height, double reach) {
  Trace trace;
  const std::vector<Loop> first = sectioner.cut(theta);
  const Loop* start = nearest(first, rho, height, reach);
  if (!start) return trace;
  constexpr int kMaxSteps = 360 * 8; // no spiral of the ear turns this far
  std::vector<Station> backward;
  for (int direction : {-1, +1}) {
    Loop previous = *start;
    for (int step = 1; step < kMaxSteps; ++step) {
      const double t = theta + direction * step * kTraceStep;
      const std::vector<Loop> loops = sectioner.cut(t);
      const Loop* next = nearest(loops, previous.rho, previous.height, followReach(previous));
      // A sliver of an end cap is not a section of the structure.
      if (!next || next->area < 0.25 * previous.area) break;
      previous = *next;
      (direction < 0 ? backward : trace.stations).push_back({t, *next});
    }
  }
  std::reverse(backward.begin(), backward.end());
  backward.push_back({theta, *start});
  backward.insert(backward.end(), trace.stations.begin(), trace.stations.end());
  trace.stations = std::move(backward);
  return trace;
}

// At least 38 stations and 1.2 turns are required, so that 15 stations can be dropped from each
// end and still leave more rows than the 6 unknowns.
std::optional<Axis> refitAxis(const Axis& axis, const Trace& trace) {
  // The outlines near the ends cut the end caps: leave them out.
  constexpr size_t kEnd = 15;
  if (trace.stations.size() < 2 * kEnd + 8 || trace.lastTheta() - trace.firstTheta() < 1.2 * kTwoPi)
    return std::nullopt;
  const std::vector<Station> stations(trace.stations.begin() + kEnd, trace.stations.end() - kEnd);
  const size_t n = stations.size();
  // Smooth change along the spiral (a polynomial in theta) plus one
  // harmonic per turn: the harmonic of the height is the axis's tilt, that
  // of the radius its offset.
  constexpr int kDegree = 3;
  const double mid = (stations.front().theta + stations.back().theta) / 2;
  const double span = std::max(1.0, (stations.back().theta - stations.front().theta) / 2);
  Eigen::MatrixXd radialDesign(n, kDegree + 3), heightDesign(n, kDegree + 3);
  Eigen::VectorXd rho(n), height(n);
  for (size_t i = 0; i < n; ++i) {
    const Station& s = stations[i];
    // Theta is mapped to about [-1, 1] so the cubic's columns stay comparable in size.
    const double t = (s.theta - mid) / span;
    const auto row = static_cast<Eigen::Index>(i);
    double power = 1;
    for (int k = 0; k <= kDegree; ++k, power *= t) radialDesign(row, k) = heightDesign(row, k) = power;
    radialDesign(row, kDegree + 1) = std::cos(s.theta);
    radialDesign(row, kDegree + 2) = std::sin(s.theta);
    // The height varies with x, y: a slope times the radius.
    heightDesign(row, kDegree + 1) = s.loop.rho * std::cos(s.theta);
    heightDesign(row, kDegree + 2) = s.loop.rho * std::sin(s.theta);
    rho(row) = s.loop.rho;
    height(row) = s.loop.height;
  }
  const Eigen::VectorXd radial = radialDesign.colPivHouseholderQr().solve(rho);
  const Eigen::VectorXd vertical = heightDesign.colPivHouseholderQr().solve(height);
  // A rank-deficient or ill-conditioned fit can yield non-finite coefficients, in which case no
  // axis is returned.
  if (!radial.allFinite() || !vertical.allFinite()) return std::nullopt;
  // A centroid at true radius R around a centre offset by (a, b) reads as rho ≈ R + a cos + b sin,
  // so the harmonic coefficients give the centre's offset along e1 and e2.
  const P3 origin = axis.origin + radial(kDegree + 1) * axis.e1 + radial(kDegree + 2) * axis.e2;
  // A height slope of (p, q) across the plane means the true axis leans by those amounts.
  // Subtracting them from dir tilts it, and through() normalises the result.
  const P3 direction = axis.dir - vertical(kDegree + 1) * axis.e1 - vertical(kDegree + 2) * axis.e2;
  return Axis::through(origin, direction);
}

// Fewer than two points give a length of 0.
double polylineLength(const std::vector<P3>& points) {
  double total = 0;
  for (size_t i = 1; i < points.size(); ++i) total += norm(points[i] - points[i - 1]);
  return total;
}

} // namespace anatomy
