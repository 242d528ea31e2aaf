// The generated teaching model, read back as the viewer reads it: every
// surface loads, is closed and faces outward, sits where the anatomy puts
// it, and the section volume shows the same shapes.
#include "CochleaGeometry.h"
#include "TeachingSections.h"
#include "SpiralMeasure.h"
#include "SurfaceModel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using teaching::Vec3;

namespace {

// The teaching set in the viewer's load order. Structures that leave the
// bony capsule (the round window faces the middle ear, the aqueduct and the
// vein run out of the bone) are marked.
struct SurfaceCase {
  const char* file;
  bool leavesBone;
};
const SurfaceCase kSurfaces[] = {
    {"Scala_media_new.orn", false}, {"Basilar_membrane.orn", false},
    {"Scala_tympani_new.orn", false}, {"Scala_vestibuli_new.orn", false},
    {"RWM.orn", true},                {"CA.orn", true},
    {"OS_SP_Lam1.orn", false},        {"OS_SP_Lam2.orn", false},
    {"SP_Lig.orn", false},            {"vein.orn", true},
    {"venous_system.orn", false},     {"bone.orn", false},
};
constexpr uint64_t kVolumeBytes = 781ull * 448 * 101;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs the tool; returns its exit status and, if asked, what it printed.
int runTool(const std::string& arguments, std::string* output = nullptr) {
  const std::string command = quoted(TEACHING_MODEL_TOOL) + " " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    if (output) output->append(buffer, n);
  const int status = pclose(pipe);
  return status == -1 ? -1 : WEXITSTATUS(status);
}

// CTest runs every test in a process of its own, so the model is generated
// once per build of the tool and shared through the build tree: a finished
// copy is moved into place whole, so concurrent tests never see a partial one.
struct SharedOutput {
  fs::path directory; // as the tool was asked to make it (with a new parent)
  int exitCode = -1;
};

SharedOutput generateOnce() {
  const fs::path scratch = TEACHING_MODEL_SCRATCH;
  const fs::path tool = TEACHING_MODEL_TOOL;
  const std::string key = std::to_string(fs::file_size(tool)) + "-" +
                          std::to_string(fs::last_write_time(tool).time_since_epoch().count());
  const fs::path ready = scratch / ("model-" + key);
  const fs::path relative = fs::path("nested") / "Durur_Ozuved";
  auto result = [&]() {
    SharedOutput out{ready / relative, -1};
    std::ifstream(ready / "exit-code") >> out.exitCode;
    return out;
  };
  if (fs::exists(ready / "exit-code")) return result();

  fs::create_directories(scratch);
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(scratch)) // copies made by older builds
    if (entry.path().filename().string().rfind("model-", 0) == 0 && entry.path() != ready)
      fs::remove_all(entry.path(), ignored);
  std::string pattern = (scratch / "partial-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const fs::path partial = pattern;
  const int exitCode = runTool(quoted((partial / relative).string()));
  std::ofstream(partial / "exit-code") << exitCode << "\n";
  fs::rename(partial, ready, ignored);
  if (ignored) fs::remove_all(partial, ignored); // another test got there first
  return result();
}

// The generated files, read on first use.
class GeneratedModel {
public:
  GeneratedModel() : output_(generateOnce()) {}
  const fs::path& directory() const { return output_.directory; }
  int exitCode() const { return output_.exitCode; }

