// The start-up sequence, the event loop and the ways the program ends.
#include "AppTestSupport.h"

#include "GlutCallbacks.h"
#include "ApplicationCommands.h"
#include "Startup.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/glut.H>
#include <FL/x.H>

namespace {

// Start-up in a directory without a teaching model; a directory chooser, if
// the teaching load shows one, is cancelled.
SurfaceViewerUI *startWithoutTeachingModel() {
  TeachingChooserCanceller canceller;
  return startViewer();
}

class AppStartupTest : public ::testing::Test {
protected:
  TempWorkDir dir;
};

TEST_F(AppStartupTest, PlacesTheWindowsAndCreatesTheGlWindowInsideTheViewWindow) {
  SurfaceViewerUI *ui = startWithoutTeachingModel();
  ASSERT_EQ(ui, theUI);

  // Without a window manager the X server now and then reports a top-level
  // window one pixel off the place asked for; sizes are exact.
  EXPECT_TRUE(ui->mainControls->shown());
  EXPECT_NEAR(ui->mainControls->x(), 0, 1);
  EXPECT_NEAR(ui->mainControls->y(), 30, 1);
  EXPECT_EQ(ui->mainControls->w(), 310);
  EXPECT_EQ(ui->mainControls->h(), ui->view->screenHeight - 50);
  EXPECT_EQ(ui->view->screenHeight, Fl::h());

  // On the tests' 1280 x 1024 screen the view window is the fixed square.
  Fl_Window *vw = ui->viewWindow;
  EXPECT_TRUE(vw->shown());
  EXPECT_NEAR(vw->x(), 330, 1);
  EXPECT_NEAR(vw->y(), 50, 1);
  if (Fl::h() > 1000) {
    EXPECT_EQ(vw->w(), 900);
    EXPECT_EQ(vw->h(), 900);
  }

  ASSERT_NE(glut_window, nullptr);
  EXPECT_EQ(glut_window->parent(), vw);
  EXPECT_EQ(vw->child(vw->children() - 1), glut_window) << "the GL window is the last child";
  EXPECT_TRUE(glut_window->shown());
  EXPECT_EQ(glut_window->x(), 45);
  EXPECT_EQ(glut_window->y(), 20);
  EXPECT_EQ(glut_window->w(), vw->w() - 85);
  EXPECT_EQ(glut_window->h(), vw->h() - 65);
  EXPECT_NE(glut_window->mode() & FL_DOUBLE, 0);
  EXPECT_NE(glut_window->mode() & FL_DEPTH, 0);

  EXPECT_EQ(glut_window->display, onDisplay);
  EXPECT_EQ(glut_window->reshape, onReshape);
  EXPECT_EQ(glut_window->mouse, onMouse);
  EXPECT_EQ(glut_window->motion, onMotion);
  EXPECT_EQ(glut_window->keyboard, onKeyboard);

  const Quaternion home = homeOrientation();
  EXPECT_FLOAT_EQ(ui->view->rotation.x, home.x);
  EXPECT_FLOAT_EQ(ui->view->rotation.y, home.y);
  EXPECT_FLOAT_EQ(ui->view->rotation.z, home.z);
  EXPECT_FLOAT_EQ(ui->view->rotation.w, home.w);

  // The loading window is gone before the event loop starts, model or not.
  EXPECT_FALSE(ui->loadingWindow->shown());
  EXPECT_STREQ(ui->loadingWindow->label(), "Loading Durur Ozuved Model...");
}

TEST_F(AppStartupTest, ClosingEveryWindowEndsTheEventLoopWithZero) {
  TeachingChooserCanceller canceller;
  Fl::add_timeout(0.5, [](void *) {
    // What a user closing each window does: the windows' own close callbacks.
    while (Fl_Window *w = Fl::first_window())
      w->hide();
  });
  EXPECT_EQ(runViewer(), 0);
}

// Escape, delivered as the toolkit delivers a key that no widget takes.
void pressEscapeOver(Fl_Window *window) {
  Fl::e_keysym = FL_Escape;
  Fl::e_text = const_cast<char *>("\033");
  Fl::e_length = 1;
  Fl::e_state = 0;
  Fl::belowmouse(nullptr);
  Fl::focus(window);
  Fl::handle(FL_KEYBOARD, window);
}

// The window manager's close button: the X server passes on its request.
void askWindowManagerToClose(Fl_Window *window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(window);
  event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &event);
  XFlush(fl_display);
  for (int i = 0; i < 100 && window->shown(); ++i)
    Fl::wait(0.01);
}

