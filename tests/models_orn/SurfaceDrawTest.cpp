// SurfaceModel::draw, read back from a real GL context: the
// outside of a closed surface shows its group colours, the inside is grey,
// the whole-surface group is never drawn. Plus addFaceNormal/finishNormals.
#include "GlTestContext.h"
#include "OrnTestData.h"
#include "SurfaceModel.h"
#include "SurfaceView.h" // initGlState

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace orntest;

namespace {

const float kRed[3] = {1, 0, 0};
const float kGreen[3] = {0, 1, 0};
const float kBlue[3] = {0, 0, 1};
constexpr int kSize = 120;

using Rgb = std::array<unsigned char, 3>;

class SurfaceDraw : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) return;
    context = new GlTestContext(kSize, kSize);
    initGlState(); // lit as in the program: light 0 towards the viewer, colour material
  }
  static void TearDownTestSuite() {
    delete context;
    context = nullptr;
  }
  void SetUp() override {
    if (!context) GTEST_SKIP() << "no X display (run under Xvfb)";
    context->window()->make_current();
  }

  // A model read by readOrn from `mesh` written with writeOrn.
  std::unique_ptr<SurfaceModel> load(const OrnMesh& mesh) {
    const std::string path = dir.file("model" + std::to_string(++files) + ".orn");
    std::string error;
    EXPECT_TRUE(writeOrn(mesh, path.c_str(), error)) << error;
    auto model = std::make_unique<SurfaceModel>(path.c_str());
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(model->readOrn(), 0);
    ::testing::internal::GetCapturedStdout();
    return model;
  }

  // Clears and sets up the camera: at distance `eye` in front of the origin
  // (0 = at the centre of the box), turned by `yaw` degrees about y; the
  // caller's state as the view leaves it before calling draw.
  void beginFrame(float eye, float yaw) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.05, 0.05, -0.05, 0.05, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -eye);
    glRotatef(yaw, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
  }

  Rgb centre() const { return context->pixel(kSize / 2, kSize / 2); }

  std::vector<unsigned char> frame() const {
    glFinish();
    std::vector<unsigned char> rgba(4 * kSize * kSize);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  static GlTestContext* context;
  TempDir dir;
  int files = 0;
};

GlTestContext* SurfaceDraw::context = nullptr;

::testing::AssertionResult isGrey(const Rgb& p) {
  // Grey 0.5 lit head-on: 0.5 * (0.2 global + 0.05 light ambient + 1 diffuse) = 0.625.
  int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
  if (hi - lo <= 12 && lo >= 120 && hi <= 200) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                                       << ") is not the lit grey of the inside";
}

::testing::AssertionResult dominant(const Rgb& p, int channel) {
  int others = std::max(p[(channel + 1) % 3], p[(channel + 2) % 3]);
  if (p[channel] >= 200 && others <= 60) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                                       << ") is not dominated by channel " << channel;
}

TEST_F(SurfaceDraw, OutsideShowsTheGroupColoursAndNeverTheWholeSurfaceGroup) {
  auto box = load(boxMesh(kRed, kGreen, kBlue));
  beginFrame(5, 0); // looking at the +z face: group 0
  box->draw(true);
  EXPECT_TRUE(dominant(centre(), 0));
  std::vector<unsigned char> front = frame();

  beginFrame(5, 180); // the -z face: group 1
  box->draw(true);
  EXPECT_TRUE(dominant(centre(), 1));
  std::vector<unsigned char> back = frame();

  // The whole-surface group is blue and must never show.
  for (const auto* image : {&front, &back})
    for (size_t i = 0; i < image->size(); i += 4)
      ASSERT_FALSE((*image)[i + 2] > 40) << "blue at pixel " << i / 4;
}

TEST_F(SurfaceDraw, InsideSeenFromWithinIsGrey) {
  auto box = load(boxMesh(kRed, kGreen, kBlue));
  for (float yaw : {0.0f, 180.0f, 90.0f}) {
    SCOPED_TRACE(yaw);
    beginFrame(0, yaw); // camera at the centre of the closed box
    box->draw(true);
    EXPECT_TRUE(isGrey(centre()));
  }
}