  // Read with the viewer's ORN reader; readResult() is what it returned.
  const SurfaceModel& model(const std::string& file) {
    auto& slot = models_[file];
    if (!slot) {
      slot = std::make_unique<SurfaceModel>((output_.directory / file).string().c_str());
      readResults_[file] = slot->readOrn();
    }
    return *slot;
  }
  int readResult(const std::string& file) {
    model(file);
    return readResults_.at(file);
  }
  const std::vector<uint8_t>& voxels() {
    if (voxels_.empty()) {
      std::ifstream raw(output_.directory / "RW-sections.raw", std::ios::binary);
      voxels_.assign(std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>());
    }
    return voxels_;
  }

private:
  SharedOutput output_;
  std::map<std::string, std::unique_ptr<SurfaceModel>> models_;
  std::map<std::string, int> readResults_;
  std::vector<uint8_t> voxels_;
};

GeneratedModel& generated() {
  static GeneratedModel model;
  return model;
}

Vec3 vertex(const std::vector<float>& array, uint32_t i) {
  return {array[3 * i], array[3 * i + 1], array[3 * i + 2]};
}

// Every triangle of the drawn groups (all groups but the last).
template <class Visit>
void forDrawnTriangles(const SurfaceModel& m, Visit visit) {
  for (int g = 0; g + 1 < m.groupCount; ++g) {
    const auto& list = m.forwardIndices[g];
    for (size_t i = 0; i < list.size(); i += 3) visit(list[i], list[i + 1], list[i + 2]);
  }
}

// Vertices at the same position are one point of the surface: the shapes
// give each side of a crease its own vertex.
std::vector<uint32_t> weldedIds(const SurfaceModel& m) {
  std::unordered_map<std::string, uint32_t> ids;
  std::vector<uint32_t> welded(m.vertexCount);
  for (int i = 0; i < m.vertexCount; ++i) {
    const std::string key(reinterpret_cast<const char*>(&m.positions[3 * i]), 3 * sizeof(float));
    welded[i] = ids.emplace(key, static_cast<uint32_t>(ids.size())).first->second;
  }
  return welded;
}

class SurfaceTest : public ::testing::TestWithParam<SurfaceCase> {
protected:
  const SurfaceModel& surface() const { return generated().model(GetParam().file); }
};

std::string caseName(const ::testing::TestParamInfo<SurfaceCase>& info) {
  std::string name = info.param.file;
  name = name.substr(0, name.find('.'));
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

} // namespace

// ------------------------------------------------------------- the tool

TEST(TeachingModelTool, WritesTheWholeSetIntoANewDirectory) {
  GeneratedModel& g = generated();
  EXPECT_EQ(g.exitCode(), 0);
  for (const SurfaceCase& s : kSurfaces) EXPECT_EQ(g.readResult(s.file), 0) << s.file;
  EXPECT_EQ(fs::file_size(g.directory() / "RW-sections.raw"), kVolumeBytes);
}

TEST(TeachingModelTool, FailsCleanlyWhenItCannotWrite) {
  // A directory cannot be made below a regular file.
  const fs::path blocked = generated().directory() / "bone.orn" / "inside";
  std::string message;
  EXPECT_NE(runTool(quoted(blocked.string()), &message), 0);
  EXPECT_NE(message.find(blocked.string()), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(blocked));

  message.clear();
  EXPECT_NE(runTool("", &message), 0); // no directory given
  EXPECT_NE(message.find("no output directory given"), std::string::npos) << message;
}

TEST(TeachingModelTool, MakesAboutAMillionTrianglesMostlyBoneAndScalae) {
  GeneratedModel& g = generated();
  long total = 0;
  std::map<std::string, long> counts;
  for (const SurfaceCase& s : kSurfaces) {
    const SurfaceModel& m = g.model(s.file);
    ASSERT_GE(m.groupCount, 1) << s.file;
    counts[s.file] = m.triangleCount[m.groupCount - 1];
    total += counts[s.file];
  }
  EXPECT_GT(total, 800000);
  EXPECT_LT(total, 1300000);
  const long big = counts["bone.orn"] + counts["Scala_tympani_new.orn"] + counts["Scala_vestibuli_new.orn"];
  EXPECT_GT(big, total / 2);
}

// ----------------------------------------------------- every surface

TEST_P(SurfaceTest, HasColourGroupsAndALastWholeSurfaceGroup) {
  const SurfaceModel& m = surface();
  // At least two coloured parts, plus the whole-surface group.
  ASSERT_GE(m.groupCount, 3);
  ASSERT_LE(m.groupCount, SurfaceModel::kMaxGroups);
  std::vector<std::array<uint32_t, 3>> parts, whole;
  forDrawnTriangles(m, [&](uint32_t a, uint32_t b, uint32_t c) { parts.push_back({a, b, c}); });
  const auto& last = m.forwardIndices[m.groupCount - 1];
  for (size_t i = 0; i < last.size(); i += 3) whole.push_back({last[i], last[i + 1], last[i + 2]});
  long sum = 0;
  for (int g = 0; g + 1 < m.groupCount; ++g) {
    EXPECT_GT(m.triangleCount[g], 0) << "group " << g;
    sum += m.triangleCount[g];
    for (float c : m.groupColour[g]) {
      EXPECT_GE(c, 0.0f);
      EXPECT_LE(c, 1.0f);
    }
  }
  EXPECT_EQ(m.triangleCount[m.groupCount - 1], sum);
  std::sort(parts.begin(), parts.end());
  std::sort(whole.begin(), whole.end());
  EXPECT_TRUE(parts == whole) << "the last group must list exactly the other groups' triangles";
}

TEST_P(SurfaceTest, ReverseOrderListsTheSameTrianglesLastFirst) {
  const SurfaceModel& m = surface();
  for (int g = 0; g < m.groupCount; ++g) {
    const auto& forward = m.forwardIndices[g];
    const auto& reverse = m.reverseIndices[g];
    ASSERT_EQ(forward.size(), reverse.size());
    const size_t n = forward.size() / 3;
    for (size_t t = 0; t < n; ++t)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(reverse[3 * t + k], forward[3 * (n - 1 - t) + k]) << "group " << g << " triangle " << t;
  }
}

TEST_P(SurfaceTest, IndicesAndBoundsMatchThePositionsInsideTheVolume) {
  const SurfaceModel& m = surface();
  for (int g = 0; g < m.groupCount; ++g)
    for (uint32_t i : m.forwardIndices[g]) ASSERT_LT(i, static_cast<uint32_t>(m.vertexCount));
  float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < m.vertexCount; ++i)
    for (int a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], m.positions[3 * i + a]);
      high[a] = std::max(high[a], m.positions[3 * i + a]);
    }
  constexpr double kMargin = 0.05; // mm, so that no surface touches the volume's faces
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(m.boundsMin[a], low[a]) << "axis " << a;
    EXPECT_EQ(m.boundsMax[a], high[a]) << "axis " << a;
    EXPECT_GT(low[a], kMargin) << "axis " << a;
    EXPECT_LT(high[a], teaching::volumeExtent(a) - kMargin) << "axis " << a;
  }
}

