// The anatomy measurements on shapes whose answers are known (a tube wound
// on a helix about a tilted, offset axis; a sphere), their refusals, and the
// report program on the generated teaching model.
#include "SpiralMeasure.h"
#include "TeachingAnatomy.h"

#include "MeshBuilder.h"
#include "Shapes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using anatomy::P3;
constexpr double kPi = 3.14159265358979323846;

// A helix of radius `radius` rising `pitch` per turn about the axis through
// `origin` along `direction`, with a round tube of radius `tube` swept along
// it (each section perpendicular to the helix).
struct Helix {
  double radius, pitch, turns, tube;
  P3 origin, direction;

  anatomy::Axis axis() const { return anatomy::Axis::through(origin, direction); }
  double length() const { return turns * std::hypot(2 * kPi * radius, pitch); }
  // The tube meets a half-plane through the axis at the angle between the
  // helix and the horizontal, so its section is stretched by 1 / cos.
  double sectionArea() const { return kPi * tube * tube * std::hypot(2 * kPi * radius, pitch) / (2 * kPi * radius); }

  anatomy::Mesh mesh() const {
    const anatomy::Axis a = axis();
    auto v = [](P3 p) { return teaching::Vec3{p.x, p.y, p.z}; };
    std::vector<teaching::SectionFrame> frames;
    const int rings = static_cast<int>(turns * 360);
    for (int i = 0; i <= rings; ++i) {
      const double theta = 2 * kPi * turns * i / rings;
      const P3 centre = a.point(radius, theta, pitch * theta / (2 * kPi));
      const P3 outward = std::cos(theta) * a.e1 + std::sin(theta) * a.e2;
      const P3 tangent = (2 * kPi * radius) * (-std::sin(theta) * a.e1 + std::cos(theta) * a.e2) + pitch * a.dir;
      const P3 up = anatomy::cross(tangent, outward);
      frames.push_back({v(centre), v(outward), v((1 / anatomy::norm(up)) * up), tube, tube});
    }
    teaching::MeshBuilder builder({{1, 1, 1}});
    teaching::sweepOutline(builder, teaching::ellipseOutline(1, 1, 96), frames, std::vector<int>(rings, 0));
    anatomy::Mesh m;
    std::string error;
    EXPECT_TRUE(anatomy::meshFromOrn(builder.finish(), m, error)) << error;
    return m;
  }
};

const Helix kHelices[] = {
    {3.0, 1.2, 2.5, 0.4, {5, 4, 1}, {0.1, -0.05, 1}},
    {2.0, 2.0, 1.6, 0.3, {-1, 2, 3}, {-0.2, 0.3, 1}},
    {4.0, 2.2, 2.7, 0.8, {0, 0, 0}, {0, 0, 1}},
};

class HelixTest : public ::testing::TestWithParam<Helix> {};

