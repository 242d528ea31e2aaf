// The line set commands on the real application: the hidden "Load Line Set"
// menu entry and the Line Set window's buttons, driven as a user would, with
// the file dialog answered from a timer and the console read back.
#include "AppHarness.h"

#include "LineSet.h"
#include "LineSetCommands.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "Trackball.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Roller.H>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using harness::answering;
using harness::ConsoleCapture;

namespace {

// Two lines of two points each, every point being x y z followed by a tag. The kept points
// (0,0,0), (1,0,0), (5,5,5) and (6,7,8) give the box 0 … 6, 0 … 7, 0 … 8, which the tests expect
// in the console's min and max and as the framed extent 8.
const char* kFirstSet = "{ {0 0 0 1 1 0 0 2} {5 5 5 1 6 7 8 2} }\n";
// One line of three points (0,0,0), (2,0,0), (2,2,0); its largest extent is 2, the value
// ASecondLoadReplacesTheFirst expects the view to be framed on.
const char* kSecondSet = "{ {0 0 0 1 2 0 0 2 2 2 0 3} }\n";

// Every test drives the one application that harness::app() hands out, so state carries from test
// to test. SetUp puts back what the tests change, and TearDown fails a test in which a dialog
// showed that no command answered.
class LineSetCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui = harness::app();
    // Surfaces and line set are removed and Show is turned on, so each test starts from the same
    // state whatever ran before it. Fl::wait(0) then runs any pending events before the test acts.
    ui->removeAll();
    ui->removeLineSet();
    ui->lineSetShowButton->value(1);
    Fl::wait(0);
    dir = harness::makeTempDir("lines");
    // TearDown checks this counter, so it is zeroed here to count only what this test shows.
    harness::dialogs().unexpected = 0;
  }
  void TearDown() override {
    EXPECT_EQ(harness::dialogs().unexpected, 0) << "a dialog showed outside a command";
    // The error_code overload is used so that a directory that cannot be removed does not throw
    // out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::string write(const std::string& name, const std::string& text) const {
    harness::writeFile(dir + "/" + name, text);
    return dir + "/" + name;
  }

  // "Load Line Set" as its menu entry runs it, the dialog answered with `path`.
  std::string load(const std::string& path) {
    ConsoleCapture console;
    // answering feeds `path` to each file dialog shown while the callback runs and returns how
    // many showed. The callback gets the menu bar as its widget, as it would from a real menu
    // pick.
    const int dialogs = answering(path, [&] { ui->menuItem(kMenuLoadLineSet)->do_callback(ui->menuBar); });
    EXPECT_GE(dialogs, 1) << "the file dialog showed";
    return console.text();
  }

  // Runs the callback directly, with no event, so the button's value stays whatever the test set.
  void press(Fl_Widget* button) { button->do_callback(); }
  void setShow(int on) {
    // The value is set first because the Show callback reads the button's state rather than
    // toggling it.
    ui->lineSetShowButton->value(on);
    press(ui->lineSetShowButton);
  }

  // Moves everything that Reset puts back.
  void disturbTheView() {
    ui->panX = 3;
    ui->panY = -2;
    ui->view->rotation = Quaternion{0, 0, 1, 0};
    ui->view->distance = -99;
    ui->rotXRoller->value(40);
  }
  // A reset view has no pan, the home orientation, the roller at 0 and a distance of -1.6 times
  // the framed extent, so an extent of 8 gives -12.8.
  void expectTheViewReset(float framedExtent) {
    EXPECT_EQ(ui->panX, 0);
    EXPECT_EQ(ui->panY, 0);
    const Quaternion home = homeOrientation();
    EXPECT_FLOAT_EQ(ui->view->rotation.x, home.x);
    EXPECT_FLOAT_EQ(ui->view->rotation.y, home.y);
    EXPECT_FLOAT_EQ(ui->view->rotation.z, home.z);
    EXPECT_FLOAT_EQ(ui->view->rotation.w, home.w);
    EXPECT_FLOAT_EQ(ui->view->distance, -1.6f * framedExtent);
    EXPECT_EQ(ui->rotXRoller->value(), 0);
  }

  // Dereferences without a check; only ShowWithoutALineSetObjectOnlyReports empties this pointer,
  // and it puts it back before it ends.
  LineSet& lineSet() { return *ui->view->lineSet; }

  SurfaceViewerUI* ui = nullptr;
  std::string dir;
};

} // namespace

TEST_F(LineSetCommandsTest, LoadShowsTheWindowWithShowOnAndResetsTheView) {
  const std::string path = write("first.lines", kFirstSet);
  // Show is turned off first, so the check below proves that the load turns it on again.
  ui->lineSetShowButton->value(0);
  disturbTheView();
  const std::string console = load(path);
  EXPECT_STREQ(ui->fileFilter->value(), "All Files (*\t");
  EXPECT_EQ(console, "Line set: Number of lines: 2\nmin: 0 0 0\nmax: 6 7 8\n");
  EXPECT_STREQ(lineSet().path, path.c_str());
  EXPECT_EQ(lineSet().pointCounts, (std::vector<int>{2, 2}));
  EXPECT_TRUE(lineSet().shown);
  EXPECT_EQ(ui->lineSetShowButton->value(), 1);
  EXPECT_TRUE(ui->lineSetWindow->shown());
  expectTheViewReset(8); // the set's box, 0 … 6, 0 … 7, 0 … 8
}

