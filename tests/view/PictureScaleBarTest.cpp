// The layout of a picture's scale bar: which round length it shows, what its
// label says, and that bar and label stay inside the picture.
#include "PictureScaleBar.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureScaleBar, ARoundLengthThatFitsWithItsLabel) {
  struct Case {
    int width, height;
    double pixelsPerUnit;
    bool millimetres;
    double length;
    const char *label;
  } cases[] = {
      {256, 256, 30, true, 1, "1 mm"},          // one unit fits: the viewer's length
      {256, 256, 13, true, 1, "1 mm"},          // just over a twentieth of the width
      {256, 256, 12, true, 5, "5 mm"},          // under it: longer
      {256, 256, 600, false, 0.1, "0.1"},       // a model of a tenth of a unit
      {1920, 1080, 20000, false, 0.02, "0.02"}, // metres seen close
      {256, 256, 0.001, false, 50000, "50000"},
      {256, 256, 77, false, 0.5, "0.5"},        // one unit just too long
  };
  for (const Case &c : cases) {
    const PictureScaleBarLayout bar = layoutPictureScaleBar(c.width, c.height, c.pixelsPerUnit, c.millimetres);
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(bar.shown);
    EXPECT_DOUBLE_EQ(bar.length, c.length);
    EXPECT_EQ(bar.label, c.label);
    EXPECT_TRUE(bar.labelShown);
    EXPECT_LE(bar.barPixels, 0.3 * c.width + 0.5);
    EXPECT_GE(bar.barX, 0);
    const int labelRight = bar.labelX + static_cast<int>(bar.label.size()) * kScaleLetterAdvance * bar.unit;
    EXPECT_LE(labelRight, c.width);
    EXPECT_GE(bar.labelY, 0);
  }
}

TEST(PictureScaleBar, NothingToMeasureDrawsNoBar) {
  for (double pixelsPerUnit : {0.0, -1.0, 1e300 * 1e300, 1e-20, 1e20})
    EXPECT_FALSE(layoutPictureScaleBar(256, 256, pixelsPerUnit, false).shown) << pixelsPerUnit;
  EXPECT_FALSE(layoutPictureScaleBar(0, 256, 10, false).shown);
}

TEST(PictureScaleBar, EveryLetterOfALabelIsDrawn) {
  for (char c : std::string("0123456789. m"))
    EXPECT_NE(scaleLetter(c), nullptr) << c;
  EXPECT_EQ(scaleLetter('x'), nullptr);
}

} // namespace
