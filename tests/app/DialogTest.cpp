// The shared file dialog, the error popup, the About window and the users guide.
#include "AppTestSupport.h"

#include "ErrorPopup.h"
#include "SurfaceViewerUI.h"
#include "TempDir.h"

#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::readFile;

// --- ErrorPopup ----------------------------------------------------------------

TEST(AppErrorPopupTest, MessagesAccumulateAndOkOnlyHides) {
  ErrorPopup popup;
  EXPECT_FALSE(popup.window->shown());
  popup.post("Can't open file: a.orn", 1);
  popup.post("Can't open file: b.orn", 2);
  EXPECT_TRUE(popup.window->shown());
  ASSERT_EQ(popup.messages->size(), 2);
  EXPECT_STREQ(popup.messages->text(1), "Can't open file: a.orn");
  EXPECT_STREQ(popup.messages->text(2), "Can't open file: b.orn");

  // do_callback runs the same handler a click on OK would, so this checks the button's wiring as
  // well as its effect.
  popup.okButton->do_callback();
  EXPECT_FALSE(popup.window->shown());
  EXPECT_EQ(popup.messages->size(), 2) << "OK must not clear the messages";

  // A line past the end appends.
  popup.post("Can't open file: c.orn", 10);
  EXPECT_TRUE(popup.window->shown());
  ASSERT_EQ(popup.messages->size(), 3);
  EXPECT_STREQ(popup.messages->text(1), "Can't open file: a.orn");
  EXPECT_STREQ(popup.messages->text(3), "Can't open file: c.orn");
}

TEST(AppErrorPopupTest, IsATopLevelWindowEvenWhileAGroupIsBeingBuilt) {
  // An FLTK window becomes the current group when it is built, so widgets made before end() join
  // it unless they detach themselves; the checks below show the popup's window did not.
  Fl_Double_Window outer(100, 100);
  ErrorPopup popup; // made while `outer` is the current group
  outer.end();
  EXPECT_EQ(popup.window->parent(), nullptr);
  EXPECT_EQ(outer.children(), 0);
  // The window's user data points back at the popup, so its callbacks can reach their owner.
  EXPECT_EQ(popup.window->user_data(), &popup);
}

TEST(AppErrorPopupTest, AReleasedShownPopupStaysUpUntilOk) {
  auto owned = std::make_unique<ErrorPopup>();
  ErrorPopup *popup = owned.get();
  popup->post("Can't open file: gone.orn", 1);
  Fl_Window *window = popup->window;
  // The raw pointer taken above stays usable after ownership moves, because releaseWhenHidden
  // keeps the popup alive while its window is shown.
  ErrorPopup::releaseWhenHidden(std::move(owned));
  EXPECT_TRUE(window->shown());
  popup->okButton->do_callback(); // frees the popup; its window goes with the next wait
  Fl::wait(0.05);
  // shownWindowTitled walks every shown top-level window, so this proves no "Error!" window is
  // left at all.
  EXPECT_EQ(shownWindowTitled("Error!"), nullptr);
}

// --- chooseFile -------------------------------------------------------------------

class AppChooseFileTest : public ::testing::Test {
protected:
  // Members are built in declaration order, so the process is already inside the empty temporary
  // directory when the SurfaceViewerUI constructor looks for its files.
  TempWorkDir dir;
  SurfaceViewerUI *ui = new SurfaceViewerUI;

  // What the user will do once the dialog is up.
  static std::string typed;
  // Runs from a timeout inside chooseFile's wait, once the dialog is up: it fills in the name and
  // hides the chooser, as OK would. It reaches the chooser through theUI because a timeout
  // callback gets no object.
  static void typeAndClose(void *) {
    Fl_File_Chooser *chooser = theUI->fileChooser;
    chooser->value(typed.c_str());
    chooser->hide();
  }
  static void closeWindow(void *) {
    // The window's close box: the chooser's own cancel path.
    if (Fl_Window *w = shownWindowTitled("Open File"))
      w->do_callback();
  }