TEST_F(SurfaceDraw, InsideSeenThroughAClipPlaneIsGrey) {
  auto box = load(boxMesh(kRed, kGreen, kBlue));
  beginFrame(5, 0);
  const GLdouble keepBelowHalf[4] = {0, 0, -1, 0.5}; // keeps z <= 0.5: the +z face is cut away
  glClipPlane(GL_CLIP_PLANE0, keepBelowHalf);
  glEnable(GL_CLIP_PLANE0);
  box->draw(true);
  glDisable(GL_CLIP_PLANE0);
  EXPECT_TRUE(isGrey(centre()));
  // Beside the box the background stays black.
  Rgb corner = context->pixel(2, 2);
  EXPECT_EQ(corner, (Rgb{0, 0, 0}));
}

TEST_F(SurfaceDraw, ForwardAndReverseOrderDrawAnOpaqueModelIdentically) {
  auto box = load(boxMesh(kRed, kGreen, kBlue));
  for (float yaw : {30.0f, 200.0f}) {
    beginFrame(5, yaw);
    glRotatef(25, 1, 0, 0);
    box->draw(true);
    std::vector<unsigned char> forward = frame();
    beginFrame(5, yaw);
    glRotatef(25, 1, 0, 0);
    box->draw(false);
    EXPECT_EQ(frame(), forward) << "yaw " << yaw;
  }
}

