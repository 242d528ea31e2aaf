#pragma once
// Geometry for measuring a spiral canal from its closed surface meshes: the
// modiolar axis fitted to a traced centre-line, sections cut by half-planes
// through that axis, and volumes by the divergence theorem. No toolkit, no
// GL, and nothing that knows how a model was made: only the meshes.
#include "OrnFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace anatomy {

struct P3 {
  double x = 0, y = 0, z = 0;
};
inline P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline P3 operator*(double s, P3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline P3 cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm(P3 a) { return std::sqrt(dot(a, a)); }

// A triangle mesh whose coincident vertices are welded into one, so that
// edges shared across creases are found.
struct Mesh {
  std::vector<P3> points;
  std::vector<std::array<uint32_t, 3>> triangles;
};

// The whole surface of an ORN mesh: its last group, which lists every
// triangle once. False with `error` set when that group is missing or empty,
// or a coordinate is not a finite number.
bool meshFromOrn(const OrnMesh& orn, Mesh& mesh, std::string& error);
// Reads an ORN file with the project's reader and welds it.
bool readMesh(const std::string& path, Mesh& mesh, std::string& error);

// Volume enclosed by a closed, outward-wound mesh (divergence theorem).
double enclosedVolume(const Mesh& mesh);
// Mean of the vertices.
P3 vertexMean(const Mesh& mesh);

// A right-handed frame whose third axis is the modiolar axis.
struct Axis {
  P3 origin, e1, e2, dir;
  static Axis through(P3 origin, P3 direction);
  // Radius from the axis, azimuth around it, height along it.
  void cylindrical(P3 p, double& rho, double& azimuth, double& height) const;
  P3 point(double rho, double azimuth, double height) const;
};

// Direction of least spread of a point cloud (the axis of a flat spiral).
P3 leastSpreadDirection(const std::vector<P3>& points);

// One closed outline where a half-plane through the axis cuts a mesh, in the
// half-plane's (rho, height) coordinates.
struct Loop {
  std::vector<std::array<double, 2>> points;
  double area = 0;                 // mm^2
  double rho = 0, height = 0;      // centroid
  double minRho = 0, maxRho = 0, minHeight = 0, maxHeight = 0;
  double size() const { return std::max(maxRho - minRho, maxHeight - minHeight); }
};

// Cuts one mesh with half-planes around one axis (triangles binned by
// azimuth so that a cut visits only those near it).
class Sectioner {
public:
  Sectioner(const Mesh& mesh, const Axis& axis);
  // Every closed outline in the half-plane at `azimuth`; outlines that reach
  // the axis (that the half-plane does not cut whole) are left out.
  std::vector<Loop> cut(double azimuth) const;

private:
  const Mesh& mesh_;
  Axis axis_;
  std::vector<double> rho_, azimuth_, height_;
  std::vector<std::vector<uint32_t>> bins_;
  std::vector<uint32_t> aroundAxis_; // triangles every half-plane may cut, listed once
};

// A structure followed along the spiral: one outline per step of the
// unwrapped angle theta (radians; theta mod 2 pi is the half-plane's azimuth).
struct Station {
  double theta;
  Loop loop;
};
struct Trace {
  std::vector<Station> stations; // in order of theta
  // The station nearest `theta`, if one lies within half a step.
  const Station* at(double theta) const;
  double firstTheta() const { return stations.empty() ? 0 : stations.front().theta; }
  double lastTheta() const { return stations.empty() ? 0 : stations.back().theta; }
};

constexpr double kTraceStep = 3.14159265358979323846 / 180; // one degree

// Follows the outline found nearest (rho, height) at angle `theta` both ways
// round, from each outline to the nearest one at the next step, until the
// structure ends. Empty when nothing lies within `reach` of the start.
Trace traceFrom(const Sectioner& sectioner, double theta, double rho, double height, double reach);

// The axis refitted to a traced centre-line: its tilt from the first
// harmonic of the height along the turns, its position from the first
// harmonic of the radius. Needs more than one turn.
std::optional<Axis> refitAxis(const Axis& axis, const Trace& trace);

// Length of a polyline.
double polylineLength(const std::vector<P3>& points);

} // namespace anatomy
