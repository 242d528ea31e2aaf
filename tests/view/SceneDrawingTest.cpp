// Real frames drawn by the view into a real GL context (Mesa on the X display
// of Xvfb) and read back pixel by pixel.
#include "GlTestContext.h"
#include "LineSet.h"
#include "SurfaceModel.h"
#include "SurfaceView.h"
#include "ViewTestSupport.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
constexpr int kSize = 200;
// Pixels per model unit at distance 10 in a 200-pixel window, 45° field of view.
constexpr float kPixelsPerUnit = 100.0f / (10.0f * 0.41421356f);

using Rgb = std::array<unsigned char, 3>;

bool isRed(const Rgb &p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }
bool isWhite(const Rgb &p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

class ViewFrame : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display (run under Xvfb)";
    context = std::make_unique<GlTestContext>(kSize, kSize);
    initGlState();
    view.reshape(kSize, kSize);
    view.distance = -10;
    red = solidTexture(255, 0, 0);
  }
  void TearDown() override {
    if (red)
      glDeleteTextures(1, &red);
  }

  static GLuint solidTexture(GLubyte r, GLubyte g, GLubyte b) {
    const GLubyte texels[12] = {r, g, b, r, g, b, r, g, b, r, g, b};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    return name;
  }

  // A red Z section plane over x 0 … 2, y 0 … 1 at z 0.
  void showRedZPlane() {
    view.anySectionShown = true;
    view.showSection[2] = true;
    view.sectionTextures[2] = {red};
    const float origin[3] = {0, 0, 0}, spacing[3] = {0.5f, 0.5f, 1};
    const int dims[3] = {4, 2, 1};
    for (int a = 0; a < 3; ++a) {
      view.origin[a] = origin[a];
      view.spacing[a] = spacing[a];
      view.dims[a] = dims[a];
      view.sectionIndex[a] = 0;
    }
  }

  // A model in the list makes the frame centre the scene box (here the
  // plane's box) and draw the scale bar.
  void addModelOverThePlane() {
    const float lo[3] = {0, 0, 0}, hi[3] = {2, 1, 0};
    view.models.push_back(makeBoxModel(lo, hi));
    for (int a = 0; a < 3; ++a) {
      view.sceneMin[a] = lo[a];
      view.sceneMax[a] = hi[a];
    }
  }

  Rgb pixel(int x, int y) const { return context->pixel(x, y); }

  int whitePixelsIn(int x0, int y0, int x1, int y1) const {
    int count = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        count += isWhite(pixel(x, y)) ? 1 : 0;
    return count;
  }

  std::unique_ptr<GlTestContext> context;
  SurfaceView view;
  GLuint red = 0;
};
} // namespace

TEST_F(ViewFrame, ClearedFrameShowsTheBackgroundColour) {
  const struct { float r, g, b; } colours[] = {{0, 0, 0}, {0.2f, 0.4f, 0.6f}, {1, 1, 1}};
  for (const auto &c : colours) {
    view.backgroundColour[0] = c.r;
    view.backgroundColour[1] = c.g;
    view.backgroundColour[2] = c.b;
    view.drawScene(0, 0);
    for (const auto &at : {std::array<int, 2>{100, 100}, {1, 1}, {198, 198}}) {
      const Rgb p = pixel(at[0], at[1]);
      EXPECT_NEAR(p[0], c.r * 255, 2);
      EXPECT_NEAR(p[1], c.g * 255, 2);
      EXPECT_NEAR(p[2], c.b * 255, 2);
    }
  }
}

TEST_F(ViewFrame, GradientBackgroundRunsFromDarkBlueAtTheTopToPaleAtTheBottom) {
  view.backgroundColour[0] = 1; // the plain colour is not used while the gradient is on
  view.gradientBackground = true;
  view.clipSide[0] = 1; // a cut never reaches the background
  view.sectionIndex[0] = -50;
  view.drawScene(0, 0);
  const Rgb top = pixel(100, kSize - 2), middle = pixel(100, 100), bottom = pixel(100, 1);
  EXPECT_LT(top[0], 20);
  EXPECT_LT(top[1], 60);
  EXPECT_GT(top[2], 50);
  EXPECT_LT(top[2], 120);
  for (int c = 0; c < 3; ++c)
    EXPECT_GT(bottom[c], 170) << "channel " << c;
  EXPECT_GT(bottom[2], bottom[0]);
  for (int c = 0; c < 3; ++c) {
    EXPECT_GT(middle[c], top[c]);
    EXPECT_LT(middle[c], bottom[c]);
  }
  // Left and right edges are painted too in a square window.
  EXPECT_EQ(pixel(1, 100), pixel(kSize - 2, 100));
}