TEST_P(SurfaceTest, IsClosedWithConsistentWinding) {
  const SurfaceModel& m = surface();
  const std::vector<uint32_t> id = weldedIds(m);
  // Each directed edge once, and its opposite once: closed, and every
  // neighbour wound the same way.
  std::unordered_map<uint64_t, int> directed;
  long degenerate = 0;
  forDrawnTriangles(m, [&](uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t v[3] = {id[a], id[b], id[c]};
    const Vec3 pa = vertex(m.positions, a);
    const double area = teaching::length(teaching::cross(vertex(m.positions, b) - pa, vertex(m.positions, c) - pa)) / 2;
    if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0] || area < 1e-12) ++degenerate;
    for (int k = 0; k < 3; ++k) ++directed[(uint64_t(v[k]) << 32) | v[(k + 1) % 3]];
  });
  EXPECT_EQ(degenerate, 0);
  long open = 0, repeated = 0;
  for (const auto& [edge, count] : directed) {
    if (count != 1) ++repeated;
    const uint64_t opposite = (edge << 32) | (edge >> 32);
    if (!directed.count(opposite)) ++open;
  }
  EXPECT_EQ(open, 0) << "edges with no neighbour wound the other way";
  EXPECT_EQ(repeated, 0) << "edges shared by triangles wound the same way";
}

