// The view without drawing: mouse modes, keys, rollers, the zoom extent,
// fitView and the model list.
#include "SurfaceView.h"
#include "ErrorPopup.h"
#include "LineSet.h"
#include "MouseInteraction.h"
#include "OrnFormat.h"
#include "SurfaceModel.h"
#include "ViewTestSupport.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
// Button numbers and button states in the form handleMouse takes them; play passes kPress or
// kRelease as the state argument.
constexpr int kLeft = 0, kMiddle = 1, kRight = 2;
constexpr int kPress = 0, kRelease = 1;

// Exact comparison with no tolerance, so any change to a component, even one rounding step, counts
// as a rotation in the drag-mode table.
bool sameRotation(const Quaternion &a, const Quaternion &b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// A view whose last model is 10 units deep: one pixel of zoom drag moves the
// camera by 1.
class ViewState : public ::testing::Test {
protected:
  // composeCount is a global shared by every composition, so it is cleared here; otherwise a count
  // left over from another test could trigger the 98th-composition rescale in the middle of a drag
  // and change the quaternion that is compared.
  void SetUp() override {
    composeCount = 0;
    const float lo[3] = {0, 0, 0}, hi[3] = {4, 2, 10};
    // Only the z size of the last model feeds zoomExtent, so this box gives an extent of 10; the x
    // and y sizes of 4 and 2 play no part.
    view.models.push_back(makeBoxModel(lo, hi));
    view.distance = -20;
  }
  SurfaceView view;
};

// Press and Release carry a button and modifiers, while Move carries only the pointer position;
// release and move fill the unused fields with 0.
struct MouseEvent {
  enum Kind { Press, Release, Move } kind;
  int button, modifiers, x, y;
};
MouseEvent press(int button, int modifiers, int x, int y) {
  return {MouseEvent::Press, button, modifiers, x, y};
}
MouseEvent release(int button, int x, int y) { return {MouseEvent::Release, button, 0, x, y}; }
MouseEvent move(int x, int y) { return {MouseEvent::Move, 0, 0, x, y}; }

// Replays events in order: a Move goes to handleMotion and anything else to handleMouse. A Release
// always passes modifiers 0, so any modifier test rests on the Press alone.
void play(SurfaceView &view, const std::vector<MouseEvent> &events) {
  for (const MouseEvent &e : events) {
    if (e.kind == MouseEvent::Move)
      handleMotion(view, e.x, e.y);
    else
      handleMouse(view, e.button, e.kind == MouseEvent::Press ? kPress : kRelease, e.x, e.y, e.modifiers);
  }
}
} // namespace