TEST_F(ViewFrame, ThePlaneLandsWhereTheCameraPutsIt) {
  const float s = std::sqrt(0.5f);
  const float u = kPixelsPerUnit;
  struct Case {
    const char *name;
    Quaternion rotation;
    float panX, panY, distance;
    int insideX, insideY, outsideX, outsideY;
  } cases[] = {
      // x 0 … 2, y 0 … 1: right of and above the centre.
      {"straight on", {}, 0, 0, -10, int(100 + u), int(100 + u / 2), int(100 - u), int(100 + u / 2)},
      {"home orientation flips y", homeOrientation(), 0, 0, -10, int(100 + u), int(100 - u / 2), int(100 + u),
       int(100 + u / 2)},
      {"quarter turn about z puts x downward",
       {0, 0, s, s},
       0,
       0,
       -10,
       int(100 + u / 2),
       int(100 - u),
       int(100 + u / 2),
       int(100 + u)},
      {"pan left by 2", {}, -2, 0, -10, int(100 - u), int(100 + u / 2), int(100 + u), int(100 + u / 2)},
      {"pan up by 1",
       {},
       0,
       1,
       -10,
       int(100 + u / 2),
       int(100 + 1.5f * u),
       int(100 + u / 2),
       int(100 + u / 2)},
      {"twice as far is half as large",
       {},
       0,
       0,
       -20,
       int(100 + u / 2),
       int(100 + u / 4),
       int(100 + 1.3f * u),
       int(100 + u / 4)},
  };
  showRedZPlane();
  for (const Case &c : cases) {
    view.rotation = c.rotation;
    view.distance = c.distance;
    view.drawScene(c.panX, c.panY);
    EXPECT_TRUE(isRed(pixel(c.insideX, c.insideY))) << c.name;
    EXPECT_FALSE(isRed(pixel(c.outsideX, c.outsideY))) << c.name;
  }
}

// Each plane on its own, turned to face the viewer: where its quad lands and
// which way its texture runs (texel rows red, green / blue, yellow).
TEST_F(ViewFrame, EachSectionPlaneLandsAtItsSectionWithItsTextureAxes) {
  const GLubyte texels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  GLuint quadrants = 0;
  glGenTextures(1, &quadrants);
  glBindTexture(GL_TEXTURE_2D, quadrants);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);

  // Volume x 0 … 2, y 0 … 1, z 0 … 3 (spacing 0.5). No model: nothing is centred.
  const int dims[3] = {4, 2, 6};
  for (int a = 0; a < 3; ++a) {
    view.origin[a] = 0;
    view.spacing[a] = 0.5f;
    view.dims[a] = dims[a];
  }
  const float s = std::sqrt(0.5f);
  struct Case {
    const char *name;
    int axis, index;
    Quaternion rotation;
    float depth;            // distance of the plane from the camera
    float sDir[2], tDir[2]; // screen directions of the texture's s and t
    float sLength, tLength; // the plane's extent along s and t
  } cases[] = {
      // z = 0, straight on: s along x (right), t along y (up).
      {"Z plane, section 0", 2, 0, {}, 10, {1, 0}, {0, 1}, 2, 1},
      // x = 1; a quarter turn about y brings x toward the viewer and sends
      // z to the left: s along z, t along y.
      {"X plane, section 2", 0, 2, {0, s, 0, s}, 9, {-1, 0}, {0, 1}, 3, 1},
      // y = 0.5; a quarter turn about x sends y away and z up: s along x,
      // t along z.
      {"Y plane, section 1", 1, 1, {s, 0, 0, s}, 10.5f, {1, 0}, {0, 1}, 2, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int a = 0; a < 3; ++a) {
      view.showSection[a] = a == c.axis;
      view.sectionTextures[a].assign(size_t(dims[a]), 0);
      view.sectionIndex[a] = a == c.axis ? c.index : 0;
    }
    view.sectionTextures[c.axis][size_t(c.index)] = quadrants;
    view.anySectionShown = true;
    view.rotation = c.rotation;
    view.distance = -10;
    view.drawScene(0, 0);

    const float ppu = 100.0f / (c.depth * 0.41421356f);
    // The pixel at fractions (fs, ft) of the plane, moved by `ds` and `dt`
    // pixels along s and t.
    auto at = [&](float fs, float ft, float ds = 0, float dt = 0) {
      const float ps = fs * c.sLength * ppu + ds, pt = ft * c.tLength * ppu + dt;
      return pixel(int(std::floor(100 + c.sDir[0] * ps + c.tDir[0] * pt)),
                   int(std::floor(100 + c.sDir[1] * ps + c.tDir[1] * pt)));
    };
    EXPECT_EQ(at(0.25f, 0.25f), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(0.75f, 0.25f), (Rgb{0, 255, 0}));
    EXPECT_EQ(at(0.25f, 0.75f), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(0.75f, 0.75f), (Rgb{255, 255, 0}));
    // The edges, two pixels either side: a plane at another depth (another
    // section) would end elsewhere.
    const Rgb black{0, 0, 0};
    EXPECT_NE(at(0, 0.5f, 2), black);
    EXPECT_EQ(at(0, 0.5f, -2), black) << "before the start of s";
    EXPECT_NE(at(1, 0.5f, -2), black);
    EXPECT_EQ(at(1, 0.5f, 2), black) << "past the end of s";
    EXPECT_NE(at(0.5f, 1, 0, -2), black);
    EXPECT_EQ(at(0.5f, 1, 0, 2), black) << "past the end of t";
  }
  glDeleteTextures(1, &quadrants);
}