TEST_P(HelixTest, AxisCentreLineSectionsAndVolumeAreRecovered) {
  const Helix h = GetParam();
  const anatomy::Mesh mesh = h.mesh();
  EXPECT_NEAR(anatomy::enclosedVolume(mesh), kPi * h.tube * h.tube * h.length(), 0.005 * kPi * h.tube * h.tube * h.length());

  // Start from a deliberately wrong axis: shifted and tilted by a few degrees.
  const anatomy::Axis truth = h.axis();
  anatomy::Axis axis = anatomy::Axis::through(truth.origin + 0.3 * truth.e1 - 0.2 * truth.e2,
                                              truth.dir + 0.08 * truth.e2);
  anatomy::Trace trace;
  for (int round = 0; round < 12; ++round) {
    const anatomy::Sectioner cuts(mesh, axis);
    double rho, azimuth, height;
    axis.cylindrical(truth.point(h.radius, kPi, h.pitch / 2), rho, azimuth, height);
    trace = anatomy::traceFrom(cuts, azimuth, rho, height, 1.0);
    ASSERT_FALSE(trace.stations.empty());
    auto next = anatomy::refitAxis(axis, trace);
    ASSERT_TRUE(next.has_value());
    axis = *next;
  }
  EXPECT_GT(anatomy::dot(axis.dir, truth.dir), std::cos(0.1 * kPi / 180)) << "within a tenth of a degree";
  EXPECT_LT(anatomy::norm(anatomy::cross(axis.origin - truth.origin, truth.dir)), 0.01);

  const anatomy::Sectioner cuts(mesh, axis);
  double rho, azimuth, height;
  axis.cylindrical(truth.point(h.radius, kPi, h.pitch / 2), rho, azimuth, height);
  trace = anatomy::traceFrom(cuts, azimuth, rho, height, 1.0);
  // The caps are cut at the ends: count whole degrees of the traced run.
  EXPECT_NEAR((trace.lastTheta() - trace.firstTheta()) / (2 * kPi), h.turns, 2.0 / 360);
  std::vector<P3> line;
  for (const anatomy::Station& s : trace.stations) {
    EXPECT_NEAR(s.loop.rho, h.radius, 0.002 * h.radius);
    line.push_back(axis.point(s.loop.rho, s.theta, s.loop.height));
  }
  EXPECT_NEAR(anatomy::polylineLength(line), h.length(), 0.01 * h.length());
  const anatomy::Station* middle = trace.at((trace.firstTheta() + trace.lastTheta()) / 2);
  ASSERT_NE(middle, nullptr);
  EXPECT_NEAR(middle->loop.area, h.sectionArea(), 0.01 * h.sectionArea());
  EXPECT_NEAR(middle->loop.maxRho - middle->loop.minRho, 2 * h.tube, 0.01 * h.tube);
}

INSTANTIATE_TEST_SUITE_P(Shapes, HelixTest, ::testing::ValuesIn(kHelices));

TEST(SpiralMeasure, SphereVolumeAndItsLeastSpreadAxis) {
  teaching::MeshBuilder builder({{1, 1, 1}});
  constexpr double kRadius = 2, kFlat = 0.5; // an oblate spheroid, flat along z
  teaching::addGlobeSurface(
      builder, 200, 400,
      [](double s, double a) {
        const double polar = kPi * s, around = 2 * kPi * a;
        return teaching::Vec3{kRadius * std::sin(polar) * std::cos(around), kRadius * std::sin(polar) * std::sin(around),
                              -kFlat * kRadius * std::cos(polar)};
      },
      [](double) { return 0; });
  anatomy::Mesh m;
  std::string error;
  ASSERT_TRUE(anatomy::meshFromOrn(builder.finish(), m, error)) << error;
  const double exact = 4.0 / 3 * kPi * kRadius * kRadius * kRadius * kFlat;
  EXPECT_NEAR(anatomy::enclosedVolume(m), exact, 0.002 * exact);
  EXPECT_NEAR(std::fabs(anatomy::leastSpreadDirection(m.points).z), 1.0, 1e-6);
}

