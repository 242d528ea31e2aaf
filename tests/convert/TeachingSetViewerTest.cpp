// A teaching set made by make-teaching-set, opened by the real application's
// "Load Durur Ozuved Model": the eleven empty surfaces neither upset the
// scene box and zoom nor draw, and a section plane shows the volume's bright
// block exactly where the converted surface is (pixels read back from GL).
#include "AppHarness.h"
#include "ConvertTestSupport.h"

#include "SurfaceModel.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "TeachingSetBuilder.h"

#include <FL/Fl_Check_Button.H>
#include <FL/glut.H>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace convert_test;

namespace {

class TeachingSetViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui = harness::app();
    view = ui->view;
    ui->removeAll();
  }

  // Builds the set and loads it as the user does, picking its directory.
  void loadSet(const std::string& manifest) {
    dir.write("specimen.nrrd", Specimen::nrrd(300));
    dir.write("block.stl", Specimen::blockStl());
    dir.write("manifest.txt", manifest);
    const std::string set = dir.file("Durur_Ozuved");
    const ProgramRun run =
        runProgram(convert::runMakeTeachingSet, {"make-teaching-set", "-q", dir.file("manifest.txt"), "-o", set});
    ASSERT_EQ(run.status, 0) << run.err;
    harness::ConsoleCapture console;
    harness::answering(set, [&] { ui->loadTeachingModel(); });
  }

  std::vector<unsigned char> frame() { return harness::drawFrame(ui); }

  SurfaceViewerUI* ui = nullptr;
  SurfaceView* view = nullptr;
  TempDir dir{"teaching_set_viewer"};
};

TEST_F(TeachingSetViewerTest, EmptySurfacesLeaveTheSceneBoxAndZoomToTheOthers) {
  loadSet("volume specimen.nrrd\nwindow 0 1000\nScala Media = block.stl colour 1,0,0\n");
  ASSERT_EQ(view->models.size(), 12u);
  ASSERT_TRUE(view->volumeLoaded());
  EXPECT_EQ(view->models[0]->vertexCount, 24); // one vertex per face at each corner
  for (size_t m = 1; m < 12; ++m) EXPECT_EQ(view->models[m]->vertexCount, 0) << m;

  // The scene box is the block's alone; the camera stands at a finite distance.
  ui->resetView();
  for (int a = 0; a < 3; ++a) {
    EXPECT_FLOAT_EQ(view->sceneMin[a], Specimen::kBlockModelMin[a]);
    EXPECT_FLOAT_EQ(view->sceneMax[a], Specimen::kBlockModelMax[a]);
  }
  EXPECT_FLOAT_EQ(view->distance, -1.6f * 5);
  // The last surface (Bone) is empty: zooming goes by the block's depth.
  EXPECT_FLOAT_EQ(view->zoomExtent(), 2);
  view->zoomBy(1);
  EXPECT_FLOAT_EQ(view->distance, -8 + 0.2f);

  // Only the block draws: hidden, the frame is the background alone.
  const std::vector<unsigned char> withBlock = frame();
  view->models[0]->setShown(false);
  const std::vector<unsigned char> without = frame();
  view->models[0]->setShown(true);
  size_t lit = 0;
  for (size_t i = 0; i < without.size(); ++i) lit += without[i] != 0;
  EXPECT_EQ(lit, 0u) << "empty surfaces draw nothing";
  size_t red = 0;
  for (size_t i = 0; i + 2 < withBlock.size(); i += 3) red += withBlock[i] > 60 && withBlock[i + 1] < 30;
  EXPECT_GT(red, 1000u);
}

TEST_F(TeachingSetViewerTest, SectionPlaneShowsTheBrightBlockWhereTheSurfaceIs) {
  loadSet("volume specimen.nrrd\nwindow 0 1000\nScala Media = block.stl colour 1,0,0\n");
  ASSERT_EQ(view->models.size(), 12u);
  ASSERT_TRUE(view->volumeLoaded());
  // The first Sections row shows the z plane; its section 49 lies at
  // z = 1.96, through the middle of the block (z 1 .. 3).
  ui->xPlaneButton->value(1);
  ui->xPlaneButton->do_callback();
  ASSERT_TRUE(view->showSection[2]);
  ASSERT_EQ(view->sectionIndex[2], 49);

  auto classify = [](const std::vector<unsigned char>& rgb, size_t i) {
    const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    if (r > 200 && g > 200 && b > 200) return 'W';                                      // the bright block
    if (std::abs(r - 77) < 20 && std::abs(g - 77) < 20 && std::abs(b - 77) < 20) return 'g'; // the grey volume
    return '.';
  };
  view->models[0]->setShown(false);
  const std::vector<unsigned char> plane = frame();
  view->models[0]->setShown(true);
  const std::vector<unsigned char> both = frame();

  size_t bright = 0, grey = 0, brightCovered = 0, greyKept = 0;
  for (size_t i = 0; i + 2 < plane.size(); i += 3) {
    const char p = classify(plane, i), q = classify(both, i);
    if (p == 'W') {
      ++bright;
      brightCovered += q != 'W';
    }
    if (p == 'g') {
      ++grey;
      greyKept += q == 'g';
    }
  }
  EXPECT_GT(bright, 1000u) << "the block shows on the plane";
  EXPECT_GT(grey, 5 * bright) << "inside the grey volume";
  // The surface, drawn round the cut, covers the bright block and little else.
  EXPECT_GT(brightCovered, bright * 99 / 100);
  EXPECT_GT(greyKept, grey * 95 / 100);
}

TEST_F(TeachingSetViewerTest, AnInsideOutSurfaceShowsItsColourOutside) {
  // The block's surface wound inward, as some modelling programs export:
  // turned the right way out, it draws exactly as the block does, red
  // outside instead of the grey of an inside.
  std::vector<Triangle> inward = cubeTriangles();
  for (Triangle& t : inward) {
    std::swap(t.p[1], t.p[2]);
    for (auto& p : t.p)
      for (int a = 0; a < 3; ++a) p[a] = p[a] ? Specimen::kBlockWorldMax[a] : Specimen::kBlockWorldMin[a];
  }
  dir.write("inward.stl", binaryStl(inward));
  auto redPixels = [](const std::vector<unsigned char>& rgb) {
    size_t red = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) red += rgb[i] > 60 && rgb[i + 1] < 30 && rgb[i + 2] < 30;
    return red;
  };
  loadSet("volume specimen.nrrd\nScala Media = block.stl colour 1,0,0\n");
  ui->resetView();
  const std::vector<unsigned char> outward = frame();
  loadSet("volume specimen.nrrd\nScala Media = inward.stl colour 1,0,0\n");
  ui->resetView();
  const std::vector<unsigned char> turned = frame();
  EXPECT_GT(redPixels(turned), 1000u);
  EXPECT_TRUE(turned == outward) << "the turned surface draws as the outward one";
}

TEST_F(TeachingSetViewerTest, FlatFacesOfABoxAreShadedFlat) {
  // The home view looks straight at one face of the block, which fills the
  // window: with its corners' normals its own, every pixel of it has one
  // shade; normals averaged with the side faces shade it as a gradient.
  loadSet("volume specimen.nrrd\nScala Media = block.stl colour 1,0,0\n");
  ui->resetView();
  const std::vector<unsigned char> rgb = frame();
  std::set<int> shades;
  size_t red = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (rgb[i] > 60 && rgb[i + 1] < 30 && rgb[i + 2] < 30) {
      ++red;
      shades.insert(rgb[i]);
    }
  ASSERT_GT(red, 1000u);
  EXPECT_EQ(shades.size(), 1u);
}

} // namespace