TEST_F(ViewFrame, WithAModelTheSceneIsCentredAndTheScaleBarDrawn) {
  const int u = int(kPixelsPerUnit);
  showRedZPlane();
  view.drawScene(0, 0);
  EXPECT_FALSE(isRed(pixel(100 - u / 2, 100))) << "no model: the plane is not centred";
  EXPECT_EQ(whitePixelsIn(100, 44, 100 + u, 56), 0) << "no model: no scale bar";

  addModelOverThePlane();
  view.drawScene(0, 0);
  EXPECT_TRUE(isRed(pixel(100 - u / 2, 100)));
  EXPECT_TRUE(isRed(pixel(100 + u / 2, 100)));
  EXPECT_FALSE(isRed(pixel(100 + u + 5, 100)));
  // The bar: one unit from the centre to the right, in the bottom strip.
  const int barPixels = whitePixelsIn(102, 48, 100 + u - 2, 51);
  EXPECT_GE(barPixels, u - 6);

  // It ignores pan and rotation.
  view.rotation = homeOrientation();
  view.drawScene(3, 1);
  EXPECT_EQ(whitePixelsIn(102, 48, 100 + u - 2, 51), barPixels);
  EXPECT_FALSE(isRed(pixel(100, 100)));

  // The label sits just right of the bar's end, only when asked for.
  const int labelX0 = 100 + u + 3, labelX1 = labelX0 + 30;
  EXPECT_EQ(whitePixelsIn(labelX0, 38, labelX1, 58), 0);
  view.showScaleLabel = true;
  view.drawScene(0, 0);
  EXPECT_GE(whitePixelsIn(labelX0, 38, labelX1, 58), 8 + 2 * 12);
}

