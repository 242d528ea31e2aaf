// The view window's controls, Reset and the background menu on the real
// application object: widgets are driven as a user would (set a value, fire
// the callback) and frames are read back from a real GL context.
#include "GlTestContext.h"
#include "GlutCallbacks.h"
#include "MouseInteraction.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "ViewTestSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/glut.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {
bool sameRotation(const Quaternion &a, const Quaternion &b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

class ViewControls : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display (run under Xvfb)";
    ui = std::make_unique<SurfaceViewerUI>();
    ASSERT_NE(ui->zoomRoller, nullptr) << "the view window's controls are not built";
    // One model 4 wide, 2 high, 10 deep: fitView gives -1.6 × 10, and one
    // step of the Zoom roller moves the camera by 1.
    const float lo[3] = {0, 0, 0}, hi[3] = {4, 2, 10};
    ui->view->models.push_back(makeBoxModel(lo, hi));
  }
  void TearDown() override { Fl::set_idle(nullptr); }

  void fireMenu(MenuIndex index) {
    Fl_Menu_Item *item = SurfaceViewerLayout::menuItem(index);
    ASSERT_NE(item->callback(), nullptr) << item->label();
    item->do_callback(ui->menuBar);
  }

  std::unique_ptr<SurfaceViewerUI> ui;
};
} // namespace

TEST_F(ViewControls, ResetReturnsToTheHomeViewFromTheButtonAndTheMenu) {
  for (const bool fromMenu : {false, true}) {
    SurfaceView &view = *ui->view;
    view.rotation = Quaternion{0.5f, 0.5f, 0.5f, 0.5f};
    view.distance = 7;
    view.rotXValue = 3;
    view.rotYValue = 4;
    view.rotXPrevious = 2;
    view.motionAngleX = 5;
    view.motionAngleY = 6;
    view.zoomValue = view.zoomPrevious = 9;
    view.motionY = true;
    view.motionStep = 0.4f;
    ui->panX = 3;
    ui->panY = -2;
    ui->rotXRoller->value(10);
    ui->rotYRoller->value(-10);
    ui->transXSlider->value(3);
    ui->transYSlider->value(2);
    ui->zoomRoller->value(9);

    if (fromMenu)
      fireMenu(kMenuReset);
    else
      ui->resetButton->do_callback();

    const Quaternion home = homeOrientation();
    EXPECT_TRUE(sameRotation(view.rotation, home)) << fromMenu;
    EXPECT_FLOAT_EQ(view.homeDistance, -16.0f);
    EXPECT_EQ(view.distance, view.homeDistance);
    EXPECT_EQ(view.rotXValue, 0.0f);
    EXPECT_EQ(view.rotYValue, 0.0f);
    EXPECT_EQ(view.motionAngleX, 0.0f);
    EXPECT_EQ(view.motionAngleY, 0.0f);
    EXPECT_EQ(view.zoomValue, 0);
    EXPECT_EQ(view.zoomPrevious, 0);
    EXPECT_EQ(ui->panX, 0.0f);
    EXPECT_EQ(ui->panY, 0.0f);
    EXPECT_EQ(ui->rotXRoller->value(), 0.0);
    EXPECT_EQ(ui->rotYRoller->value(), 0.0);
    EXPECT_EQ(ui->transXSlider->value(), 0.0);
    EXPECT_EQ(ui->transYSlider->value(), 0.0);
    EXPECT_EQ(ui->zoomRoller->value(), 0.0);
    // A running automatic rotation goes on; what Reset does not own stays.
    EXPECT_TRUE(view.motionY);
    EXPECT_EQ(view.motionStep, 0.4f);
    EXPECT_EQ(view.rotXPrevious, 2.0f);
  }
}