TEST_F(SurfaceDraw, InterleavedLayoutDrawsLikeTheSeparateArrays) {
  const OrnMesh mesh = boxMesh(kRed, kGreen, kBlue);
  auto separate = load(mesh);

  // The same box in the VRML reader's layout, normals from addFaceNormal.
  SurfaceModel interleaved("interleaved");
  interleaved.vertexCount = mesh.vertexCount;
  interleaved.vertexRecords.resize(static_cast<size_t>(mesh.vertexCount));
  for (int v = 0; v < mesh.vertexCount; ++v)
    for (int a = 0; a < 3; ++a) interleaved.vertexRecords[v].position[a] = mesh.positions[3 * v + a];
  interleaved.groupCount = mesh.groupCount;
  for (int g = 0; g < mesh.groupCount; ++g) {
    interleaved.triangleCount[g] = mesh.triangleCounts[g];
    for (int c = 0; c < 3; ++c) interleaved.groupColour[g][c] = mesh.colours[3 * g + c];
    interleaved.groupForward.push_back(mesh.forward[g]);
    interleaved.groupReverse.push_back(mesh.reverse[g]);
  }
  const auto& whole = mesh.forward.back();
  for (size_t t = 0; t < whole.size(); t += 3) interleaved.addFaceNormal(whole[t], whole[t + 1], whole[t + 2]);
  interleaved.finishNormals();
  for (int v = 0; v < mesh.vertexCount; ++v)
    for (int a = 0; a < 3; ++a) {
      EXPECT_FLOAT_EQ(interleaved.vertexRecords[v].normal[a], mesh.normals[3 * v + a]);
      EXPECT_FLOAT_EQ(interleaved.vertexRecords[v].inwardNormal[a], mesh.inwardNormals[3 * v + a]);
    }

  for (float eye : {5.0f, 0.0f}) {
    SCOPED_TRACE(eye);
    beginFrame(eye, 40);
    glRotatef(20, 1, 0, 0);
    separate->draw(true);
    std::vector<unsigned char> expected = frame();
    beginFrame(eye, 40);
    glRotatef(20, 1, 0, 0);
    interleaved.draw(true);
    std::vector<unsigned char> got = frame();
    ASSERT_EQ(got.size(), expected.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
    EXPECT_LE(worst, 2);
  }
}

TEST_F(SurfaceDraw, ModelsWithOnlyTheWholeSurfaceGroupOrNoneDrawNothing) {
  OrnMesh mesh = boxMesh(kRed, kGreen, kBlue);
  // Keep only the whole-surface group.
  mesh.groupCount = 1;
  mesh.triangleCounts = {mesh.triangleCounts[2]};
  mesh.colours = {1, 1, 1};
  mesh.forward = {mesh.forward[2]};
  mesh.reverse = {mesh.reverse[2]};
  auto one = load(mesh);
  SurfaceModel none("none");
  for (const SurfaceModel* m : {one.get(), &none}) {
    beginFrame(5, 0);
    m->draw(true);
    m->draw(false);
    EXPECT_EQ(centre(), (Rgb{0, 0, 0}));
  }
}

TEST_F(SurfaceDraw, OpacityReachesEveryColour) {
  auto box = load(boxMesh(kRed, kGreen, kBlue));
  box->setOpacity(0.5f);
  beginFrame(5, 0);
  glEnable(GL_BLEND);
  box->draw(true);
  glDisable(GL_BLEND);
  Rgb half = centre();
  // Half of the lit red over half of the grey inside over black.
  EXPECT_GT(half[0], 120);
  EXPECT_LT(half[0], 210);
  EXPECT_GT(half[1], 10);
  EXPECT_LT(half[1], 80);

  box->setOpacity(0.0f); // the view skips such a model; drawn anyway, it leaves no colour
  beginFrame(5, 0);
  glEnable(GL_BLEND);
  box->draw(true);
  glDisable(GL_BLEND);
  EXPECT_EQ(centre(), (Rgb{0, 0, 0}));
}

TEST(SurfaceNormals, DegenerateTrianglesNeverMakeNaN) {
  SurfaceModel m("normals");
  m.vertexRecords.resize(6);
  const float p[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {5, 5, 5}, {7, 7, 7}};
  for (int v = 0; v < 6; ++v)
    for (int a = 0; a < 3; ++a) m.vertexRecords[v].position[a] = p[v][a];
  m.addFaceNormal(0, 1, 2); // counter-clockwise in xy: +z
  m.addFaceNormal(0, 1, 2); // counts with the same weight again
  m.addFaceNormal(3, 4, 5); // zero area: skipped
  m.addFaceNormal(0, 0, 1); // repeated vertex: skipped
  m.addFaceNormal(0, 1, 99); // index outside the records: skipped
  EXPECT_EQ(m.vertexRecords[0].normal[2], 2.0f);
  m.finishNormals();
  for (const VertexRecord& r : m.vertexRecords)
    for (int a = 0; a < 3; ++a) {
      EXPECT_FALSE(std::isnan(r.normal[a]));
      EXPECT_FALSE(std::isnan(r.inwardNormal[a]));
    }
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(m.vertexRecords[v].normal[2], 1.0f);
    EXPECT_EQ(m.vertexRecords[v].inwardNormal[2], -1.0f);
    EXPECT_EQ(m.vertexRecords[v].normal[0], 0.0f);
  }
  for (int v = 3; v < 6; ++v)
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(m.vertexRecords[v].normal[a], 0.0f);
      EXPECT_EQ(m.vertexRecords[v].inwardNormal[a], 0.0f);
    }
}

TEST(SurfaceModelConstruction, StartsEmptyShownAndOpaque) {
  SurfaceModel m("some/path/inner.orn");
  EXPECT_STREQ(m.getName(), "some/path/inner.orn");
  EXPECT_EQ(m.vertexCount, 0);
  EXPECT_EQ(m.groupCount, 0);
  EXPECT_TRUE(m.isShown());
  EXPECT_EQ(m.getOpacity(), 1.0f);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(m.boundsMin[a], 1.0e38f);
    EXPECT_EQ(m.boundsMax[a], -1.0e38f);
  }
  m.setShown(false);
  m.setOpacity(0.25f);
  EXPECT_FALSE(m.isShown());
  EXPECT_EQ(m.getOpacity(), 0.25f);
}

} // namespace
