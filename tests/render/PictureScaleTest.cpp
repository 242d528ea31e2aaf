// Pictures of one surface at scales from hundredths of a unit to millions:
// the near and far planes follow the scene, the gradient fills frames of any
// aspect, and the scale bar stays on the picture, readable at every size.
#include "ImageCompare.h"
#include "OrnRender.h"
#include "PngFile.h"
#include "RenderRun.h"
#include "ScaledSurface.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

Rgb at(const render::Image& image, int x, int y) {
  const size_t p = (static_cast<size_t>(y) * image.width + x) * 3;
  return {image.rgb[p], image.rgb[p + 1], image.rgb[p + 2]};
}

class Pictures : public ::testing::Test {
protected:
  // orn-render's work on `arguments` (after the input), read back.
  render::Image draw(const std::string& input, std::vector<std::string> arguments) {
    const std::string output = dir_.file("picture-" + std::to_string(++count_) + ".png");
    std::vector<std::string> words{"orn-render", input, "-o", output};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return rendertest::renderPicture(words, output);
  }
  std::string tetrahedron(double size, double corner = 0) {
    std::ostringstream name;
    name << "tetrahedron-" << size << "-" << corner << ".wrl";
    return dir_.write(name.str(), testsupport::scaledTetrahedron(size, corner));
  }

  testsupport::TempDir dir_{"render_scale"};
  int count_ = 0;
};

// The bar and its label are the only pure white in these pictures (the
// surface is red and green): their bounding box.
struct Box {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1; // rows top first
  long pixels = 0;
};
Box whiteBox(const render::Image& image) {
  Box box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (at(image, x, y) == Rgb{255, 255, 255}) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        ++box.pixels;
      }
  return box;
}

// Seen from the same place relative to its size, a surface gives the same
// picture at every scale: neither the near plane (fixed at 1 before, which
// left a small model wholly behind it) nor the far plane cuts it, and the
// gradient hides nothing of it. The scale bar's rows differ and are left out.
TEST_F(Pictures, ASurfaceLooksTheSameAtEveryScale) {
  const std::vector<std::string> view{"--size", "160x120", "--background", "gradient", "--view", "30,20"};
  const render::Image unit = draw(tetrahedron(1), view);
  const int sceneRows = 120 - 24; // above the scale bar
  for (double size : {0.1, 0.05, 0.002, 50.0, 3e6}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const render::Image scaled = draw(tetrahedron(size), view);
    ASSERT_EQ(scaled.rgb.size(), unit.rgb.size());
    long differing = 0, red = 0;
    for (int y = 0; y < sceneRows; ++y)
      for (int x = 0; x < 160; ++x) {
        const Rgb a = at(scaled, x, y), b = at(unit, x, y);
        if (std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8 || std::abs(a[2] - b[2]) > 8) ++differing;
        if (a[0] > 150 && a[1] < 60 && a[2] < 60) ++red;
      }
    EXPECT_GT(red, 500) << "the surface is seen";
    EXPECT_LE(differing, 10);
  }
}

// The gradient covers pictures of any aspect: at 16:9 every row has one
// colour from the left edge to the right one.
TEST_F(Pictures, TheGradientFillsAWidePicture) {
  for (const char* size : {"320x180", "400x100"}) {
    SCOPED_TRACE(size);
    const render::Image image = draw(tetrahedron(1), {"--size", size, "--background", "gradient", "--view", "0,0,0.3"});
    for (int y : {0, image.height / 3, image.height - 1}) {
      const Rgb middle = at(image, image.width / 2 + image.width / 4, y);
      for (int x : {0, 1, image.width - 2, image.width - 1}) {
        const Rgb edge = at(image, x, y);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(edge[c], middle[c], 2) << "column " << x << " row " << y;
      }
      EXPECT_GT(middle[2], 60) << "blue, not black";
    }
  }
}

// The bar lies wholly inside the picture, even where one unit is many times
// the picture's width, is there at the smallest sizes, and its label grows
// with the picture.
TEST_F(Pictures, TheScaleBarFitsAndGrowsWithThePicture) {
  struct Case {
    double size;
    const char* pictureSize;
    int height;
  };
  const Case cases[] = {{0.05, "64x48", 48}, {0.05, "256x256", 256}, {0.05, "1200x1000", 1000},
                        {1, "256x256", 256},  {1, "1200x1000", 1000}, {4000, "200x400", 400}};
  std::vector<int> heights;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " at " + c.pictureSize);
    const render::Image image = draw(tetrahedron(c.size), {"--size", c.pictureSize, "--view", "0,0,0.5"});
    const Box bar = whiteBox(image);
    ASSERT_GT(bar.pixels, 0) << "a scale bar is drawn";
    EXPECT_GT(bar.left, 0);
    EXPECT_LT(bar.right, image.width - 1);
    EXPECT_LT(bar.bottom, image.height - 1);
    EXPECT_GT(bar.top, image.height / 2) << "along the bottom";
    heights.push_back(bar.bottom - bar.top + 1);
  }
  // Letters and ticks 7 letter pixels high: one picture pixel each up to 375
  // pixels of the shorter side, four at 1000.
  EXPECT_EQ(heights[0], 7);
  EXPECT_EQ(heights[1], 7);
  EXPECT_EQ(heights[2], 28);
  EXPECT_EQ(heights[3], 7);
  EXPECT_EQ(heights[4], 28);
}

// Light backgrounds get a dark bar: a white one would vanish there.
TEST_F(Pictures, TheScaleBarStandsOutFromTheBackground) {
  const render::Image image = draw(tetrahedron(1), {"--size", "200x200", "--background", "255,255,255"});
  long black = 0;
  for (int y = 150; y < 200; ++y)
    for (int x = 0; x < 200; ++x) black += at(image, x, y) == Rgb{0, 0, 0};
  EXPECT_GT(black, 10) << "the bar is drawn in black";
}

} // namespace
