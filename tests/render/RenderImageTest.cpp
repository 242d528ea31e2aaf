// Whole pictures of the generated teaching model, drawn offscreen by
// orn-render's library and compared with the reference PNGs kept in
// tests/render/reference, within the threshold of ImageCompare.h.
//
// When a picture no longer matches, look first at what the test left in
// build/tests/render/output: NAME.png as drawn now and NAME-diff.png with the
// differing pixels in red.
// - A change meant to show (drawing code, the generated model, or the order
//   of its triangles, which moves the pixels of blended surfaces): run
//   tools/update-reference-images.sh and commit the new references with it.
// - A Mesa update: llvmpipe draws the same picture every time for one Mesa
//   version, but another version may shade or rasterise edges a little
//   differently. Check that the new pictures still show the same scenes, then
//   regenerate the references with the same command and say why in the commit.
// - Anything else is a fault.
#include "ImageCompare.h"
#include "RenderRun.h"
#include "OrnRender.h"
#include "Picture.h"
#include "PngFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Side of every reference picture: small files, enough pixels to see a fault.
const char* const kPictureSize = "256x256";

struct SceneCase {
  const char* name;
  std::vector<std::string> arguments; // "{DIR}" stands for the teaching-model directory
};

const SceneCase kScenes[] = {
    {"teaching_home", {"{DIR}"}},
    {"teaching_side", {"{DIR}", "--view", "90,0"}},
    {"section_clip", {"{DIR}", "--sections", "-,380,-", "--clip", "--view", "50,25"}},
    {"gradient_background", {"{DIR}", "--background", "gradient", "--view", "0,40"}},
    {"transparent_surface",
     {"{DIR}/Scala_media_new.orn", "{DIR}/bone.orn", "--opacity", "bone=0.35", "--background", "blue"}},
};

// Test names and failure messages show the scene by its name.
void PrintTo(const SceneCase& scene, std::ostream* out) { *out << scene.name; }

bool updatingReferences() {
  const char* value = std::getenv("UPDATE_REFERENCE_IMAGES");
  return value && std::string(value) == "1";
}

std::string withDirectory(std::string argument) {
  const std::string token = "{DIR}";
  const std::size_t at = argument.find(token);
  if (at != std::string::npos) argument.replace(at, token.size(), TEACHING_MODEL_DIR);
  return argument;
}

// Draws `arguments` as orn-render would into `output` and reads it back.
render::Image draw(const std::vector<std::string>& arguments, const std::string& output, int tileLimit = 0) {
  std::vector<std::string> words{"orn-render", "-o", output, "--size", kPictureSize};
  for (const std::string& argument : arguments) words.push_back(withDirectory(argument));
  return rendertest::renderPicture(words, output, tileLimit);
}

class SceneTest : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneTest, MatchesItsReferencePicture) {
  const SceneCase& scene = GetParam();
  const std::string reference = std::string(RENDER_REFERENCE_DIR) + "/" + scene.name + ".png";
  std::filesystem::create_directories(RENDER_OUTPUT_DIR);
  const std::string drawnPath = std::string(RENDER_OUTPUT_DIR) + "/" + scene.name + ".png";
  const render::Image drawn = draw(scene.arguments, drawnPath);

  std::string error;
  if (updatingReferences()) {
    ASSERT_TRUE(render::writePngFile(reference, drawn, error)) << error;
    std::printf("wrote %s\n", reference.c_str());
    return;
  }
  render::Image expected;
  ASSERT_TRUE(render::readPngFile(reference, expected, error))
      << reference << ": " << error << "\nMake the reference pictures with tools/update-reference-images.sh.";
  const rendertest::Comparison comparison = rendertest::compareImages(drawn, expected);
  ASSERT_TRUE(comparison.sameSize) << drawnPath << " is " << drawn.width << "x" << drawn.height
                                   << ", the reference " << expected.width << "x" << expected.height;
  const std::string diffPath = std::string(RENDER_OUTPUT_DIR) + "/" + scene.name + "-diff.png";
  if (!rendertest::matches(comparison, drawn)) render::writePngFile(diffPath, comparison.diff, error);
  EXPECT_TRUE(rendertest::matches(comparison, drawn))
      << comparison.differing << " pixels differ by more than " << rendertest::kChannelTolerance
      << " (largest difference " << comparison.largest << "); see " << drawnPath << " and " << diffPath
      << ". If the change is meant, or comes from a Mesa update, read the top of " << __FILE__;
}

INSTANTIATE_TEST_SUITE_P(RenderImages, SceneTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

// A picture drawn in many small tiles (edge tiles cut short, the scale bar's
// label and the gradient's uncovered strips included) is the picture drawn
// whole.
TEST(RenderTiles, TiledPictureIsTheWholeFrame) {
  testsupport::TempDir dir("render_tiles");
  const std::vector<std::string> scene{"{DIR}", "--size", "300x170", "--background", "gradient", "--sections",
                                       "50,-,-", "--view", "20,-30"};
  const render::Image whole = draw(scene, dir.file("whole.png"));
  const render::Image tiled = draw(scene, dir.file("tiled.png"), 64);
  const rendertest::Comparison comparison = rendertest::compareImages(tiled, whole);
  EXPECT_TRUE(comparison.sameSize);
  EXPECT_EQ(comparison.differing, 0) << "largest difference " << comparison.largest;
}

// The camera walks right (azimuth) and up (elevation) around the scene: what
// lay toward the right of the screen at home, or toward its top, then faces it.
TEST(RenderView, AzimuthAndElevationWalkAroundTheHomeView) {
  float home[16];
  rotationMatrix(homeOrientation(), home);
  // Rows of the home matrix: the model directions that home shows to the
  // right (screen x) and to the top (screen y).
  const float towardRight[3] = {home[0], home[4], home[8]};
  const float towardTop[3] = {home[1], home[5], home[9]};
  auto screenOf = [](const Quaternion& q, const float v[3], int axis) {
    float m[16];
    rotationMatrix(q, m);
    return m[axis] * v[0] + m[4 + axis] * v[1] + m[8 + axis] * v[2];
  };
  // +z on the screen points at the camera.
  EXPECT_NEAR(screenOf(render::viewOrientation(90, 0), towardRight, 2), 1.0f, 1e-5f);
  EXPECT_NEAR(screenOf(render::viewOrientation(0, 90), towardTop, 2), 1.0f, 1e-5f);
  // Elevation after azimuth: walking right, then up, shows the top.
  EXPECT_NEAR(screenOf(render::viewOrientation(90, 90), towardTop, 2), 1.0f, 1e-5f);
}

} // namespace
