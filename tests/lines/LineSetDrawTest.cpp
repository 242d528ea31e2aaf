// A line set read from a file and drawn by the view into a real GL context
// (Mesa on the X display of Xvfb), read back pixel by pixel.
#include "GlTestContext.h"
#include "LineSet.h"
#include "LinesTestSupport.h"
#include "SurfaceView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr int kSize = 200;
// Pixels per model unit at distance 10 in a 200-pixel window, 45° field of view.
constexpr float kPixelsPerUnit = 100.0f / (10.0f * 0.41421356f);

using Rgb = std::array<unsigned char, 3>;
bool isWhite(const Rgb& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

class LineSetFrame : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under Xvfb)";
    context = std::make_unique<GlTestContext>(kSize, kSize);
    initGlState();
    view.reshape(kSize, kSize);
    view.distance = -10;
  }

  int whitePixelsIn(int x0, int y0, int x1, int y1) const {
    int count = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) count += isWhite(context->pixel(x, y)) ? 1 : 0;
    return count;
  }

  lines_test::TempDir dir;
  std::unique_ptr<GlTestContext> context;
  SurfaceView view;
};
} // namespace

// With no surfaces the frame centres the line set on its own bounds: an "L"
// from (0,0,0) to (4,0,0) to (4,1,0) has its bottom edge half a unit below the
// window's centre and its right edge two units right of it.
TEST_F(LineSetFrame, AWhiteLineLandsWhereTheCameraPutsIt) {
  LineSet& set = *view.lineSet;
  std::strcpy(set.path, dir.write("l.lines", "{ {0 0 0 1  4 0 0 2  4 1 0 3} }").c_str());
  {
    lines_test::ConsoleCapture quiet;
    ASSERT_EQ(set.read(), 0);
  }
  const int u = static_cast<int>(kPixelsPerUnit);
  const int bottom = 100 - u / 2, right = 100 + 2 * u;

  set.shown = true;
  view.drawScene(0, 0);
  EXPECT_GT(whitePixelsIn(95, bottom - 2, 105, bottom + 2), 0) << "bottom edge";
  EXPECT_GT(whitePixelsIn(right - 2, 95, right + 2, 105), 0) << "right edge";
  EXPECT_EQ(whitePixelsIn(90, 95, 110, 105), 0) << "the centre of the L is background";
  EXPECT_EQ(whitePixelsIn(95, 100 + u / 2 - 2, 105, 100 + u / 2 + 2), 0) << "no top edge";
  EXPECT_EQ(context->pixel(100, 100), context->pixel(2, 2)) << "background colour";

  set.shown = false;
  view.drawScene(0, 0);
  EXPECT_EQ(whitePixelsIn(95, bottom - 2, 105, bottom + 2), 0) << "hidden";

  set.shown = true;
  set.clear();
  view.drawScene(0, 0);
  EXPECT_EQ(whitePixelsIn(0, 0, kSize - 1, kSize - 1), 0) << "cleared";
}