  // theUI must point at this test's UI before any timeout fires, since the static callbacks read
  // it.
  void SetUp() override { theUI = ui; }
};
// typed is static so the plain-function timeout callbacks can read it without a capture.
std::string AppChooseFileTest::typed;

TEST_F(AppChooseFileTest, ReturnsTheTypedPathEvenForANewFile) {
  typed = (dir.path() / "network.txt").string(); // does not exist: a create dialog
  // The timeout fires once; 0.2 s gives chooseFile time to show the dialog, and chooseFile does
  // not return until the chooser is hidden.
  Fl::add_timeout(0.2, typeAndClose);
  const char *chosen = ui->chooseFile();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(std::string(chosen), typed);
  EXPECT_FALSE(ui->fileChooser->shown());
}

TEST_F(AppChooseFileTest, CancelledReturnsNullEvenAfterAnEarlierChoice) {
  typed = (dir.path() / "first.orn").string();
  Fl::add_timeout(0.2, typeAndClose);
  // A successful first choice leaves a value in the chooser; the cancel that follows must still
  // yield null rather than that stale path.
  ASSERT_NE(ui->chooseFile(), nullptr);

  Fl::add_timeout(0.2, closeWindow);
  EXPECT_EQ(ui->chooseFile(), nullptr);
}

// The names the chooser lists while it is up.
std::vector<std::string> listedNames() {
  // Walks the widget tree depth-first with an explicit stack and gathers every line of every file
  // browser; with no chooser shown it returns an empty list.
  std::vector<std::string> names;
  Fl_Window *w = shownWindowTitled("Open File");
  if (!w)
    return names;
  std::vector<Fl_Widget *> pending{w};
  while (!pending.empty()) {
    Fl_Widget *widget = pending.back();
    pending.pop_back();
    // An Fl_File_Browser is itself an FLTK group, so testing for it first keeps the walk out of
    // its scrollbars.
    if (auto *browser = dynamic_cast<Fl_File_Browser *>(widget)) {
      for (int i = 1; i <= browser->size(); ++i)
        names.push_back(browser->text(i));
    } else if (Fl_Group *g = widget->as_group()) {
      for (int i = 0; i < g->children(); ++i)
        pending.push_back(g->child(i));
    }
  }
  return names;
}

TEST_F(AppChooseFileTest, ListsOnlyWhatTheFilterInFileFilterAdmits) {
  std::ofstream(dir.path() / "ear.orn") << "x";
  std::ofstream(dir.path() / "ear.wrl") << "x";
  struct Case {
    const char *filter;
    bool listsOrn, listsWrl;
  };
  // "All Files (*\t" lacks its closing parenthesis and still lists everything.
  const Case cases[] = {
      {"Surface Files (*.{orn})\t", true, false},
      {"Surface Files (*.{wrl})\t", false, true},
      {"All Files (*\t", true, true},
  };
  // Static because the timeout takes a plain function pointer: the lambda below must have no
  // captures, yet it can still write to a static.
  static std::vector<std::string> seen;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filter);
    // Each case sets the filter text that chooseFile is expected to apply to the listing.
    ui->fileFilter->value(c.filter);
    seen.clear();
    Fl::add_timeout(0.2, [](void *) {
      seen = listedNames();
      if (Fl_Window *w = shownWindowTitled("Open File"))
        w->do_callback();
    });
    // The chooser starts in the directory the test runs in.
    ui->fileChooser->directory(dir.path().c_str());
    // The timeout closes the chooser through its window callback, so each case also returns null.
    EXPECT_EQ(ui->chooseFile(), nullptr);
    auto listed = [](const char *name) { return std::find(seen.begin(), seen.end(), name) != seen.end(); };
    EXPECT_EQ(listed("ear.orn"), c.listsOrn);
    EXPECT_EQ(listed("ear.wrl"), c.listsWrl);
  }
}

// --- About and Users Guide ----------------------------------------------------------