// Each case judges its drag only by whether the rotation or the distance changed. The `before`
// events set up a mode that the middle-button cases then depend on.
TEST_F(ViewState, MouseDragModes) {
  enum Effect { Nothing, Rotates, Zooms };
  struct Case {
    const char *name;
    std::vector<MouseEvent> before; // played first; its effect is not judged
    std::vector<MouseEvent> drag;
    Effect effect;
  } cases[] = {
      {"left drag rotates", {}, {press(kLeft, 0, 300, 300), move(320, 300)}, Rotates},
      {"shift+left zooms", {}, {press(kLeft, FL_SHIFT, 300, 300), move(300, 320)}, Zooms},
      {"shift+left zooms while the button bit is set",
       {},
       {press(kLeft, FL_SHIFT | FL_BUTTON1 | FL_NUM_LOCK, 300, 300), move(300, 320)},
       Zooms},
      {"shift+ctrl+left rotates", {}, {press(kLeft, FL_SHIFT | FL_CTRL, 300, 300), move(320, 300)}, Rotates},
      {"shift+alt+left rotates", {}, {press(kLeft, FL_SHIFT | FL_ALT, 300, 300), move(320, 300)}, Rotates},
      {"ctrl+left rotates", {}, {press(kLeft, FL_CTRL, 300, 300), move(320, 300)}, Rotates},
      {"right drag zooms", {}, {press(kRight, 0, 300, 300), move(300, 320)}, Zooms},
      {"right drag zooms whatever the modifiers",
       {},
       {press(kRight, FL_CTRL, 300, 300), move(300, 320)},
       Zooms},
      {"middle drag after a right drag does nothing",
       {press(kRight, 0, 300, 300), move(300, 310), release(kRight, 300, 310)},
       {press(kMiddle, 0, 300, 310), move(330, 340)},
       Nothing},
      {"middle drag after a left rotation rotates",
       {press(kLeft, 0, 300, 300), move(310, 300), release(kLeft, 310, 300)},
       {press(kMiddle, 0, 310, 300), move(330, 320)},
       Rotates},
      {"click without motion changes nothing",
       {},
       {press(kLeft, 0, 300, 300), release(kLeft, 300, 300)},
       Nothing},
      {"shift click without motion changes nothing",
       {},
       {press(kLeft, FL_SHIFT, 300, 300), release(kLeft, 300, 300)},
       Nothing},
  };
  for (const Case &c : cases) {
    SurfaceView &v = view;
    // The view is reused across cases, so its rotation and distance are reset. rotateMode and
    // zoomMode are globals that outlive any view, so they are cleared as well; without that, one
    // case's drag mode would leak into the next.
    v.rotation = homeOrientation();
    v.distance = -20;
    rotateMode = zoomMode = 0;
    play(v, c.before);
    const Quaternion rotationBefore = v.rotation;
    const float distanceBefore = v.distance;
    play(v, c.drag);
    // Exact comparisons: a drag meant to do nothing must leave both values bit for bit unchanged.
    const bool rotated = !sameRotation(v.rotation, rotationBefore);
    const bool zoomed = v.distance != distanceBefore;
    EXPECT_EQ(rotated, c.effect == Rotates) << c.name;
    EXPECT_EQ(zoomed, c.effect == Zooms) << c.name;
  }
}

TEST_F(ViewState, ZoomDragMovesByPixelsTimesExtent) {
  // Down brings the scene nearer (distance less negative), up moves it away.
  play(view, {press(kRight, 0, 300, 300), move(300, 320)});
  // The step is measured from the press at y 300: 20 pixels × extent 10 × 0.1 = 20, so −20 becomes
  // 0.
  EXPECT_FLOAT_EQ(view.distance, -20 + 20 * 10 * 0.1f);
  play(view, {move(300, 270)});
  // Each motion counts from the last pointer position, not from the press: 270 − 320 = −50 pixels.
  // That gives a total of 20 − 50 = −30 pixels, or −30 units from the start.
  EXPECT_FLOAT_EQ(view.distance, -20 + (20 - 50) * 10 * 0.1f);
}

// Three rightward moves totalling 70 pixels from the identity. m[8] and m[9] are the x and y of
// the third column, and the purely horizontal drag must leave y at zero.
TEST_F(ViewState, RotationDragFollowsThePointerAndStaysUnit) {
  view.rotation = Quaternion{};
  play(view, {press(kLeft, 0, 350, 350), move(380, 350), move(400, 350), move(420, 350)});
  float m[16];
  rotationMatrix(view.rotation, m);
  EXPECT_GT(m[8], 0.05f) << "the front of the scene follows a drag to the right";
  EXPECT_NEAR(m[9], 0.0f, 1e-5f);
  EXPECT_NEAR(std::sqrt(view.rotation.x * view.rotation.x + view.rotation.y * view.rotation.y +
                        view.rotation.z * view.rotation.z + view.rotation.w * view.rotation.w),
              1.0f, 1e-5f);
  // The last step is remembered as the drag increment.
  EXPECT_NE(view.dragDelta.w, 1.0f);
}

// With the view's height at 0 and a drag that also moves 3 pixels in y, every component of the
// resulting rotation must still be a finite number.
TEST_F(ViewState, RotationDragInAWindowOfHeightZeroStaysFinite) {
  view.height = 0;
  view.rotation = homeOrientation();
  play(view, {press(kLeft, 0, 10, 0), move(40, 3)});
  EXPECT_TRUE(std::isfinite(view.rotation.x) && std::isfinite(view.rotation.y) &&
              std::isfinite(view.rotation.z) && std::isfinite(view.rotation.w));
}

