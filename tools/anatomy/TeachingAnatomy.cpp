#include "TeachingAnatomy.h"

#include "TeachingSetLayout.h"

#include <cstdio>

namespace anatomy {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// The published values (see docs/ANATOMY.md for the sources in full).
struct Published {
  const char* name;
  double low, high;
  const char* unit;
  const char* published;
  const char* source;
};
const Published kTurns{"turns (round window to apex)", 2.29, 2.85, "", "2.57 +- 0.28", "Ahmadi et al. 2021"};
const Published kA{"A value", 8.43, 10.4, "mm", "9.23 (8.43-10.4)", "systematic review of cochlear size"};
const Published kB{"B value", 5.87, 7.17, "mm", "6.52 (+-10% accepted)", "systematic review of cochlear size"};
const Published kHeight{"height of the scalae", 2.8, 6.9, "mm", "5.14 (2.8-6.9)", "systematic review of cochlear size"};
const Published kLumenWidth{"basal lumen width (180 deg)", 1.78, 2.40, "mm", "2.09 (+-15% accepted)", "docs/ANATOMY.md (3)"};
const Published kLumenHeight{"basal lumen height (180 deg)", 1.47, 2.25, "mm", "1.96 (-25%/+15% accepted)", "docs/ANATOMY.md (3)"};
const Published kCorti{"organ of Corti length", 28.2, 36.4, "mm", "33.0 (28.2-36.4)", "docs/ANATOMY.md (3)"};
const Published kLateral{"lateral wall length", 37.1, 45.3, "mm", "41.2 (+-10% accepted)", "Erixon & Rask-Andersen 2013"};
const Published kArea0{"scala tympani area at 0 deg", 1.69, 2.89, "mm2", "2.29 +- 0.60", "docs/ANATOMY.md (3)"};
const Published kArea180{"scala tympani area at 180 deg", 1.25, 1.51, "mm2", "1.38 +- 0.13", "docs/ANATOMY.md (3)"};
const Published kVolume{"scala tympani volume", 27, 41, "uL", "34 +- 7", "docs/ANATOMY.md (3)"};
const Published kBmBase{"basilar membrane width, base (5%)", 0.10, 0.16, "mm", "0.10-0.16", "Wever 1938"};
const Published kBmApex{"basilar membrane width, apex (95%)", 0.42, 0.65, "mm", "0.42-0.65", "Wever 1938"};

Figure figure(const Published& p, double value) {
  return {p.name, value, p.low, p.high, p.unit, p.published, p.source};
}

// Angles measured from the round window, towards the apex.
struct Turning {
  double roundWindowTheta; // unwrapped angle of the round window on the traces' branch
  int sense;               // +1 when the spiral runs to larger theta
  double theta(double degrees) const { return roundWindowTheta + sense * degrees * kPi / 180; }
  double degrees(double theta) const { return sense * (theta - roundWindowTheta) * 180 / kPi; }
};

// Extents of the canal's lumen (all the scalae and the ligament) at theta.
struct CanalSection {
  bool found = false;
  double minRho = 1e300, maxRho = -1e300, minHeight = 1e300, maxHeight = -1e300;
  void add(const Station* s) {
    if (!s) return;
    found = true;
    minRho = std::min(minRho, s->loop.minRho);
    maxRho = std::max(maxRho, s->loop.maxRho);
    minHeight = std::min(minHeight, s->loop.minHeight);
    maxHeight = std::max(maxHeight, s->loop.maxHeight);
  }
};

struct Traces {
  Trace tympani, vestibuli, media, basilar, lamina, ligament;
  CanalSection canalAt(double theta) const {
    CanalSection c;
    for (const Trace* t : {&tympani, &vestibuli, &media, &ligament}) c.add(t->at(theta));
    return c;
  }
};

// The trace of the scala tympani from its basal end at the round window:
// from the section nearest the window's centre within 30 degrees of it (the
// scala may end a little short of the window, and the next turn passes close
// by at the window's own azimuth).
Trace traceTympani(const Sectioner& sectioner, const Axis& axis, P3 roundWindow) {
  double rho, azimuth, height;
  axis.cylindrical(roundWindow, rho, azimuth, height);
  constexpr double kReach = 2.0; // mm from the round window's centre
  double bestTheta = 0, bestDistance = kReach;
  for (int k = -30; k <= 30; ++k) {
    const double theta = azimuth + k * kTraceStep;
    for (const Loop& l : sectioner.cut(theta)) {
      const double d = norm(axis.point(l.rho, theta, l.height) - roundWindow);
      if (d < bestDistance) {
        bestDistance = d;
        bestTheta = theta;
      }
    }
  }
  if (bestDistance >= kReach) return {};
  return traceFrom(sectioner, bestTheta, rho, height, kReach);
}

// The trace starts from the round window's own azimuth, so that azimuth
// is on the trace's branch of unwrapped angles as it stands.
Turning turningOf(const Trace& tympani, const Axis& axis, P3 roundWindow) {
  double rho, azimuth, height;
  axis.cylindrical(roundWindow, rho, azimuth, height);
  const int sense = tympani.lastTheta() - azimuth >= azimuth - tympani.firstTheta() ? 1 : -1;
  return {azimuth, sense};
}

// A point of the basal end that does not depend on the round window mesh.
P3 basalReference(const TeachingMeshes& meshes, const Axis& axis) {
  if (meshes.haveRoundWindow) return vertexMean(meshes.roundWindow);
  // Without it: the point of the scala tympani farthest from the axis.
  P3 best = meshes.scalaTympani.points.front();
  double bestRho = -1;
  for (P3 p : meshes.scalaTympani.points) {
    double rho, azimuth, height;
    axis.cylindrical(p, rho, azimuth, height);
    if (rho > bestRho) {
      bestRho = rho;
      best = p;
    }
  }
  return best;
}

void heightRange(const Mesh& m, const Axis& axis, double& low, double& high) {
  for (P3 p : m.points) {
    double rho, azimuth, height;
    axis.cylindrical(p, rho, azimuth, height);
    low = std::min(low, height);
    high = std::max(high, height);
  }
}

std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d);
  return buffer;
}

} // namespace