TEST(AppAboutTest, ShowsTheShippedPageAndOkHidesIt) {
  TempWorkDir dir;
  // about.html must be in the working directory before the UI is built, since the About view
  // already holds the page right after construction.
  std::ofstream(dir.path() / "about.html") << readFile(VIEWER_DATA_DIR "/about.html");
  auto *ui = new SurfaceViewerUI;
  ASSERT_NE(ui->aboutView->value(), nullptr);
  EXPECT_NE(std::string(ui->aboutView->value()).find("3D Surface Viewer"), std::string::npos);

  ui->mainControls->show();
  // picked() runs the menu item's callback just as a user's choice would.
  ui->menuBar->picked(ui->menuItem(kMenuAbout));
  EXPECT_TRUE(ui->aboutWindow->shown());
  // The OK button is found by position; its label is checked first so a reordered window fails
  // here instead of pressing the wrong widget.
  Fl_Widget *ok = ui->aboutWindow->child(1);
  ASSERT_STREQ(ok->label(), "OK");
  ok->do_callback();
  EXPECT_FALSE(ui->aboutWindow->shown());
  EXPECT_TRUE(ui->mainControls->shown()) << "OK hides only the About window";
}

TEST(AppAboutTest, AMissingPageStillOpensTheWindowWithTheViewsErrorPage) {
  TempWorkDir dir; // holds no about.html
  auto *ui = new SurfaceViewerUI;
  ASSERT_NE(ui->aboutView->value(), nullptr);
  // With no page to load, the help view still holds a page, and that page contains "Error".
  EXPECT_NE(std::string(ui->aboutView->value()).find("Error"), std::string::npos);
  ui->menuBar->picked(ui->menuItem(kMenuAbout));
  EXPECT_TRUE(ui->aboutWindow->shown());
  ui->aboutWindow->child(1)->do_callback();
  EXPECT_FALSE(ui->aboutWindow->shown());
}

TEST(AppUsersGuideTest, ShowsTheLoadedGuideWhereTheConstructorPutIt) {
  TempWorkDir dir;
  std::ofstream(dir.path() / "help.html") << readFile(VIEWER_DATA_DIR "/help.html");
  auto *ui = new SurfaceViewerUI;
  ui->menuBar->picked(ui->menuItem(kMenuUsersGuide));
  EXPECT_TRUE(ui->helpDialog->visible());
  // The guide must open at the 100, 100, 500 x 500 geometry set in the constructor.
  EXPECT_EQ(ui->helpDialog->x(), 100);
  EXPECT_EQ(ui->helpDialog->y(), 100);
  EXPECT_EQ(ui->helpDialog->w(), 500);
  EXPECT_EQ(ui->helpDialog->h(), 500);
  ASSERT_NE(ui->helpDialog->value(), nullptr);
  EXPECT_NE(std::string(ui->helpDialog->value()).find("<title>"), std::string::npos);
}

TEST(AppUsersGuideTest, DescribesEveryMenuEntryTheProgramOffers) {
  const std::string guide = readFile(VIEWER_DATA_DIR "/help.html");
  ASSERT_FALSE(guide.empty());
  for (int i = 0; i < kMenuItemCount; ++i) {
    const Fl_Menu_Item &item = SurfaceViewerLayout::menuItems[i];
    // Terminators have no label, and invisible entries are not offered, so neither needs a mention
    // in the guide.
    if (!item.label() || !item.visible())
      continue;
    EXPECT_NE(guide.find(item.label()), std::string::npos) << item.label();
  }
  for (const char *control :
       {"Zoom", "RotX", "RotY", "RESET", "TransX", "TransY", "Sections", "Transparency", "Show", "Esc"})
    EXPECT_NE(guide.find(control), std::string::npos) << control;
  // The cast matters: char may be signed, which would make bytes of 128 and above negative and
  // never match.
  const auto nonAscii =
      std::find_if(guide.begin(), guide.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; });
  EXPECT_EQ(nonAscii, guide.end()) << "keep the page ASCII, found one at " << (nonAscii - guide.begin());
}

} // namespace