TEST(SpiralMeasure, RefusesWhatItCannotMeasure) {
  // No triangles at all.
  OrnMesh empty;
  anatomy::Mesh m;
  std::string error;
  EXPECT_FALSE(anatomy::meshFromOrn(empty, m, error));
  EXPECT_FALSE(error.empty());

  // A coordinate that is not a number would make every angle and radius one.
  OrnMesh bad;
  bad.vertexCount = 3;
  bad.groupCount = 1;
  bad.triangleCounts = {1};
  bad.positions = {0, 0, 0, 1, 0, 0, 0, std::nanf(""), 0};
  bad.forward = {{0, 1, 2}};
  error.clear();
  EXPECT_FALSE(anatomy::meshFromOrn(bad, m, error));
  EXPECT_NE(error.find("vertex 2"), std::string::npos) << error;

  // Less than a turn and a fifth: no axis can be fitted from it.
  const Helix shortOne{3.0, 1.0, 1.0, 0.4, {0, 0, 0}, {0, 0, 1}};
  const anatomy::Mesh mesh = shortOne.mesh();
  const anatomy::Axis axis = shortOne.axis();
  const anatomy::Sectioner cuts(mesh, axis);
  const anatomy::Trace trace = anatomy::traceFrom(cuts, kPi, 3.0, 0.5, 1.0);
  ASSERT_FALSE(trace.stations.empty());
  EXPECT_FALSE(anatomy::refitAxis(axis, trace).has_value());
  // Nothing near the start point: an empty trace, not a wrong one.
  EXPECT_TRUE(anatomy::traceFrom(cuts, kPi, 10.0, 0.5, 1.0).stations.empty());

  anatomy::TeachingMeshes meshes;
  EXPECT_FALSE(anatomy::readTeachingMeshes("/nonexistent-teaching-dir", meshes, error));
  EXPECT_NE(error.find("/nonexistent-teaching-dir/Scala_tympani_new.orn"), std::string::npos) << error;
}

// ------------------------------------------- a teaching set of known answers

// An elliptic tube (radial half width `halfWidth`, vertical half height
// `halfHeight`, sections in the half-planes through the axis) whose centre
// runs `offset` outside and `lift` above a helix of radius R and `pitch` per
// turn, from angle `first` to `last`.
anatomy::Mesh helicalTube(double R, double pitch, double offset, double lift, double halfWidth,
                          double halfHeight, double first, double last) {
  const anatomy::Axis a = anatomy::Axis::through({0, 0, 0}, {0, 0, 1});
  std::vector<teaching::SectionFrame> frames;
  const int rings = static_cast<int>((last - first) / (kPi / 180)) + 1;
  for (int i = 0; i <= rings; ++i) {
    const double theta = first + (last - first) * i / rings;
    const P3 centre = a.point(R + offset, theta, pitch * theta / (2 * kPi) + lift);
    const P3 outward = std::cos(theta) * a.e1 + std::sin(theta) * a.e2;
    frames.push_back({{centre.x, centre.y, centre.z}, {outward.x, outward.y, outward.z}, {0, 0, 1}, halfWidth, halfHeight});
  }
  teaching::MeshBuilder builder({{1, 1, 1}});
  teaching::sweepOutline(builder, teaching::ellipseOutline(1, 1, 64), frames, std::vector<int>(rings, 0));
  anatomy::Mesh m;
  std::string error;
  EXPECT_TRUE(anatomy::meshFromOrn(builder.finish(), m, error)) << error;
  return m;
}