TEST_P(SurfaceTest, FacesAndNormalsPointOutward) {
  const SurfaceModel& m = surface();
  // Enclosed volume (divergence theorem): positive when counter-clockwise
  // seen from outside.
  double volume = 0, area = 0, agreeingArea = 0;
  forDrawnTriangles(m, [&](uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 pa = vertex(m.positions, a), pb = vertex(m.positions, b), pc = vertex(m.positions, c);
    volume += teaching::dot(pa, teaching::cross(pb, pc)) / 6;
    const Vec3 face = teaching::cross(pb - pa, pc - pa);
    const double faceArea = teaching::length(face) / 2;
    area += faceArea;
    const Vec3 n = vertex(m.normals, a) + vertex(m.normals, b) + vertex(m.normals, c);
    if (teaching::dot(face, n) > 0) agreeingArea += faceArea;
  });
  EXPECT_GT(volume, 0);
  // Vertex normals follow the faces (all but a sliver at sharp creases).
  EXPECT_GT(agreeingArea, 0.999 * area);
  for (int i = 0; i < m.vertexCount; ++i) {
    const Vec3 n = vertex(m.normals, i), inward = vertex(m.inwardNormals, i);
    ASSERT_NEAR(teaching::length(n), 1.0, 1e-4) << "vertex " << i;
    ASSERT_EQ(n.x, -inward.x);
    ASSERT_EQ(n.y, -inward.y);
    ASSERT_EQ(n.z, -inward.z);
  }
}

// Every structure but the bone itself and those that run out through it.
class EnclosedSurfaceTest : public SurfaceTest {};

std::vector<SurfaceCase> enclosedSurfaces() {
  std::vector<SurfaceCase> cases;
  for (const SurfaceCase& s : kSurfaces)
    if (!s.leavesBone && std::string(s.file) != "bone.orn") cases.push_back(s);
  return cases;
}

TEST_P(EnclosedSurfaceTest, LiesInsideTheBonyCapsule) {
  const SurfaceModel& m = surface();
  long outside = 0;
  for (int i = 0; i < m.vertexCount; ++i)
    if (!teaching::boneContains(vertex(m.positions, i))) ++outside;
  EXPECT_EQ(outside, 0) << "of " << m.vertexCount << " vertices";
}

INSTANTIATE_TEST_SUITE_P(TeachingModel, SurfaceTest, ::testing::ValuesIn(kSurfaces), caseName);
INSTANTIATE_TEST_SUITE_P(TeachingModel, EnclosedSurfaceTest, ::testing::ValuesIn(enclosedSurfaces()), caseName);

// ------------------------------------------------------------ anatomy

namespace {

// Smallest distance from any vertex of `a` to any vertex of `b` (grid search).
double closestApproach(const SurfaceModel& a, const SurfaceModel& b) {
  constexpr double kCell = 0.25;
  auto cellOf = [](Vec3 p) {
    return std::array<long, 3>{std::lround(std::floor(p.x / kCell)), std::lround(std::floor(p.y / kCell)),
                               std::lround(std::floor(p.z / kCell))};
  };
  std::map<std::array<long, 3>, std::vector<Vec3>> grid;
  for (int i = 0; i < b.vertexCount; ++i) grid[cellOf(vertex(b.positions, i))].push_back(vertex(b.positions, i));
  double best = 1e30;
  for (int i = 0; i < a.vertexCount; ++i) {
    const Vec3 p = vertex(a.positions, i);
    const auto c = cellOf(p);
    for (long dx = -1; dx <= 1; ++dx)
      for (long dy = -1; dy <= 1; ++dy)
        for (long dz = -1; dz <= 1; ++dz) {
          auto it = grid.find({c[0] + dx, c[1] + dy, c[2] + dz});
          if (it == grid.end()) continue;
          for (Vec3 q : it->second) best = std::min(best, teaching::length(p - q));
        }
  }
  return best;
}

Vec3 centroid(const SurfaceModel& m) {
  Vec3 sum;
  for (int i = 0; i < m.vertexCount; ++i) sum = sum + vertex(m.positions, i);
  return (1.0 / m.vertexCount) * sum;
}

} // namespace