TEST_F(ViewFrame, TheScaleLabelIsTheOneMillimetreBitmapPixelForPixel) {
  // 24 × 8, three bytes a row, bottom row first, most significant bit leftmost:
  // a stroke (the digit one) and two letters m.
  const unsigned char rows[8][3] = {{0x08, 0x81, 0x81}, {0x08, 0x81, 0x81}, {0x08, 0x81, 0x81},
                                    {0x08, 0x81, 0x81}, {0x08, 0x81, 0x81}, {0x08, 0x99, 0x99},
                                    {0x08, 0xA5, 0xA5}, {0x08, 0xC3, 0xC3}};
  addModelOverThePlane();
  view.showScaleLabel = true;
  view.drawScene(0, 0);

  // Where the label's raster position (1.1, -0.5, 0) lands in the bottom
  // strip, with only the camera translation on the modelview matrix.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0, 0, view.distance);
  glViewport(0, 0, kSize, 100);
  glRasterPos3f(1.1f, -0.5f, 0);
  GLfloat raster[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  glViewport(0, 0, kSize, kSize);
  glPopMatrix();
  const int x0 = int(std::floor(raster[0])), y0 = int(std::floor(raster[1]));
  ASSERT_GT(x0, 100 + int(kPixelsPerUnit)) << "right of the bar's end";

  for (int r = -1; r <= 8; ++r) {
    std::string drawn, expected;
    for (int c = -1; c <= 24; ++c) {
      drawn += isWhite(pixel(x0 + c, y0 + r)) ? '#' : '.';
      const bool inside = r >= 0 && r < 8 && c >= 0 && c < 24;
      expected += inside && (rows[r][c / 8] & (0x80 >> (c % 8))) ? '#' : '.';
    }
    EXPECT_EQ(drawn, expected) << "row " << r << " from the bottom";
  }
}

TEST_F(ViewFrame, AClipPlaneRemovesTheCutAwaySide) {
  const int q = int(kPixelsPerUnit / 2);
  const int e = int(kPixelsPerUnit / 4);
  struct Case {
    const char *name;
    int axis, side, sectionIndex;
    float zOffset;
    double clipPosition;
    int keptX, keptY, goneX, goneY; // -1: nothing to check
  } cases[] = {
      // x cut at 0.5, half a unit left of the centre of the plane's box.
      {"x +1 keeps the part below the cut", 0, 1, 1, 0, -0.5, 100 - q - e, 100, 100 - e, 100},
      {"x -1 keeps the part above the cut", 0, -1, 1, 0, -0.5, 100 - e, 100, 100 - q - e, 100},
      {"y +1 keeps the lower half", 1, 1, 1, 0, 0, 100, 100 - q / 2, 100, 100 + q / 2},
      {"y -1 keeps the upper half", 1, -1, 1, 0, 0, 100, 100 + q / 2, 100, 100 - q / 2},
      {"z +1 removes a plane in front of the cut", 2, 1, 0, 1, 0, -1, -1, 100, 100},
      {"z -1 keeps a plane in front of the cut", 2, -1, 0, 1, 0, 100, 100, -1, -1},
      {"x off again shows the whole plane", 0, 0, 1, 0, 0, 100 - q, 100, -1, -1},
  };
  showRedZPlane();
  addModelOverThePlane();
  for (const Case &c : cases) {
    for (int a = 0; a < 3; ++a) {
      view.clipSide[a] = 0;
      view.sectionIndex[a] = 0;
    }
    view.clipSide[c.axis] = c.side;
    view.sectionIndex[c.axis] = c.sectionIndex;
    view.zOffset = c.zOffset;
    view.drawScene(0, 0);
    if (c.keptX >= 0) {
      EXPECT_TRUE(isRed(pixel(c.keptX, c.keptY))) << c.name;
    }
    if (c.goneX >= 0) {
      EXPECT_FALSE(isRed(pixel(c.goneX, c.goneY))) << c.name;
    }
    if (c.side != 0) {
      EXPECT_DOUBLE_EQ(view.clipPosition[c.axis], c.clipPosition) << c.name;
    } else {
      EXPECT_TRUE(isRed(pixel(100 + q, 100))) << c.name;
    }
    for (int a = 0; a < 3; ++a)
      EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + a)) << c.name << " plane " << a;
  }
}

TEST_F(ViewFrame, APlaneIsDrawnOnlyWithATextureForItsSection) {
  showRedZPlane();
  view.sectionTextures[2].clear();
  view.drawScene(0, 0);
  EXPECT_FALSE(isRed(pixel(110, 105))) << "no texture table";

  view.sectionTextures[2] = {red};
  view.sectionIndex[2] = 5; // past the end of the table
  view.drawScene(0, 0);
  EXPECT_FALSE(isRed(pixel(110, 105))) << "section outside the table";

  view.sectionIndex[2] = 0;
  view.showSection[2] = false;
  view.drawScene(0, 0);
  EXPECT_FALSE(isRed(pixel(110, 105))) << "plane not shown";
}