TEST_F(ViewState, NinetyEighthCompositionOfADragRescalesTheOrientation) {
  // The counter is shared: whichever caller makes the 98th composition rescales.
  view.rotation = Quaternion{0, 0, 0, 2};
  composeCount = 97;
  // The single move makes the 98th composition. The drag increment is unit, so the product keeps
  // norm 2 and is then divided by its squared norm of 4, which leaves norm 0.5 and resets the
  // counter to 0.
  play(view, {press(kLeft, 0, 300, 300), move(310, 300)});
  const Quaternion &q = view.rotation;
  EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 0.5f, 1e-5f);
  EXPECT_EQ(composeCount, 0);
}

TEST(ViewKeys, StepKeysInSinglePrecision) {
  SurfaceView view;
  struct Case {
    const char *name;
    float start;
    const char *keys;
    float expected;
  } cases[] = {
      {"minus refused at the initial 0.2", 0.2f, "-", 0.2f},
      {"minus three times from 0.4", 0.4f, "---", 0.4f - 0.1f - 0.1f - 0.1f},
      {"a fourth minus from 0.4 is refused", 0.4f, "----", 0.4f - 0.1f - 0.1f - 0.1f},
      {"plus adds 0.1", 0.2f, "+", 0.2f + 0.1f},
      {"other keys do nothing", 0.3f, "aQ x", 0.3f},
  };
  for (const Case &c : cases) {
    // One view serves every case, so the step is set at the start of each case.
    view.motionStep = c.start;
    for (const char *k = c.keys; *k; ++k)
      EXPECT_FALSE(handleKey(view, *k)) << c.name;
    EXPECT_EQ(view.motionStep, c.expected) << c.name;
  }
  // The third accepted step leaves about 0.1, below the threshold.
  view.motionStep = 0.4f;
  handleKey(view, '-');
  handleKey(view, '-');
  EXPECT_GT(view.motionStep, 0.2f);
  handleKey(view, '-');
  EXPECT_NEAR(view.motionStep, 0.1f, 1e-6f);

  // Among the keys tried here, only Escape (27) and lowercase 'q' make handleKey return true.
  EXPECT_TRUE(handleKey(view, 27));
  EXPECT_TRUE(handleKey(view, 'q'));
}

// Each source in turn overrides the one before it: the line set's z size, then the volume's
// dims[2] × spacing[2] once sectionData is non-empty, then the last model with a usable box.
TEST(ViewZoom, ZoomExtentComesFromTheLastModelTheVolumeOrTheLineSet) {
  SurfaceView view;
  // A line set that has never held a point keeps its box at 1e38 to −1e38, and that box gives an
  // extent of 0 rather than −2e38.
  EXPECT_EQ(view.zoomExtent(), 0.0f) << "a line set that never held a point gives no extent";

  view.lineSet->boundsMin[2] = -1;
  view.lineSet->boundsMax[2] = 2;
  EXPECT_FLOAT_EQ(view.zoomExtent(), 3);

  // Eight values are enough to make the volume count. Its extent is 36 × 0.4 = 14.4, which
  // replaces the line set's 3.
  view.sectionData.assign(8, 0);
  view.dims[2] = 36;
  view.spacing[2] = 0.4f;
  EXPECT_FLOAT_EQ(view.zoomExtent(), 36 * 0.4f);

  const float lo1[3] = {0, 0, 0}, hi1[3] = {1, 1, 100};
  const float lo2[3] = {0, 0, 5}, hi2[3] = {1, 1, 7};
  view.models.push_back(makeBoxModel(lo1, hi1));
  view.models.push_back(makeBoxModel(lo2, hi2));
  // The first model's z size of 100 is ignored; the last model's 7 − 5 = 2 is used.
  EXPECT_FLOAT_EQ(view.zoomExtent(), 2) << "the last model counts";
  const float emptyLo[3] = {1e38f, 1e38f, 1e38f}, emptyHi[3] = {-1e38f, -1e38f, -1e38f};
  view.models.push_back(makeBoxModel(emptyLo, emptyHi));
  // A model with an inverted box is skipped, and the model before it supplies the extent.
  EXPECT_FLOAT_EQ(view.zoomExtent(), 2) << "an empty surface after it is passed over";
  view.models.pop_back();

  view.models.back()->boundsMax[2] = INFINITY;
  // With a non-finite bound on the last model, the result is 0. The earlier sources, the volume
  // with 14.4 and the line set with 3, are not used in its place.
  EXPECT_EQ(view.zoomExtent(), 0.0f) << "an extent that is not finite is not used";
}