TEST(TeachingModelAnatomy, StructuresThatMeetInTheEarMeetInTheModel) {
  struct Meeting {
    const char* first;
    const char* second;
    double within; // mm between the nearest vertices
  };
  const Meeting meetings[] = {
      {"RWM.orn", "Scala_tympani_new.orn", 0.1},        // the membrane closes the scala
      {"CA.orn", "Scala_tympani_new.orn", 0.1},         // the aqueduct opens into it
      {"vein.orn", "venous_system.orn", 0.1},           // the vein drains the modiolar vein
      {"vein.orn", "CA.orn", 0.6},                      // and runs beside the aqueduct
      {"Basilar_membrane.orn", "OS_SP_Lam1.orn", 0.05}, // the partition is continuous
      {"Basilar_membrane.orn", "SP_Lig.orn", 0.05},
      {"OS_SP_Lam2.orn", "SP_Lig.orn", 0.05},
      {"Scala_media_new.orn", "Basilar_membrane.orn", 0.05},
  };
  GeneratedModel& g = generated();
  for (const Meeting& m : meetings)
    EXPECT_LT(closestApproach(g.model(m.first), g.model(m.second)), m.within) << m.first << " and " << m.second;
}

TEST(TeachingModelAnatomy, SpiralHasHumanProportions) {
  const SurfaceModel& tympani = generated().model("Scala_tympani_new.orn");
  const SurfaceModel& bone = generated().model("bone.orn");
  const double width = std::max(tympani.boundsMax[0] - tympani.boundsMin[0], tympani.boundsMax[1] - tympani.boundsMin[1]);
  EXPECT_GT(width, 7.0); // a human cochlea is about 9 mm across the base
  EXPECT_LT(width, 10.5);
  EXPECT_LT(bone.boundsMax[2] - bone.boundsMin[2], 4.04); // the volume is 4 mm deep
  EXPECT_GT(bone.boundsMax[2] - bone.boundsMin[2], 3.0);

  // Two and a half turns: the scala's angle around the modiolus, unwrapped
  // along its vertices (which follow the spiral ring by ring).
  double turned = 0, previous = 0;
  bool first = true;
  for (int i = 0; i < tympani.vertexCount; i += 97) {
    const Vec3 p = vertex(tympani.positions, i);
    const double angle = std::atan2(p.y - teaching::kAxisY, p.x - teaching::kAxisX);
    if (!first) {
      double step = angle - previous;
      step -= teaching::kTwoPi * std::round(step / teaching::kTwoPi);
      if (std::fabs(step) < 0.5) turned += step; // not a jump to the end caps' vertices
    }
    previous = angle;
    first = false;
  }
  EXPECT_NEAR(std::fabs(turned) / teaching::kTwoPi, 2.6, 0.25); // the hook adds a little
}

TEST(TeachingModelAnatomy, VestibuliLiesAboveTympaniAndTheDuctOnTheOuterSide) {
  // Over each stretch of the spiral, scala vestibuli sits above scala
  // tympani, and the scala media lies further from the axis than the lamina.
  GeneratedModel& g = generated();
  auto mean = [](const SurfaceModel& m, auto value) {
    double sum = 0;
    for (int i = 0; i < m.vertexCount; ++i) sum += value(vertex(m.positions, i));
    return sum / m.vertexCount;
  };
  auto radius = [](Vec3 p) { return std::hypot(p.x - teaching::kAxisX, p.y - teaching::kAxisY); };
  auto height = [](Vec3 p) { return p.z; };
  EXPECT_GT(mean(g.model("Scala_vestibuli_new.orn"), height), mean(g.model("Scala_tympani_new.orn"), height));
  EXPECT_GT(mean(g.model("Scala_media_new.orn"), radius), mean(g.model("OS_SP_Lam1.orn"), radius));
  EXPECT_GT(mean(g.model("SP_Lig.orn"), radius), mean(g.model("Scala_media_new.orn"), radius));
  EXPECT_GT(mean(g.model("OS_SP_Lam2.orn"), radius), mean(g.model("OS_SP_Lam1.orn"), radius));
  // The bone wraps all of it.
  const Vec3 c = centroid(g.model("bone.orn"));
  EXPECT_NEAR(c.x, teaching::kAxisX, 0.5);
  EXPECT_NEAR(c.y, teaching::kAxisY, 0.5);
}