TEST_F(ViewControls, RollersAndSlidersDriveTheView) {
  SurfaceView &view = *ui->view;
  view.distance = -20;
  view.rotation = Quaternion{};

  ui->zoomRoller->value(3.5);
  ui->zoomRoller->do_callback();
  EXPECT_FLOAT_EQ(view.distance, -17);
  ui->zoomRoller->value(-2);
  ui->zoomRoller->do_callback();
  EXPECT_FLOAT_EQ(view.distance, -22);

  ui->rotXRoller->value(10);
  ui->rotXRoller->do_callback();
  EXPECT_EQ(view.rotXValue, -10.0f);
  EXPECT_NE(view.rotation.x, 0.0f);
  EXPECT_EQ(view.rotation.y, 0.0f);

  const Quaternion afterX = view.rotation;
  ui->rotYRoller->value(20);
  ui->rotYRoller->do_callback();
  EXPECT_EQ(view.rotYValue, 20.0f);
  EXPECT_EQ(view.rotXValue, 0.0f);
  EXPECT_FALSE(sameRotation(view.rotation, afterX));

  ui->transXSlider->value(5);
  ui->transXSlider->do_callback();
  EXPECT_EQ(ui->panX, 5.0f);
  ui->transYSlider->value(5);
  ui->transYSlider->do_callback();
  EXPECT_EQ(ui->panY, -5.0f);
}

TEST_F(ViewControls, MotionButtonsSwitchTheAutomaticRotations) {
  SurfaceView &view = *ui->view;
  ui->motionYButton->value(1);
  ui->motionYButton->do_callback();
  EXPECT_TRUE(view.motionY);
  EXPECT_EQ(view.motionStep, 0.4f);

  view.motionStep = 0.7f; // "+" pressed meanwhile: the next run starts at 0.4 again
  ui->motionXButton->value(1);
  ui->motionXButton->do_callback();
  EXPECT_TRUE(view.motionX);
  EXPECT_FALSE(view.motionY);
  EXPECT_EQ(ui->motionYButton->value(), 0);
  EXPECT_EQ(view.motionStep, 0.4f);

  // Reset keeps it running from the home orientation, parameter back at 0.
  view.motionAngleX = 3;
  ui->resetButton->do_callback();
  EXPECT_TRUE(view.motionX);
  EXPECT_EQ(view.motionAngleX, 0.0f);

  ui->motionXButton->value(0);
  ui->motionXButton->do_callback();
  EXPECT_FALSE(view.motionX);
  EXPECT_EQ(view.motionStep, 0.0f);
}

namespace {
// The colour chooser is modal: these run from a timeout while it waits.
struct ChooserAnswer {
  bool confirm;
  double r, g, b;
  bool answered = false;
};

void answerChooser(void *data) {
  auto *answer = static_cast<ChooserAnswer *>(data);
  Fl_Window *window = Fl::modal();
  if (!window) {
    Fl::repeat_timeout(0.05, answerChooser, data);
    return;
  }
  answer->answered = true;
  if (!answer->confirm) {
    window->hide();
    return;
  }
  for (int i = 0; i < window->children(); ++i)
    if (auto *chooser = dynamic_cast<Fl_Color_Chooser *>(window->child(i)))
      chooser->rgb(answer->r, answer->g, answer->b);
  for (int i = 0; i < window->children(); ++i)
    if (auto *ok = dynamic_cast<Fl_Return_Button *>(window->child(i)))
      ok->do_callback();
}
} // namespace

TEST_F(ViewControls, BackgroundMenuChoosesThePlainColourOrTheGradient) {
  SurfaceView &view = *ui->view;
  // A fresh GL window per frame: the plain test window must not be shown
  // while the modal chooser runs the event loop.
  auto frame = [&] {
    GlTestContext context(200, 200);
    initGlState();
    view.reshape(200, 200);
    view.drawScene(ui->panX, ui->panY);
    return context.pixel(100, 100);
  };
  auto expectColour = [](const std::array<unsigned char, 3> &p, int r, int g, int b, const char *what) {
    EXPECT_NEAR(p[0], r, 2) << what;
    EXPECT_NEAR(p[1], g, 2) << what;
    EXPECT_NEAR(p[2], b, 2) << what;
  };

  fireMenu(kMenuLightBlue);
  expectColour(frame(), 156, 159, 188, "Light Blue");

  fireMenu(kMenuGradualBlue);
  EXPECT_TRUE(view.gradientBackground);
  const auto gradient = frame();
  EXPECT_GT(gradient[2], gradient[0] + 30) << "Gradual Blue";

  // Cancelled chooser: the gradient is off and the plain colour set last returns.
  ChooserAnswer cancel{false, 0, 0, 0};
  Fl::add_timeout(0.1, answerChooser, &cancel);
  fireMenu(kMenuColorChooser);
  EXPECT_TRUE(cancel.answered);
  EXPECT_FALSE(view.gradientBackground);
  expectColour(frame(), 156, 159, 188, "Color Chooser cancelled");

  fireMenu(kMenuBlack);
  expectColour(frame(), 0, 0, 0, "Black");

  ChooserAnswer pick{true, 0.2, 0.4, 0.6};
  Fl::add_timeout(0.1, answerChooser, &pick);
  fireMenu(kMenuColorChooser);
  EXPECT_TRUE(pick.answered);
  EXPECT_NEAR(view.backgroundColour[0], 51 / 255.0f, 1e-6f);
  expectColour(frame(), 51, 102, 153, "Color Chooser confirmed");
}