TEST(ViewZoom, ZoomOverAnEmptySceneLeavesDistanceUnchanged) {
  // No model, no volume, a line set that never held a point: its box runs
  // from 1e38 to -1e38, which must not be taken as an extent.
  SurfaceView view;
  view.distance = -12;
  rotateMode = zoomMode = 0;
  // A right-button press followed by motions to y 150, 400, 650 and 900 would zoom by several
  // hundred pixels if the extent were taken from the inverted box.
  handleMouse(view, kRight, kPress, 100, 100, 0);
  for (int y = 150; y <= 900; y += 250)
    handleMotion(view, 100, y);
  EXPECT_EQ(view.distance, -12.0f);
  // Even roller changes of ±10000 leave the distance unchanged when the extent is zero.
  zoomByRoller(view, 10000);
  zoomByRoller(view, -10000);
  EXPECT_EQ(view.distance, -12.0f);
}

TEST_F(ViewState, ZoomRollerMovesByTheTruncatedChange) {
  // The roller value is truncated to 3 and the distance moves by the change itself, 3. Unlike a
  // drag, this step is not multiplied by the extent of 10.
  zoomByRoller(view, 3.7);
  EXPECT_EQ(view.zoomValue, 3);
  EXPECT_FLOAT_EQ(view.distance, -20 + 3);
  // −1.5 truncates to −1. The change from the stored previous value of 3 is −4, so the distance
  // goes from −17 to −21.
  zoomByRoller(view, -1.5);
  EXPECT_EQ(view.zoomPrevious, 3);
  EXPECT_EQ(view.zoomValue, -1);
  EXPECT_FLOAT_EQ(view.distance, -20 + 3 - 4);
}

TEST_F(ViewState, RollersTurnByTheChangeAndForgetEachOther) {
  view.rotation = Quaternion{};
  turnByRotXRoller(view, 10);
  // The roller's value is stored with its sign flipped, and the running angle of the automatic
  // rotation follows it.
  EXPECT_EQ(view.rotXValue, -10.0f);
  EXPECT_EQ(view.motionAngleX, -10.0f);
  // A RotX turn is about the screen's x axis only.
  EXPECT_NE(view.rotation.x, 0.0f);
  EXPECT_EQ(view.rotation.y, 0.0f);
  EXPECT_EQ(view.rotation.z, 0.0f);

  // The same value again turns nothing.
  const Quaternion afterX = view.rotation;
  // Only a change of roller value turns the view; repeating 10 has a change of 0.
  turnByRotXRoller(view, 10);
  EXPECT_TRUE(sameRotation(view.rotation, afterX));

  // Moving one roller clears the other's value and previous value, so the two rollers never add
  // up.
  turnByRotYRoller(view, 5);
  EXPECT_EQ(view.rotXValue, 0.0f);
  EXPECT_EQ(view.rotXPrevious, 0.0f);
  EXPECT_EQ(view.rotYValue, 5.0f);
  EXPECT_EQ(view.motionAngleY, 5.0f);

  // After RotY has moved, RotX at its old value turns again: it starts from 0.
  const Quaternion afterY = view.rotation;
  // RotX starts again from 0, so the same 10 is once more a change of 10 and turns the view; RotY
  // is cleared in turn.
  turnByRotXRoller(view, 10);
  EXPECT_FALSE(sameRotation(view.rotation, afterY));
  EXPECT_EQ(view.rotYValue, 0.0f);

  // Back to 0 keeps the running parameter.
  turnByRotXRoller(view, 0);
  // Returning the roller to 0 leaves motionAngleX where it was, at −10.
  EXPECT_EQ(view.motionAngleX, -10.0f);
}