// ------------------------------------------------------- section volume

namespace {

// Mean grey level at the vertices of a surface moved `offset` mm along their
// outward normals (negative: into the structure).
double meanGreyNear(const SurfaceModel& m, double offset) {
  const std::vector<uint8_t>& voxels = generated().voxels();
  double sum = 0;
  long count = 0;
  for (int i = 0; i < m.vertexCount; i += 7) {
    const Vec3 p = vertex(m.positions, i) + offset * vertex(m.normals, i);
    size_t index;
    if (teaching::voxelNear(p, index) && index < voxels.size()) {
      sum += voxels[index];
      ++count;
    }
  }
  return count ? sum / count : -1;
}

} // namespace

TEST(TeachingModelSections, ShowTheSurfacesWhereTheyAre) {
  GeneratedModel& g = generated();
  ASSERT_EQ(g.voxels().size(), kVolumeBytes);
  struct Contrast {
    const char* file;
    double inside, outside; // offsets along the outward normal, mm
    double brighterBy;      // inside minus outside, at least (negative: darker)
  };
  const Contrast contrasts[] = {
      {"bone.orn", -0.15, 0.3, 50},                 // bone against soft tissue
      {"Basilar_membrane.orn", 0.0, 0.15, 80},      // a bright line in dark fluid
      {"Scala_tympani_new.orn", -0.08, 0.15, -60},  // dark fluid in bright walls
      {"Scala_vestibuli_new.orn", -0.08, 0.15, -60},
      {"OS_SP_Lam1.orn", 0.0, 0.12, 60},
      {"CA.orn", -0.02, 0.2, -20},
  };
  for (const Contrast& c : contrasts) {
    const SurfaceModel& m = g.model(c.file);
    const double inside = meanGreyNear(m, c.inside), outside = meanGreyNear(m, c.outside);
    if (c.brighterBy > 0)
      EXPECT_GT(inside - outside, c.brighterBy) << c.file << ": " << inside << " inside, " << outside << " outside";
    else
      EXPECT_LT(inside - outside, c.brighterBy) << c.file << ": " << inside << " inside, " << outside << " outside";
  }
}

TEST(TeachingModelSections, AreTexturedButPlainFarFromTheCochlea) {
  const std::vector<uint8_t>& voxels = generated().voxels();
  ASSERT_EQ(voxels.size(), kVolumeBytes);
  // A block of soft tissue in a corner of the volume, far from every surface.
  double sum = 0, sum2 = 0;
  long n = 0;
  for (int z = 10; z < 90; ++z)
    for (int y = 5; y < 40; ++y)
      for (int x = 5; x < 40; ++x) {
        size_t index;
        ASSERT_TRUE(teaching::voxelNear(teaching::voxelPosition(x, y, z), index));
        const double v = voxels[index];
        sum += v;
        sum2 += v * v;
        ++n;
      }
  const double mean = sum / n, spread = std::sqrt(sum2 / n - mean * mean);
  EXPECT_GT(mean, 60);
  EXPECT_LT(mean, 130);
  EXPECT_GT(spread, 2);  // some texture, like a stained section
  EXPECT_LT(spread, 20); // but no structure
}

// ------------------------------------------------------ apart, not crossing