TEST_F(ViewFrame, AFrameLeavesTheGlStateAsItFoundItAndStepsTheAutomaticRotation) {
  addModelOverThePlane();
  const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  view.models.push_back(makeBoxModel(lo, hi));
  view.models.back()->opacity = 0.5f;
  view.motionX = true;
  view.motionStep = 0.4f;
  view.clipSide[1] = 1;
  view.sectionIndex[1] = 0;
  view.drawScene(0, 0);

  EXPECT_FLOAT_EQ(view.motionAngleX, 0.4f);
  EXPECT_NE(view.rotation.x, 0.0f);
  EXPECT_TRUE(view.transparentModels.empty());
  EXPECT_EQ(view.transparentModels.capacity(), 0u);

  GLint depth = 0, viewport[4] = {};
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[3], kSize) << "the scale bar's strip viewport is undone";
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE1));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ViewFrame, ReshapeToHeightZeroDrawsOnePixelHigh) {
  view.reshape(kSize, 0);
  EXPECT_EQ(view.width, kSize);
  EXPECT_EQ(view.height, 0);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kSize);
  EXPECT_EQ(viewport[3], 1);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_NEAR(projection[5] / projection[0], float(kSize), 0.01f) << "aspect w / 1";

  view.reshape(kSize, kSize / 2);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_NEAR(projection[5] / projection[0], 2.0f, 1e-4f);
  EXPECT_NEAR(projection[5], 1.0f / std::tan(22.5f * 3.14159265f / 180.0f), 1e-4f);
}

namespace {
// A surface of whole triangles (x, y, z per corner) in one coloured group and
// the whole-surface group; the reverse order lists the triangles backwards.
std::unique_ptr<SurfaceModel> makeSurface(const std::vector<std::array<float, 9>> &triangles,
                                          const float colour[3]) {
  auto model = std::make_unique<SurfaceModel>("hand-made surface");
  const uint32_t n = static_cast<uint32_t>(triangles.size());
  std::vector<uint32_t> forward, reverse;
  for (uint32_t t = 0; t < n; ++t) {
    for (int k = 0; k < 9; ++k)
      model->positions.push_back(triangles[t][k]);
    for (int k = 0; k < 3; ++k) {
      model->normals.insert(model->normals.end(), {0, 0, 1});
      model->inwardNormals.insert(model->inwardNormals.end(), {0, 0, -1});
      forward.push_back(3 * t + k);
      reverse.push_back(3 * (n - 1 - t) + k);
    }
  }
  model->vertexCount = static_cast<int32_t>(3 * n);
  model->groupCount = 2;
  model->forwardIndices = {forward, forward};
  model->reverseIndices = {reverse, reverse};
  for (int g = 0; g < 2; ++g) {
    model->triangleCount[g] = static_cast<int32_t>(n);
    for (int k = 0; k < 3; ++k)
      model->groupColour[g][k] = colour[k];
  }
  for (int a = 0; a < 3; ++a) {
    model->boundsMin[a] = 1e38f;
    model->boundsMax[a] = -1e38f;
    for (size_t i = a; i < model->positions.size(); i += 3) {
      model->boundsMin[a] = std::min(model->boundsMin[a], model->positions[i]);
      model->boundsMax[a] = std::max(model->boundsMax[a], model->positions[i]);
    }
  }
  return model;
}

// Counter-clockwise seen from +z, around the origin, at depth z.
std::array<float, 9> triangleAt(float z) { return {-1, -1, z, 1, -1, z, 0, 1, z}; }

const float kGreen[3] = {0, 1, 0};
} // namespace

TEST_F(ViewFrame, ASurfaceShowsItsOutsideInItsColourAndItsInsideGrey) {
  view.models.push_back(makeSurface({triangleAt(0)}, kGreen));
  view.fitView();
  view.distance = -10;
  const int u = int(kPixelsPerUnit);
  struct Case {
    const char *name;
    Quaternion rotation;
    Rgb centre;
  } cases[] = {
      {"outside faces the viewer", {}, {0, 255, 0}},
      {"half turn about x shows the inside", homeOrientation(), {159, 159, 159}},
  };
  for (const Case &c : cases) {
    view.rotation = c.rotation;
    view.drawScene(0, 0);
    const Rgb centre = pixel(100, 100);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(centre[k], c.centre[k], 3) << c.name << " channel " << k;
    EXPECT_EQ(pixel(100 + u + 3, 100), (Rgb{0, 0, 0})) << c.name << ": beside the triangle";
  }
}