TEST(TeachingAnatomy, FiguresOfASetWithKnownAnswers) {
  // A canal of constant size on a helix of radius 3 mm, 1.8 mm per turn,
  // 2.5 turns from the round window at angle 0: the scala tympani below the
  // partition, the scala vestibuli above it, the ligament on the outer wall,
  // the lamina and the basilar membrane between them.
  constexpr double R = 3, kPitch = 1.8, kTurns = 2.5, kLast = 2 * kPi * kTurns;
  anatomy::TeachingMeshes set;
  set.scalaTympani = helicalTube(R, kPitch, 0, -0.55, 0.5, 0.5, 0, kLast);
  set.scalaVestibuli = helicalTube(R, kPitch, 0, 0.55, 0.5, 0.5, 0, kLast);
  set.scalaMedia = helicalTube(R, kPitch, 0.3, 0.2, 0.1, 0.1, 0.2, kLast - 0.3);
  set.lamina = helicalTube(R, kPitch, -0.35, 0, 0.25, 0.04, 0.2, kLast - 0.3);     // tip at R - 0.1
  set.basilarMembrane = helicalTube(R, kPitch, 0.05, 0, 0.2, 0.02, 0.2, kLast - 0.3); // R - 0.15 .. R + 0.25
  set.ligament = helicalTube(R, kPitch, 0.5, 0, 0.2, 0.3, 0, kLast);              // R + 0.3 .. R + 0.7
  set.haveRoundWindow = true; // a short plug at the scala tympani's basal end
  set.roundWindow = helicalTube(R, kPitch, 0, -0.55, 0.3, 0.3, -0.05, -0.01);

  anatomy::Measurement m;
  std::string error;
  ASSERT_TRUE(anatomy::measureTeachingSet(set, m, error)) << error;
  EXPECT_NEAR(std::fabs(m.axis.dir.z), 1.0, 1e-5);
  EXPECT_LT(std::hypot(m.axis.origin.x, m.axis.origin.y), 0.005);
  auto figure = [&](const std::string& prefix) {
    for (const anatomy::Figure& f : m.figures)
      if (f.name.rfind(prefix, 0) == 0) return f.value;
    ADD_FAILURE() << "no figure " << prefix;
    return 0.0;
  };
  EXPECT_NEAR(figure("turns"), kTurns, 2.0 / 360);
  EXPECT_NEAR(figure("A value"), R + (R + 0.7), 0.01);   // round window centre to the ligament's outside
  EXPECT_NEAR(figure("B value"), 2 * (R + 0.7), 0.01);
  EXPECT_NEAR(figure("height of the scalae"), kPitch * kTurns + 2 * 0.55 + 2 * 0.5, 0.01);
  EXPECT_NEAR(figure("basal lumen width"), 1.2, 0.005);  // R - 0.5 .. R + 0.7
  EXPECT_NEAR(figure("basal lumen height"), 2.1, 0.005); // scala tympani's floor to scala vestibuli's roof
  // Along the middle of the free span, R + 0.075, over the membrane's run.
  const double membraneTurns = (kLast - 0.3 - 0.2) / (2 * kPi);
  EXPECT_NEAR(figure("organ of Corti length"), membraneTurns * std::hypot(2 * kPi * (R + 0.075), kPitch), 0.01 * 20);
  // The outside of the ligament from the round window to the apex (the
  // first whole section lies a degree or two past the window's centre).
  EXPECT_NEAR(figure("lateral wall length"), kTurns * std::hypot(2 * kPi * (R + 0.7), kPitch), 0.15);
  // Sections in half-planes through the axis are the ellipse itself, and
  // the volume is their area swept round at the centroid's radius.
  EXPECT_NEAR(figure("scala tympani area at 180"), kPi * 0.25, 0.005);
  EXPECT_NEAR(figure("scala tympani volume"), kPi * 0.25 * R * kLast, 0.1);
  EXPECT_NEAR(figure("basilar membrane width, base"), 0.35, 0.005);
  EXPECT_NEAR(figure("basilar membrane width, apex"), 0.35, 0.005);
}

// ------------------------------------------------ the generated teaching model

int runReport(const std::string& directory, std::string& output) {
  const std::string command = std::string("'") + ANATOMY_REPORT + "' '" + directory + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  return status == -1 ? -1 : WEXITSTATUS(status);
}

TEST(AnatomyReport, GeneratedModelIsWithinThePublishedHumanRanges) {
  std::string output;
  EXPECT_EQ(runReport(TEACHING_MODEL_DIR, output), 0) << output;
  EXPECT_EQ(output.find("OUTSIDE"), std::string::npos) << output;
  for (const char* figure : {"A value", "B value", "turns", "organ of Corti length", "scala tympani volume",
                             "basilar membrane width, base", "basilar membrane width, apex"})
    EXPECT_NE(output.find(figure), std::string::npos) << figure;
  std::printf("%s", output.c_str()); // the figures, for the test log
}

TEST(AnatomyReport, RefusesADirectoryWithoutATeachingSet) {
  std::string output;
  EXPECT_EQ(runReport("/nonexistent-teaching-dir", output), 2);
  EXPECT_NE(output.find("anatomy_report: /nonexistent-teaching-dir/"), std::string::npos) << output;
}

} // namespace