TEST(ViewMotion, AutomaticRotationStepsXFirstAndMovesItsParameter) {
  SurfaceView view;
  // Switching either motion on sets the step to 0.4; the '+' raises it, and switchMotionX then
  // puts it back to 0.4.
  switchMotionY(view, true);
  EXPECT_TRUE(view.motionY);
  EXPECT_EQ(view.motionStep, 0.4f);
  handleKey(view, '+');
  switchMotionX(view, true); // restarts with step 0.4 and stops MotionY
  EXPECT_TRUE(view.motionX);
  EXPECT_FALSE(view.motionY);
  EXPECT_EQ(view.motionStep, 0.4f);

  // With both flags set, a single advance moves only the x angle by the step and turns only about
  // x.
  view.motionY = true; // both on: only MotionX runs
  advanceAutomaticRotation(view);
  EXPECT_FLOAT_EQ(view.motionAngleX, 0.4f);
  EXPECT_EQ(view.motionAngleY, 0.0f);
  EXPECT_NE(view.rotation.x, 0.0f);
  EXPECT_EQ(view.rotation.y, 0.0f);

  // Switching X off sets the step to 0. MotionY is still off from switchMotionX, so the advance
  // below changes nothing.
  switchMotionX(view, false);
  EXPECT_FALSE(view.motionX);
  EXPECT_EQ(view.motionStep, 0.0f);
  advanceAutomaticRotation(view); // MotionY alone, with step 0: no turn
  EXPECT_EQ(view.motionAngleY, 0.0f);
}

// Worked for "both models": the union of [−1,0,0]–[1,1,2] and [0,0,0]–[4,3,1] is [−1,0,0]–[4,3,2].
// The largest side is 5, so the distance is −8. With a section shown, the volume box origin + dims
// × spacing, here [10,20,30]–[12,23,34], replaces the models entirely.
TEST(ViewFit, FitViewFramesWhatIsShown) {
  struct Case {
    const char *name;
    bool hideFirst, showLineSet, showSection;
    int clipSide[3];
    float expectedMin[3], expectedMax[3];
  } cases[] = {
      {"both models", false, false, false, {0, 0, 0}, {-1, 0, 0}, {4, 3, 2}},
      {"hidden models do not count", true, false, false, {0, 0, 0}, {0, 0, 0}, {4, 3, 1}},
      {"shown line set widens", false, true, false, {0, 0, 0}, {-1, -5, 0}, {4, 3, 6}},
      {"section shown: the volume box", false, true, true, {0, 0, 0}, {10, 20, 30}, {12, 23, 34}},
      {"negative clip side raises the minimum", false, false, false, {-1, 0, 0}, {11, 0, 0}, {4, 3, 2}},
      {"positive clip side lowers the maximum", false, false, false, {0, 0, 1}, {-1, 0, 0}, {4, 3, 33}},
  };
  for (const Case &c : cases) {
    SurfaceView view;
    const float lo1[3] = {-1, 0, 0}, hi1[3] = {1, 1, 2};
    const float lo2[3] = {0, 0, 0}, hi2[3] = {4, 3, 1};
    view.models.push_back(makeBoxModel(lo1, hi1));
    view.models.push_back(makeBoxModel(lo2, hi2));
    // shown is set on the first model only; the second stays at its default, which the "hidden"
    // case shows counts as shown.
    view.models[0]->shown = c.hideFirst ? 0 : 1;
    view.lineSet->shown = c.showLineSet;
    const float lineMin[3] = {0, -5, 0}, lineMax[3] = {1, 1, 6};
    for (int a = 0; a < 3; ++a) {
      view.lineSet->boundsMin[a] = lineMin[a];
      view.lineSet->boundsMax[a] = lineMax[a];
      view.clipSide[a] = c.clipSide[a];
    }
    view.anySectionShown = c.showSection;
    // A clip side of −1 moves the minimum to origin + index × spacing, 10 + 2 × 0.5 = 11 on x. A
    // clip side of +1 moves the maximum there, 30 + 3 × 1 = 33 on z.
    const float origin[3] = {10, 20, 30}, spacing[3] = {0.5f, 1, 1}, dims[3] = {4, 3, 4};
    const int index[3] = {2, 1, 3};
    for (int a = 0; a < 3; ++a) {
      view.origin[a] = origin[a];
      view.spacing[a] = spacing[a];
      view.dims[a] = dims[a];
      view.sectionIndex[a] = index[a];
    }
    view.fitView();
    for (int a = 0; a < 3; ++a) {
      EXPECT_FLOAT_EQ(view.sceneMin[a], c.expectedMin[a]) << c.name << " axis " << a;
      EXPECT_FLOAT_EQ(view.sceneMax[a], c.expectedMax[a]) << c.name << " axis " << a;
    }
    // The largest side may be negative, as in the negative-clip case: its x runs from 11 to 4, so
    // the largest side is y's 3 and the distance is −4.8.
    float largest = -1e38f;
    for (int a = 0; a < 3; ++a)
      largest = std::max(largest, c.expectedMax[a] - c.expectedMin[a]);
    EXPECT_FLOAT_EQ(view.distance, -1.6f * largest) << c.name;
    EXPECT_EQ(view.homeDistance, view.distance) << c.name;
  }
}