TEST_F(ViewFrame, OpacityChoosesThePass) {
  struct Case {
    const char *name;
    float opacity;
    bool shown;
    int green; // expected green at the centre, over black
  } cases[] = {
      {"opaque", 1.0f, true, 255},
      {"half", 0.5f, true, 128},
      {"almost opaque is blended", 0.9f, true, 230},
      {"opacity 0 is never drawn", 0.0f, true, 0},
      {"hidden opaque", 1.0f, false, 0},
      {"hidden blended", 0.5f, false, 0},
  };
  for (const Case &c : cases) {
    view.clearModels();
    view.models.push_back(makeSurface({triangleAt(0)}, kGreen));
    view.models[0]->opacity = c.opacity;
    view.models[0]->shown = c.shown ? 1 : 0;
    for (int a = 0; a < 3; ++a)
      view.sceneMin[a] = view.sceneMax[a] = 0;
    view.drawScene(0, 0);
    EXPECT_NEAR(pixel(100, 100)[1], c.green, 3) << c.name;
  }
}

TEST_F(ViewFrame, BlendedSurfacesUseTheTriangleOrderThatFacesTheViewer) {
  // Two overlapping triangles of one blended surface, near first in the
  // forward order. With depth writes on, drawing the near one first hides
  // the far one; the other way round both are blended in.
  for (int a = 0; a < 3; ++a)
    view.sceneMin[a] = view.sceneMax[a] = 0;
  auto centreGreen = [&](const std::vector<std::array<float, 9>> &triangles, const Quaternion &r) {
    view.clearModels();
    view.models.push_back(makeSurface(triangles, kGreen));
    view.models[0]->opacity = 0.5f;
    view.rotation = r;
    view.drawScene(0, 0);
    return pixel(100, 100)[1];
  };
  for (const Quaternion &r : {Quaternion{}, homeOrientation()}) {
    const int single = centreGreen({triangleAt(0.5f)}, r);
    const int twoLayers = centreGreen({triangleAt(0.5f), triangleAt(-0.5f)}, r);
    EXPECT_NEAR(twoLayers, single, 3) << "the front triangle is drawn first (z axis "
                                      << (r.w == 1 ? "toward" : "away from") << " the viewer)";
  }
}

// The window's planes (1 and 1 000 000) stay, matrix for matrix, wherever
// they cut nothing of the fitted scene, so its pictures do not move; where
// they would cut, the frame's planes hold the scene's sphere, and never lie
// nearer than 1 where 1 cuts nothing.
TEST_F(ViewFrame, NearAndFarPlanesHoldTheScene) {
  struct Case {
    const char *name;
    float size;       // the box model's side
    float zoom;       // the distance is the fitted one divided by this
    bool windowPlanes; // 1 and 1 000 000 stay
  } cases[] = {
      {"a teaching-sized scene", 10, 1, true},
      {"two units", 2, 1, true},
      {"zoomed in a little", 10, 1.2f, true},
      {"metres (0.05 across)", 0.05f, 1, false},
      {"a tenth of a unit", 0.1f, 1, false},
      {"seen from inside", 10, 20, false},
      {"beyond the far plane", 1e6f, 1, false},
  };
  GLfloat window[16];
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, 1.0f, 1.0, 1000000.0);
  glGetFloatv(GL_PROJECTION_MATRIX, window);
  for (const Case &c : cases) {
    view.clearModels();
    const float lo[3] = {0, 0, 0}, hi[3] = {c.size, c.size, c.size};
    view.models.push_back(makeBoxModel(lo, hi));
    view.reshape(kSize, kSize);
    view.fitView();
    view.distance /= c.zoom;
    view.drawScene(0, 0);

    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const double radius = c.size * std::sqrt(3.0) / 2;
    const double front = -view.distance - radius, back = -view.distance + radius;
    if (c.windowPlanes) {
      EXPECT_EQ(view.nearPlane, 1.0) << c.name;
      EXPECT_EQ(view.farPlane, 1000000.0) << c.name;
      for (int k = 0; k < 16; ++k)
        EXPECT_EQ(projection[k], window[k]) << c.name << " element " << k;
      continue;
    }
    EXPECT_GT(view.nearPlane, 0.0) << c.name;
    EXPECT_LE(view.nearPlane, std::max(front, 1.0)) << c.name << ": the scene's front is not cut";
    EXPECT_GE(view.farPlane, back) << c.name << ": nor its back";
    if (front < 1.0) {
      EXPECT_LE(view.nearPlane, 1.0) << c.name;
    }
    // The depth buffer still tells the scene's front from its back.
    EXPECT_LT(view.farPlane / view.nearPlane, 1e5) << c.name;
  }
}