bool readTeachingMeshes(const std::string& directory, TeachingMeshes& meshes, std::string& error) {
  struct Role {
    int index; // in the teaching set's table
    Mesh* mesh;
  };
  const Role roles[] = {{2, &meshes.scalaTympani}, {3, &meshes.scalaVestibuli}, {0, &meshes.scalaMedia},
                        {1, &meshes.basilarMembrane}, {6, &meshes.lamina}, {8, &meshes.ligament}};
  for (const Role& r : roles) {
    const std::string path = directory + "/" + teaching_set::kSurfaces[r.index].fileName;
    if (!readMesh(path, *r.mesh, error)) {
      error = path + ": " + error;
      return false;
    }
  }
  std::string ignored;
  meshes.haveRoundWindow =
      readMesh(directory + "/" + teaching_set::kSurfaces[4].fileName, meshes.roundWindow, ignored);
  return true;
}

bool measureTeachingSet(const TeachingMeshes& meshes, Measurement& out, std::string& error) {
  out = Measurement{};
  // First guess: the spiral is flatter than it is wide.
  std::vector<P3> cloud = meshes.scalaTympani.points;
  cloud.insert(cloud.end(), meshes.scalaVestibuli.points.begin(), meshes.scalaVestibuli.points.end());
  if (cloud.empty()) {
    error = "the scalae have no vertices";
    return false;
  }
  P3 centre;
  for (P3 p : cloud) centre = centre + p;
  centre = (1.0 / cloud.size()) * centre;
  Axis axis = Axis::through(centre, leastSpreadDirection(cloud));

  // Refine on the scala tympani's centre-line until the axis settles.
  Trace tympani;
  for (int round = 0; round < 6; ++round) {
    const Sectioner sectioner(meshes.scalaTympani, axis);
    tympani = traceTympani(sectioner, axis, basalReference(meshes, axis));
    if (tympani.stations.empty()) {
      error = "the scala tympani cannot be followed from its basal end";
      return false;
    }
    const std::optional<Axis> next = refitAxis(axis, tympani);
    if (!next) {
      error = "the scala tympani makes less than one and a fifth turns: no axis can be fitted";
      return false;
    }
    const double moved = norm(cross(next->origin - axis.origin, axis.dir)) + norm(next->dir - axis.dir);
    axis = *next;
    if (moved < 1e-4) break;
  }
  // The axis points from the base to the apex.
  const Sectioner tympaniCuts(meshes.scalaTympani, axis);
  tympani = traceTympani(tympaniCuts, axis, basalReference(meshes, axis));
  if (tympani.stations.size() < 2) {
    error = "the scala tympani cannot be followed from its basal end";
    return false;
  }
  Turning turning = turningOf(tympani, axis, basalReference(meshes, axis));
  const Station& apical = turning.sense > 0 ? tympani.stations.back() : tympani.stations.front();
  const Station& basal = turning.sense > 0 ? tympani.stations.front() : tympani.stations.back();
  if (apical.loop.height < basal.loop.height) {
    axis = Axis::through(axis.origin, -1.0 * axis.dir);
    const Sectioner flipped(meshes.scalaTympani, axis);
    tympani = traceTympani(flipped, axis, basalReference(meshes, axis));
    turning = turningOf(tympani, axis, basalReference(meshes, axis));
  }
  out.axis = axis;
  {
    double rho, height;
    axis.cylindrical(basalReference(meshes, axis), rho, out.roundWindowAzimuth, height);
  }

  // Every other structure, from where it lies beside the scala tympani half
  // a turn from the round window.
  Traces traces;
  traces.tympani = tympani;
  const Station* anchor = tympani.at(turning.theta(180));
  if (!anchor) {
    error = "the scala tympani does not reach half a turn from the round window";
    return false;
  }
  const struct {
    const Mesh* mesh;
    Trace* trace;
    const char* name;
  } others[] = {{&meshes.scalaVestibuli, &traces.vestibuli, "scala vestibuli"},
                {&meshes.scalaMedia, &traces.media, "scala media"},
                {&meshes.basilarMembrane, &traces.basilar, "basilar membrane"},
                {&meshes.lamina, &traces.lamina, "osseous spiral lamina"},
                {&meshes.ligament, &traces.ligament, "spiral ligament"}};
  for (const auto& o : others) {
    const Sectioner cuts(*o.mesh, axis);
    *o.trace = traceFrom(cuts, anchor->theta, anchor->loop.rho, anchor->loop.height, 1.5 * anchor->loop.size() + 0.5);
    if (o.trace->stations.empty()) {
      error = std::string("no ") + o.name + " beside the basal turn of the scala tympani";
      return false;
    }
  }

  std::vector<Figure>& f = out.figures;
  const double apexTheta = turning.sense > 0 ? tympani.lastTheta() : tympani.firstTheta();
  f.push_back(figure(kTurns, turning.degrees(apexTheta) / 360));

  // A and B: through the axis in the plane of the basal turn.
  double rwRho, rwAzimuth, rwHeight;
  axis.cylindrical(basalReference(meshes, axis), rwRho, rwAzimuth, rwHeight);
  const CanalSection at90 = traces.canalAt(turning.theta(90)), at180 = traces.canalAt(turning.theta(180)),
                     at270 = traces.canalAt(turning.theta(270));
  if (!at90.found || !at180.found || !at270.found) {
    error = "the basal turn is not whole";
    return false;
  }
  f.push_back(figure(kA, rwRho + at180.maxRho));
  f.push_back(figure(kB, at90.maxRho + at270.maxRho));

  double low = 1e300, high = -1e300;
  for (const Mesh* m : {&meshes.scalaTympani, &meshes.scalaVestibuli, &meshes.scalaMedia}) heightRange(*m, axis, low, high);
  f.push_back(figure(kHeight, high - low));
  f.push_back(figure(kLumenWidth, at180.maxRho - at180.minRho));
  f.push_back(figure(kLumenHeight, at180.maxHeight - at180.minHeight));

  // The organ of Corti runs along the middle of the basilar membrane's free
  // span, from the lamina's tip to the spiral ligament.
  std::vector<P3> corti;
  std::vector<double> widths;
  for (const Station& s : traces.basilar.stations) {
    double from = s.loop.minRho, to = s.loop.maxRho;
    if (const Station* l = traces.lamina.at(s.theta)) from = std::max(from, l->loop.maxRho);
    if (const Station* g = traces.ligament.at(s.theta)) {
      // The ligament's free surface where the membrane meets it: the inner-
      // most ligament point level with the membrane.
      double inner = 1e300;
      for (const auto& p : g->loop.points)
        if (p[1] >= s.loop.minHeight - 0.03 && p[1] <= s.loop.maxHeight + 0.03) inner = std::min(inner, p[0]);
      to = std::min(to, inner < 1e299 ? inner : g->loop.minRho);
    }
    widths.push_back(std::max(0.0, to - from));
    corti.push_back(axis.point((from + to) / 2, s.theta, s.loop.height));
  }
  if (turning.sense < 0) {
    std::reverse(corti.begin(), corti.end());
    std::reverse(widths.begin(), widths.end());
  }
  const double cortiLength = polylineLength(corti);
  f.push_back(figure(kCorti, cortiLength));

  std::vector<P3> lateral;
  for (const Station& s : tympani.stations) {
    if (turning.degrees(s.theta) < 0) continue;
    const CanalSection c = traces.canalAt(s.theta);
    lateral.push_back(axis.point(c.maxRho, s.theta, (c.minHeight + c.maxHeight) / 2));
  }
  f.push_back(figure(kLateral, polylineLength(lateral)));

  // At 0 degrees the scala ends under the round window: take the first
  // whole section if the scala stops short of it.
  const Station* st0 = tympani.at(turning.theta(0));
  for (int d = 1; !st0 && d <= 10; ++d) st0 = tympani.at(turning.theta(d));
  const Station* st180 = tympani.at(turning.theta(180));
  f.push_back(figure(kArea0, st0 ? st0->loop.area : 0));
  f.push_back(figure(kArea180, st180 ? st180->loop.area : 0));
  f.push_back(figure(kVolume, enclosedVolume(meshes.scalaTympani)));

  auto widthAt = [&](double fraction) {
    double run = 0;
    for (size_t i = 0; i < corti.size(); ++i) {
      if (i) run += norm(corti[i] - corti[i - 1]);
      if (run >= fraction * cortiLength) return widths[i];
    }
    return widths.empty() ? 0.0 : widths.back();
  };
  f.push_back(figure(kBmBase, widthAt(0.05)));
  f.push_back(figure(kBmApex, widthAt(0.95)));

  // Per half turn, for the documentation.
  for (double degrees = 0; degrees <= 900; degrees += 90) {
    const CanalSection c = traces.canalAt(turning.theta(degrees));
    const Station* st = tympani.at(turning.theta(degrees));
    if (!c.found) continue;
    out.notes.push_back(format("%4.0f deg: lumen %.2f x %.2f mm, lateral wall at %.2f mm",
                               degrees, c.maxRho - c.minRho, c.maxHeight - c.minHeight, c.maxRho) +
                        (st ? format(", scala tympani %.2f mm2", st->loop.area) : std::string()));
  }
  return true;
}

std::string formatReport(const Measurement& m) {
  std::string text;
  text += format("modiolar axis: through (%.3f, %.3f, %.3f)", m.axis.origin.x, m.axis.origin.y, m.axis.origin.z) +
          format(", direction (%.4f, %.4f, %.4f)\n", m.axis.dir.x, m.axis.dir.y, m.axis.dir.z);
  char line[512];
  std::snprintf(line, sizeof line, "%-38s %10s  %-5s %-28s %s\n", "figure", "measured", "", "published", "source");
  text += line;
  for (const Figure& f : m.figures) {
    std::snprintf(line, sizeof line, "%-38s %10.3f  %-5s %-28s %s%s\n", f.name.c_str(), f.value, f.unit.c_str(),
                  f.published.c_str(), f.source.c_str(), f.inRange() ? "" : "   OUTSIDE");
    text += line;
  }
  for (const std::string& n : m.notes) text += n + "\n";
  return text;
}

} // namespace anatomy