TEST_F(AppStartupTest, EscapeOverMainControlsDoesNothingTheWindowManagersCloseHidesIt) {
  SurfaceViewerUI *ui = startWithoutTeachingModel();
  ASSERT_TRUE(ui->mainControls->shown());

  // Escape would hide a window that keeps the toolkit's default (About), but
  // not "Main Controls": without it the menus could not be brought back.
  ui->aboutWindow->show();
  pressEscapeOver(ui->aboutWindow);
  EXPECT_FALSE(ui->aboutWindow->shown()) << "the key did not reach the window";
  pressEscapeOver(ui->mainControls);
  Fl::wait(0.05);
  EXPECT_TRUE(ui->mainControls->shown());

  askWindowManagerToClose(ui->mainControls);
  EXPECT_FALSE(ui->mainControls->shown());
  EXPECT_TRUE(ui->viewWindow->shown()) << "only the closed window goes";
}

// The sanitizer run checks that nothing is left behind; here, that no
// window outlives the object and no global still points into it.
TEST_F(AppStartupTest, DeletingAStartedApplicationClosesEveryWindowItMade) {
  SurfaceViewerUI *ui = startWithoutTeachingModel();
  ui->aboutWindow->show();
  ui->helpDialog->show();
  ASSERT_NE(glut_window, nullptr);
  delete ui;
  EXPECT_EQ(theUI, nullptr);
  EXPECT_EQ(glut_window, nullptr);
  Fl::wait(0.05);
  EXPECT_EQ(Fl::first_window(), nullptr);
}

TEST_F(AppStartupTest, QuitEndsTheProgramWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SurfaceViewerUI *ui = startWithoutTeachingModel();
        ui->menuBar->picked(ui->menuItem(kMenuQuit));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AppStartupTest, QuitEndsTheProgramEvenWhileAFileDialogIsOpen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SurfaceViewerUI *ui = startWithoutTeachingModel();
        Fl::add_timeout(0.3, [](void *) { theUI->menuBar->picked(theUI->menuItem(kMenuQuit)); });
        ui->chooseFile();
        std::fprintf(stderr, "the dialog returned instead of the program ending\n");
      },
      ::testing::ExitedWithCode(0), "");
}

// A key typed into the GL window, delivered as the toolkit delivers it.
void typeIntoGlWindow(const char *text, int keysym) {
  Fl::e_keysym = keysym;
  Fl::e_text = const_cast<char *>(text);
  Fl::e_length = static_cast<int>(std::strlen(text));
  Fl::focus(glut_window);
  static_cast<Fl_Widget *>(glut_window)->handle(FL_KEYBOARD); // as Fl::handle delivers it
}

TEST_F(AppStartupTest, EscAndQInTheGlWindowEndTheProgramWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Key {
    const char *text;
    int keysym;
  };
  for (Key key : {Key{"\033", FL_Escape}, Key{"q", 'q'}}) {
    SCOPED_TRACE(key.keysym);
    EXPECT_EXIT(
        {
          startWithoutTeachingModel();
          typeIntoGlWindow(key.text, key.keysym);
          std::fprintf(stderr, "the key did not end the program\n");
        },
        ::testing::ExitedWithCode(0), "");
  }
}

} // namespace