// With nothing shown, the box stays inverted at 1e38 to −1e38. The largest side is −2e38, so the
// distance becomes −1.6 × −2e38 = +3.2e38.
TEST(ViewFit, NothingShownLeavesTheSceneOutOfView) {
  SurfaceView view;
  const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  view.models.push_back(makeBoxModel(lo, hi));
  view.models[0]->shown = 0;
  view.fitView();
  EXPECT_EQ(view.sceneMin[0], 1e38f);
  EXPECT_EQ(view.sceneMax[0], -1e38f);
  EXPECT_FLOAT_EQ(view.distance, 3.2e38f);
}

namespace {
// An ORN file with one triangle and two groups, in a fresh temp directory.
std::string writeTriangleOrn(const std::filesystem::path &dir, const char *file, float z) {
  // Both groups hold the same single triangle. colours holds one RGB triple per group, and forward
  // and reverse list the vertex order in opposite windings.
  OrnMesh mesh;
  mesh.vertexCount = 3;
  mesh.groupCount = 2;
  mesh.triangleCounts = {1, 1};
  mesh.colours = {1, 0, 0, 0.5f, 0.5f, 0.5f};
  // Each file lies flat at its own z, which later identifies its model through boundsMin[2].
  mesh.boundsMin[2] = mesh.boundsMax[2] = z;
  mesh.boundsMax[0] = mesh.boundsMax[1] = 1;
  mesh.positions = {0, 0, z, 1, 0, z, 0, 1, z};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.inwardNormals = {0, 0, -1, 0, 0, -1, 0, 0, -1};
  mesh.forward = {{0, 1, 2}, {0, 1, 2}};
  mesh.reverse = {{0, 2, 1}, {0, 2, 1}};
  const std::string path = (dir / file).string();
  std::string error;
  // A write failure is reported through the test, but the path is returned either way.
  EXPECT_TRUE(writeOrn(mesh, path.c_str(), error)) << error;
  return path;
}

class ViewModelList : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test runs that share the temp directory from writing into each other's
    // files.
    dir = std::filesystem::temp_directory_path() / ("view-model-list-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  SurfaceView view;
};
} // namespace