namespace {

using Ring = std::vector<std::array<double, 2>>;

bool insidePolygon(const Ring& ring, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const auto& a = ring[i];
    const auto& b = ring[j];
    if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
  }
  return inside;
}

double distanceToRing(const Ring& ring, double x, double y) {
  double best = 1e300;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double ax = ring[j][0], ay = ring[j][1], dx = ring[i][0] - ax, dy = ring[i][1] - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / std::max(dx * dx + dy * dy, 1e-30), 0.0, 1.0);
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

} // namespace

TEST(TeachingModelAnatomy, SurfacesNeitherCrossNorTouch) {
  // Cut every structure of the canal with half-planes through the modiolus
  // every two degrees: no outline may reach into another's, nor come within
  // a micrometre of it. The secondary lamina lies whole inside the ligament
  // that anchors it; the aqueduct opens into the scala tympani and is left out.
  const char* files[] = {"Scala_media_new.orn", "Basilar_membrane.orn", "Scala_tympani_new.orn",
                         "Scala_vestibuli_new.orn", "RWM.orn", "OS_SP_Lam1.orn", "OS_SP_Lam2.orn",
                         "SP_Lig.orn", "venous_system.orn", "bone.orn"};
  constexpr size_t kFiles = std::size(files);
  std::vector<anatomy::Mesh> meshes(kFiles);
  for (size_t i = 0; i < kFiles; ++i) {
    std::string error;
    ASSERT_TRUE(anatomy::readMesh((generated().directory() / files[i]).string(), meshes[i], error)) << error;
  }
  const anatomy::Axis axis = anatomy::Axis::through({teaching::kAxisX, teaching::kAxisY, 0}, {0, 0, 1});
  std::vector<std::unique_ptr<anatomy::Sectioner>> cuts;
  for (const auto& m : meshes) cuts.push_back(std::make_unique<anatomy::Sectioner>(m, axis));
  auto nestedAllowed = [&](size_t inner, size_t outer) {
    const std::string a = files[inner], b = files[outer];
    return (a == "OS_SP_Lam2.orn" && b == "SP_Lig.orn") || b == "bone.orn";
  };
  constexpr double kTouch = 0.001; // mm
  std::map<std::string, int> faults, firstAt;
  for (int degree = 0; degree < 360; degree += 2) {
    const double azimuth = degree * teaching::kPi / 180;
    std::vector<std::vector<anatomy::Loop>> loops;
    for (const auto& c : cuts) loops.push_back(c->cut(azimuth));
    for (size_t i = 0; i < kFiles; ++i)
      for (size_t j = 0; j < kFiles; ++j) {
        if (i == j) continue;
        for (const anatomy::Loop& a : loops[i])
          for (const anatomy::Loop& b : loops[j]) {
            if (a.maxRho < b.minRho - kTouch || b.maxRho < a.minRho - kTouch || a.maxHeight < b.minHeight - kTouch ||
                b.maxHeight < a.minHeight - kTouch)
              continue;
            size_t in = 0;
            double nearest = 1e300;
            for (const auto& p : a.points) {
              in += insidePolygon(b.points, p[0], p[1]);
              nearest = std::min(nearest, distanceToRing(b.points, p[0], p[1]));
            }
            const std::string pair = std::string(files[i]) + " / " + files[j];
            if (in == a.points.size() && nestedAllowed(i, j)) {
              if (nearest < kTouch) ++faults[pair + " touch"];
            } else if (in > 0) {
              if (!faults.count(pair + " cross")) firstAt[pair + " cross"] = degree;
              ++faults[pair + " cross"];
            } else if (nearest < kTouch && !(files[j] == std::string("bone.orn") || files[i] == std::string("bone.orn"))) {
              ++faults[pair + " touch"];
            }
          }
      }
  }
  for (const auto& [what, count] : faults)
    ADD_FAILURE() << what << " (" << count << " outlines, the first at " << firstAt[what] << " degrees)";
}
