// The viewer's window shows a surface opened with "Load .wrl file" at any
// scale: a model of a tenth or a twentieth of a unit (a mesh in metres) and
// one of millions of units look as a one-unit model does, where before the
// first were wholly behind the near plane at 1 and the last beyond the far
// one. Real application, real FLTK on Xvfb, frames read back.
#include "AppHarness.h"
#include "ScaledSurface.h"
#include "SurfaceModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ViewerScale : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display (run under Xvfb)";
    ui = harness::app();
    ui->removeAll();
  }

  // Opens a tetrahedron `size` units across as the user does and draws the
  // frame the Reset after the load leaves.
  std::vector<unsigned char> frameOf(double size) {
    const std::string path = dir.write("tetrahedron.wrl", testsupport::scaledTetrahedron(size, size));
    harness::ConsoleCapture console;
    ui->removeAll();
    harness::answering(path, [&] { ui->openVrmlFile(); });
    EXPECT_EQ(ui->view->models.size(), 1u);
    return harness::drawFrame(ui);
  }

  SurfaceViewerUI *ui = nullptr;
  testsupport::TempDir dir{"viewer_scale"};
};

TEST_F(ViewerScale, ASurfaceLooksTheSameAtEveryScale) {
  const std::vector<unsigned char> unit = frameOf(1.0);
  const int w = glut_window->w(), h = glut_window->h();
  // Rows above the scale bar's strip (the bottom 100): the bar is one unit
  // long at every scale, so it differs.
  auto count = [&](const std::vector<unsigned char> &frame, const std::vector<unsigned char> *other) {
    long n = 0;
    for (int y = 100; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t p = (static_cast<size_t>(y) * w + x) * 3;
        if (!other) {
          n += frame[p] > 150 && frame[p + 1] < 60 && frame[p + 2] < 60; // the red outside
          continue;
        }
        for (int c = 0; c < 3; ++c)
          if (std::abs(frame[p + c] - (*other)[p + c]) > 8) {
            ++n;
            break;
          }
      }
    return n;
  };
  ASSERT_GT(count(unit, nullptr), 10000) << "a one-unit surface fills much of the window";
  for (double size : {0.1, 0.05, 3e6}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::vector<unsigned char> scaled = frameOf(size);
    EXPECT_GT(count(scaled, nullptr), 10000) << "the surface is seen";
    EXPECT_LE(count(scaled, &unit), 30) << "as the one-unit surface is";
  }
}

} // namespace