TEST_F(ViewModelList, AddAppendsInLoadOrderAndRemoveKeepsTheOthersInOrder) {
  const std::string paths[3] = {writeTriangleOrn(dir, "a.orn", 1), writeTriangleOrn(dir, "b.orn", 2),
                                writeTriangleOrn(dir, "c.orn", 3)};
  testing::internal::CaptureStdout();
  // Each successful add returns 0 and appends the model to the end, so index order matches load
  // order.
  for (const std::string &p : paths)
    EXPECT_EQ(view.addOrnModel(p.c_str()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Read .orn done."), std::string::npos);
  ASSERT_EQ(view.models.size(), 3u);
  // A model's name is the path exactly as passed to addOrnModel.
  EXPECT_EQ(view.models[2]->getName(), paths[2]);
  EXPECT_EQ(view.models[0]->boundsMin[2], 1.0f);

  // Removing the middle model closes the gap and keeps a then c in order.
  view.removeModel(1);
  ASSERT_EQ(view.models.size(), 2u);
  EXPECT_EQ(view.models[0]->getName(), paths[0]);
  EXPECT_EQ(view.models[1]->getName(), paths[2]);

  // Indices outside 0 to size − 1 are ignored and leave the list unchanged.
  view.removeModel(2);  // past the end
  view.removeModel(-1); // before the start
  EXPECT_EQ(view.models.size(), 2u);

  view.clearModels();
  EXPECT_TRUE(view.models.empty());
}

// Each refused load returns −1, prints its reason to standard output and leaves the single good
// model as the only entry.
TEST_F(ViewModelList, RefusedFilesNeverEnterTheList) {
  struct Case {
    const char *name;
    bool orn;
    std::string path;
    const char *console;
  } cases[] = {
      {"missing ORN file", true, (dir / "missing.orn").string(), "Couldn't open file"},
      {"ORN path too long", true, "/" + std::string(520, 'x') + ".orn",
       "Path too long (at most 499 characters): /xxxx"},
      {"VRML path too long", false, "/" + std::string(520, 'y') + ".wrl",
       "Path too long (at most 499 characters): /yyyy"},
  };
  const std::string good = writeTriangleOrn(dir, "good.orn", 0);
  ASSERT_EQ(view.addOrnModel(good.c_str()), 0);
  for (const Case &c : cases) {
    testing::internal::CaptureStdout();
    const int result = c.orn ? view.addOrnModel(c.path.c_str()) : view.addVrmlModel(c.path.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -1) << c.name;
    EXPECT_EQ(view.models.size(), 1u) << c.name;
    EXPECT_NE(out.find(c.console), std::string::npos) << c.name << ": " << out;
  }
  // A path of exactly 499 characters is not refused for its length.
  const std::string longest = (dir / std::string(499 - (dir.string().size() + 1), 'z')).string();
  ASSERT_EQ(longest.size(), 499u);
  testing::internal::CaptureStdout();
  view.addOrnModel(longest.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Path too long"), std::string::npos);
}

// The model a reader refused is gone, but its "Error!" window, shown as the
// commands show it, stays up until the user presses its OK.
TEST_F(ViewModelList, ARefusedModelsErrorWindowOutlivesTheModel) {
  // The error window is a real FLTK window, so the test runs only with an X display.
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under Xvfb)";
  const std::string missing = (dir / "missing.wrl").string();
  testing::internal::CaptureStdout();
  // The load fills fault with the text and line for the error window instead of showing that
  // window itself.
  LoadFault fault;
  EXPECT_EQ(view.addVrmlModel(missing.c_str(), std::cout, &fault), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(view.models.empty());
  ErrorPopup::postInOwnWindow(fault.windowText, fault.windowLine);

  // The error window is found among the open top-level windows by its "Error!" label.
  Fl_Window *popup = nullptr;
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->label() && std::string(w->label()) == "Error!")
      popup = w;
  ASSERT_NE(popup, nullptr) << "the error window must still be shown";
  // Child 0 of the window is the message list, and its first line names the missing file.
  auto *messages = static_cast<Fl_Browser *>(popup->child(0));
  EXPECT_STREQ(messages->text(1), ("Unable to open file " + missing + "!").c_str());

  // Child 1 is the OK button. Running its callback and then letting FLTK process events for 0.05 s
  // must leave no window labelled "Error!".
  static_cast<Fl_Button *>(popup->child(1))->do_callback();
  Fl::wait(0.05);
  for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
    EXPECT_FALSE(w->label() && std::string(w->label()) == "Error!");
}