TEST_F(LineSetCommandsTest, AFailedLoadStillShowsTheWindowAndResetsTheView) {
  const struct {
    const char* name;
    std::string path;
    std::string console;
  } cases[] = {
      {"missing", dir + "/missing.lines", "Cannot open file: " + dir + "/missing.lines\n"},
      {"no brace", write("plain.txt", "just text\n"), "Wrong format: " + dir + "/plain.txt\n"},
  };
  // Each case first loads a good set and removes it, so the set is empty while its bounds of 0 … 8
  // stay for the failing load to frame on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(write("first.lines", kFirstSet));
    ui->removeLineSet();
    ui->lineSetShowButton->value(0);
    disturbTheView();
    EXPECT_EQ(load(c.path), c.console);
    EXPECT_TRUE(lineSet().lines.empty());
    EXPECT_TRUE(lineSet().shown);
    EXPECT_EQ(ui->lineSetShowButton->value(), 1);
    EXPECT_TRUE(ui->lineSetWindow->shown());
    expectTheViewReset(8); // the bounds of the last read that found a point
  }
}

TEST_F(LineSetCommandsTest, CancellingOrAPathTooLongChangesNothing) {
  load(write("first.lines", kFirstSet));
  ui->lineSetShowButton->value(0);
  lineSet().shown = false;
  ui->lineSetWindow->hide();

  // A path of 500 characters or more would not fit: it is refused, not cut.
  std::string deep = dir;
  // Nested directories of 100 characters each are made until the path passes 520 characters, since
  // a single file name cannot be that long.
  while (deep.size() < 520) {
    deep += "/" + std::string(100, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  const std::string longPath = deep + "/second.lines";
  harness::writeFile(longPath, kSecondSet);

  const struct {
    const char* name;
    std::string answer;
    std::string console;
  } cases[] = {
      {"cancelled", "", ""},
      {"too long", longPath,
       "Line set: the path is too long (" + std::to_string(longPath.size()) +
           " characters; at most 499); nothing loaded: " + longPath + "\n"},
  };
  // In both cases the first set, its path, the hidden state, the button and the closed window are
  // all left as they were before the command.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load(c.answer), c.console);
    EXPECT_EQ(lineSet().pointCounts, (std::vector<int>{2, 2}));
    EXPECT_STREQ(lineSet().path, (dir + "/first.lines").c_str());
    EXPECT_FALSE(lineSet().shown);
    EXPECT_EQ(ui->lineSetShowButton->value(), 0);
    EXPECT_FALSE(ui->lineSetWindow->shown());
  }
}

TEST_F(LineSetCommandsTest, ShowHidesAndShowsTheLinesAndRemoveEmptiesThem) {
  load(write("first.lines", kFirstSet));
  setShow(0);
  EXPECT_FALSE(lineSet().shown);
  EXPECT_EQ(lineSet().pointCounts, (std::vector<int>{2, 2})) << "hiding keeps the lines";
  setShow(1);
  EXPECT_TRUE(lineSet().shown);
  EXPECT_EQ(lineSet().pointCounts, (std::vector<int>{2, 2}));

  // Remove empties the lines and point counts, hides the set and closes the window, but leaves the
  // Show button's value.
  press(ui->lineSetRemoveButton);
  EXPECT_FALSE(lineSet().shown);
  EXPECT_TRUE(lineSet().lines.empty());
  EXPECT_TRUE(lineSet().pointCounts.empty());
  EXPECT_FALSE(ui->lineSetWindow->shown());
  EXPECT_EQ(ui->lineSetShowButton->value(), 1) << "Remove leaves the button as it was";

  // Show can turn on a set that has no lines left; the short wait that follows draws a frame with
  // it.
  setShow(1);
  EXPECT_TRUE(lineSet().shown);
  EXPECT_TRUE(lineSet().lines.empty()) << "nothing left to draw";
  Fl::wait(0.05); // a frame with a shown, empty set draws without harm
}

TEST_F(LineSetCommandsTest, ASecondLoadReplacesTheFirst) {
  load(write("first.lines", kFirstSet));
  disturbTheView();
  const std::string second = write("second.lines", kSecondSet);
  EXPECT_EQ(load(second), "Line set: Number of lines: 1\nmin: 0 0 0\nmax: 2 2 0\n");
  ASSERT_EQ(lineSet().pointCounts, (std::vector<int>{3}));
  EXPECT_EQ(lineSet().lines[0], (std::vector<float>{0, 0, 0, 2, 0, 0, 2, 2, 0}));
  EXPECT_STREQ(lineSet().path, second.c_str());
  expectTheViewReset(2);
}

TEST_F(LineSetCommandsTest, ShowWithoutALineSetObjectOnlyReports) {
  // The view is left holding no line set object; it is given back at the end so that later tests
  // on the shared application find one.
  std::unique_ptr<LineSet> saved = std::move(ui->view->lineSet);
  ConsoleCapture console;
  setShow(0);
  EXPECT_EQ(console.text(), "Error: No line set loaded!\n");
  ui->view->lineSet = std::move(saved);
}