namespace {
// The real GLUT window of the toolkit with the program's five callbacks,
// reaching the scene through theUI as at start-up.
class ViewGlutWindow : public ViewControls {
protected:
  void SetUp() override {
    ViewControls::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    theUI = ui.get();
    glutInitWindowSize(160, 120);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    window = glutCreateWindow("view test");
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutKeyboardFunc(onKeyboard);
    initGlState();
    ui->view->rotation = homeOrientation();
  }
  void TearDown() override {
    if (window)
      glutDestroyWindow(window);
    theUI = nullptr;
    ViewControls::TearDown();
  }
  // Waits until the window is mapped and has drawn a frame of its own size.
  void showFrame() {
    ui->view->width = 0;
    glut_window->redraw();
    for (int i = 0; i < 200 && ui->view->width == 0; ++i)
      Fl::wait(0.02);
    Fl::flush();
  }
  int window = 0;
};
} // namespace

TEST_F(ViewGlutWindow, ReshapeAndDisplayDrawTheViewIntoTheGlutWindow) {
  SurfaceView &view = *ui->view;
  SurfaceViewerLayout::menuItem(kMenuLightBlue)->do_callback(ui->menuBar);
  showFrame();
  EXPECT_EQ(view.width, 160);
  EXPECT_EQ(view.height, 120);
  glut_window->make_current();
  glReadBuffer(GL_BACK); // what the last frame drew (a swap keeps it with Mesa)
  unsigned char rgba[4] = {};
  glReadPixels(80, 60, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  EXPECT_NEAR(rgba[0], 156, 2);
  EXPECT_NEAR(rgba[1], 159, 2);
  EXPECT_NEAR(rgba[2], 188, 2);
}

TEST_F(ViewGlutWindow, MouseCallbackReadsTheToolkitsModifierState) {
  SurfaceView &view = *ui->view;
  showFrame();
  view.distance = -30;
  const Quaternion before = view.rotation;

  Fl::e_state = FL_SHIFT | FL_BUTTON1;
  onMouse(0, 0, 80, 60);
  onMotion(80, 70);
  onMouse(0, 1, 80, 70);
  EXPECT_FLOAT_EQ(view.distance, -30 + 10 * 10 * 0.1f) << "Shift+left drag zooms";
  EXPECT_TRUE(sameRotation(view.rotation, before));

  Fl::e_state = FL_BUTTON1;
  onMouse(0, 0, 80, 60);
  onMotion(100, 60);
  onMouse(0, 1, 100, 60);
  EXPECT_FALSE(sameRotation(view.rotation, before)) << "left drag rotates";
  Fl::e_state = 0;
}

TEST_F(ViewGlutWindow, EscapeAndQEndTheProgramOtherKeysDoNot) {
  onKeyboard('+', 0, 0);
  EXPECT_FLOAT_EQ(ui->view->motionStep, 0.3f);
  onKeyboard('x', 0, 0);
  // Mesa runs threads of its own: let the child start afresh.
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(onKeyboard(27, 0, 0), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(onKeyboard('q', 0, 0), ::testing::ExitedWithCode(0), "");
}
