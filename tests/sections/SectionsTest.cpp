// The section volume on the real application: reading the raw file, loading
// the teaching model's volume, the lazily built textures and the Sections
// rows, each driven as the user drives them (set a value, run its callback).
#include "AppHarness.h"

#include "ErrorPopup.h"
#include "SectionVolume.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl_Browser.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/glut.H>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using harness::ConsoleCapture;

namespace {

// Dimensions of the fixed volume, x, y, z; the pattern file, the sparse files and the expected
// counter maxima are all sized from them.
constexpr int kDims[3] = {781, 448, 101};
constexpr uint64_t kVolumeBytes = 35338688; // 781 × 448 × 101
static_assert(kVolumeBytes == uint64_t{781} * 448 * 101, "fixed volume size");

// Grey level of every voxel of z slice `z` in the pattern volume.
int grey(int z) { return 20 + 2 * z; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A file of `size` zero bytes that takes no disk space.
void writeSparse(const std::string& path, uint64_t size) {
  // O_TRUNC followed by ftruncate to `size` leaves a file of exactly that length whose bytes all
  // read as zero; an ASSERT failure returns from this helper only, not from the calling test.
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

// The one real volume file of the process: each z slice its own grey level,
// followed by 1000 bytes of 255 that a load must ignore.
const std::string& patternVolume() {
  // Built once, on the first call; later calls return the same path, so every test that links to
  // it shares one 35 MB file instead of writing its own.
  static const std::string path = [] {
    // Static rather than captured, because the atexit handler must be a captureless lambda to
    // convert to a function pointer, and it still needs the directory.
    static std::string dir = harness::makeTempDir("sections_pattern");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    std::string file = dir + "/volume.raw";
    std::ofstream out(file, std::ios::binary);
    std::vector<char> slice(static_cast<size_t>(kDims[0]) * kDims[1]);
    // Slices are written z-major, each kDims[0] × kDims[1] = 349888 bytes, so voxel (x, y, z) sits
    // at z × 349888 + y × 781 + x.
    for (int z = 0; z < kDims[2]; ++z) {
      std::fill(slice.begin(), slice.end(), static_cast<char>(grey(z)));
      out.write(slice.data(), static_cast<std::streamsize>(slice.size()));
    }
    // 255 is above every slice level, the highest being grey(100) = 220, so a load that took any
    // tail byte would show a value no slice has.
    std::vector<char> tail(1000, static_cast<char>(0xFF));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    return file;
  }();
  return path;
}

// One row of the Sections group and the axis it drives.
struct Row {
  const char* label;
  // Pointers to members let one helper reach the same widget kind of any row through ui->*member.
  Fl_Check_Button* SurfaceViewerLayout::*button;
  Fl_Counter* SurfaceViewerLayout::*counter;
  Fl_Value_Slider* SurfaceViewerLayout::*slider;
  // Index into the view's per-axis arrays (dims, sectionIndex, sectionTextures, showSection,
  // clipSide) that this row changes.
  int axis;
};
// X Plane drives axis 2 (z, 101 sections), Y Plane drives axis 0 (x, 781) and Z Plane drives axis
// 1 (y, 448), matching the counter maxima checked in expectFixedVolumeLoaded.
const Row kRows[3] = {
    {"X Plane", &SurfaceViewerLayout::xPlaneButton, &SurfaceViewerLayout::xSectionCounter,
     &SurfaceViewerLayout::xClipSlider, 2},
    {"Y Plane", &SurfaceViewerLayout::yPlaneButton, &SurfaceViewerLayout::ySectionCounter,
     &SurfaceViewerLayout::yClipSlider, 0},
    {"Z Plane", &SurfaceViewerLayout::zPlaneButton, &SurfaceViewerLayout::zSectionCounter,
     &SurfaceViewerLayout::zClipSlider, 1},
};

// Counts the texture names built in one axis table; a zero entry is a section that has no texture
// yet.
int nonZeroNames(const std::vector<unsigned>& table) {
  int n = 0;
  for (unsigned name : table) n += name != 0;
  return n;
}

class SectionsTest : public ::testing::Test {
protected:
  // Each test starts with no volume, every row unticked and every clip slider at 0, all set
  // through the widgets' callbacks so that the view's flags agree with the buttons.
  void SetUp() override {
    ui = harness::app();
    view = ui->view;
    ui->removeAll();
    ui->menuItem(kMenuRemoveAll)->hide();
    for (const Row& row : kRows) {
      tick(row, false);
      slide(row, 0);
    }
    ui->errorPopup->window->hide();
    dir = harness::makeTempDir("sections");
    sectionFile = dir + "/RW-sections.raw";
    // Load Sections reads teachingModelDirectory + "/RW-sections.raw", so pointing it at the fresh
    // directory makes sectionFile the file each load opens.
    ui->teachingModelDirectory = dir;
  }
  void TearDown() override {
    ui->errorPopup->window->hide();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // tick, count and slide each set a row's widget and then run its callback, as a click would,
  // since setting value() alone does not run the callback.
  void tick(const Row& row, bool on) {
    Fl_Check_Button* button = ui->*row.button;
    button->value(on ? 1 : 0);
    button->do_callback();
  }
  void count(const Row& row, double value) {
    Fl_Counter* counter = ui->*row.counter;
    counter->value(value);
    counter->do_callback();
  }
  void slide(const Row& row, double value) {
    Fl_Value_Slider* slider = ui->*row.slider;
    slider->value(value);
    slider->do_callback();
  }

  // "Load Sections" as the menu runs it; returns the console.
  std::string load() {
    // The capture lives only inside this call, so the returned text holds just this load's output.
    ConsoleCapture console;
    ui->menuItem(kMenuLoadSections)->do_callback(ui->menuBar);
    return console.text();
  }

  // The state before any load or after Remove All: no bytes, index -1 on every axis, and no
  // texture tables.
  void expectNoVolume() {
    EXPECT_FALSE(view->volumeLoaded());
    EXPECT_TRUE(view->sectionData.empty());
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(view->sectionIndex[a], -1) << "axis " << a;
      EXPECT_TRUE(view->sectionTextures[a].empty()) << "axis " << a;
    }
  }

  // The state after a successful load: byte data type, the given spacing, zero origin, each index
  // set, one texture slot per section, and each counter showing its index plus one (379 → 380, 213
  // → 214, 49 → 50) with its axis length as the maximum.
  void expectFixedVolumeLoaded() {
    ASSERT_TRUE(view->volumeLoaded());
    EXPECT_EQ(view->sectionData.size(), kVolumeBytes);
    EXPECT_EQ(view->dataType, 0);
    const float spacing[3] = {0.0253f, 0.0253f, 0.04f};
    const int indices[3] = {379, 213, 49};
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(view->dims[a], kDims[a]);
      EXPECT_FLOAT_EQ(view->spacing[a], spacing[a]);
      EXPECT_FLOAT_EQ(view->origin[a], 0.0f);
      EXPECT_EQ(view->sectionIndex[a], indices[a]) << "axis " << a;
      EXPECT_EQ(view->sectionTextures[a].size(), static_cast<size_t>(kDims[a]));
    }
    // Rows 1, 2, 3 drive z, x, y.
    EXPECT_EQ(ui->xSectionCounter->value(), 50);
    EXPECT_EQ(ui->xSectionCounter->maximum(), 101);
    EXPECT_EQ(ui->ySectionCounter->value(), 380);
    EXPECT_EQ(ui->ySectionCounter->maximum(), 781);
    EXPECT_EQ(ui->zSectionCounter->value(), 214);
    EXPECT_EQ(ui->zSectionCounter->maximum(), 448);
    for (const Row& row : kRows) {
      EXPECT_EQ((ui->*row.counter)->minimum(), 1);
      EXPECT_EQ((ui->*row.counter)->step(), 1);
    }
  }

  // Last line of the section loads' error popup, or "" when it has none.
  std::string lastPopupLine() const {
    Fl_Browser* messages = ui->errorPopup->messages;
    return messages->size() ? messages->text(messages->size()) : "";
  }

  std::vector<unsigned char> frame() { return harness::drawFrame(ui); }
  // Counts pixels whose red, green and blue all equal `level`; each slice has its own grey, so the
  // count tells which section was drawn.
  static int greyPixels(const std::vector<unsigned char>& rgb, int level) {
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
      n += rgb[i] == level && rgb[i + 1] == level && rgb[i + 2] == level;
    return n;
  }

  SurfaceViewerUI* ui = nullptr;
  SurfaceView* view = nullptr;
  std::string dir;
  std::string sectionFile;
};

// ------------------------------------------------------------ the raw file

TEST_F(SectionsTest, ReaderTakesExactlyTheVolumeAndRefusesWhatCannotHoldIt) {
  // Each case sets dims and data type by hand and writes fileBytes bytes; result 0 means the data
  // was read, -1 means it was refused, and console is a piece the output must contain.
  const struct {
    const char* what;
    int dims[3];
    int dataType;
    int fileBytes; // -1: no file
    int result;
    const char* console;
  } kCases[] = {
      {"exact bytes", {2, 3, 4}, 0, 24, 0, "section read successful!\nSize of section: 24\n"},
      {"longer file", {2, 3, 4}, 0, 30, 0, "Size of section: 24\n"},
      {"one byte short", {2, 3, 4}, 0, 23, -1, "numread: 23\n"},
      {"empty file", {2, 3, 4}, 0, 0, -1, "numread: 0\n"},
      {"RGB exact", {2, 3, 4}, 1, 72, 0, "Size of section: 72\n"},
      {"RGB file holding bytes only", {2, 3, 4}, 1, 24, -1, "numread: 24\n"},
      {"unknown data type", {2, 3, 4}, 2, 24, -1, "Wrong Section mode!\n"},
      {"negative data type", {2, 3, 4}, -1, 24, -1, "Wrong Section mode!\n"},
      {"zero dimension", {2, 0, 4}, 0, 24, -1, "Bad section dimensions"},
      {"negative dimension", {2, 3, -4}, 0, 24, -1, "Bad section dimensions"},
      {"size past 64 bits", {INT_MAX, INT_MAX, INT_MAX}, 1, 24, -1, "Bad section dimensions"},
      // 2^40 bytes asked of a 24-byte file: refused by its size, nothing allocated.
      {"huge volume in a small file", {1 << 20, 1 << 10, 1 << 10}, 0, 24, -1, "numread: 24\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/case.raw";
    // Bytes run 1, 2, 3 and so on rather than zeros, so a read that started at the wrong offset or
    // took the wrong count compares unequal.
    std::string bytes(static_cast<size_t>(c.fileBytes), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i + 1);
    harness::writeFile(path, bytes);
    view->sectionData.assign(5, 9); // a stale array is always released
    for (int a = 0; a < 3; ++a) view->dims[a] = c.dims[a];
    view->dataType = c.dataType;

    ConsoleCapture console;
    LoadFault fault;
    const int result = view->readSections(path.c_str(), std::cout, &fault);
    const std::string text = console.text();
    EXPECT_EQ(result, c.result);
    // rfind at position 0 can only match at the start, so this checks that the output begins with
    // the banner and the dimensions as given, before any check on them.
    EXPECT_EQ(text.rfind("\nTrying to load data sections\n" + std::to_string(c.dims[0]) + " " +
                             std::to_string(c.dims[1]) + " " + std::to_string(c.dims[2]) + "\n",
                         0),
              0u)
        << text;
    EXPECT_TRUE(contains(text, c.console)) << text;
    if (result == 0) {
      // The array must be exactly the first `size` bytes of the file: 24 of 30 for "longer file",
      // and 2 × 3 × 4 × 3 = 72 for "RGB exact".
      const uint64_t size = sectionVolumeBytes(c.dims, c.dataType);
      EXPECT_EQ(view->sectionData, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
    } else {
      EXPECT_TRUE(view->sectionData.empty());
    }
    // Short files and bad dimensions are reported on the console only; none of these cases puts
    // text in the error window, unlike the open failures in the next test.
    EXPECT_FALSE(fault.hasWindowText());
  }
  view->sectionData.clear();
}

TEST_F(SectionsTest, ReaderRefusesMissingDirectoryAndFifoAtOnce) {
  // A fifo opened for reading waits for a writer, so this test finishing at all shows that the
  // reader refused the fifo without waiting.
  const std::string fifo = dir + "/fifo.raw";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Three paths that are not regular files: one absent, one a directory, one a fifo. Each must
  // give -1, the console line and the window text.
  for (const std::string& path : {dir + "/missing.raw", dir, fifo}) {
    SCOPED_TRACE(path);
    for (int a = 0; a < 3; ++a) view->dims[a] = 2;
    view->dataType = 0;
    ConsoleCapture console;
    LoadFault fault;
    EXPECT_EQ(view->readSections(path.c_str(), std::cout, &fault), -1);
    EXPECT_TRUE(contains(console.text(), "Error while loading data from file " + path + ".\n")) << console.text();
    // The window's line, appended after what it holds.
    EXPECT_EQ(fault.windowText, "Unable to load section data!");
    EXPECT_EQ(fault.windowLine, INT_MAX);
    EXPECT_TRUE(view->sectionData.empty());
  }
}

// ------------------------------------------------------- loading the volume

TEST_F(SectionsTest, FileOfExactlyTheVolumeSizeLoads) {
  // 35338688 zero bytes with no blocks stored; the load must read them all and report that size.
  writeSparse(sectionFile, kVolumeBytes);
  const std::string text = load();
  EXPECT_TRUE(contains(text, sectionFile + "\n\nTrying to load data sections\n781 448 101\n")) << text;
  EXPECT_TRUE(contains(text, "section read successful!\nSize of section: 35338688\n")) << text;
  expectFixedVolumeLoaded();
  // The load creates the tables but fills none, since no row is ticked.
  for (const auto& table : view->sectionTextures) EXPECT_EQ(nonZeroNames(table), 0) << "no plane is shown";
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    EXPECT_STRNE(w->label(), "Loading Sections...Please Wait...") << "the progress window is gone";
}

TEST_F(SectionsTest, LongerFileLoadsItsFirstBytes) {
  // The section file is a symlink to the shared pattern volume, so this load meets the 1000 extra
  // bytes without copying 35 MB.
  ASSERT_EQ(symlink(patternVolume().c_str(), sectionFile.c_str()), 0);
  load();
  expectFixedVolumeLoaded();
  ASSERT_EQ(view->sectionData.size(), kVolumeBytes);
  const size_t slice = static_cast<size_t>(kDims[0]) * kDims[1];
  // Checks the first and last voxel of slices 0, 49 and 100; z × slice is a slice's first byte,
  // and each must hold its own grey, e.g. 118 for z 49.
  for (int z : {0, 49, 100}) {
    EXPECT_EQ(view->sectionData[z * slice], grey(z));
    EXPECT_EQ(view->sectionData[z * slice + slice - 1], grey(z));
  }
}

TEST_F(SectionsTest, FailedLoadLeavesNoVolumeAndTheNextLoadTriesAgain) {
  // Each case leaves something unreadable at sectionFile. Only the open failures (missing,
  // directory, fifo) add a popup line; the short file is reported on the console alone.
  const struct {
    const char* what;
    void (*make)(const std::string& path);
    const char* console;
    bool popup;
  } kCases[] = {
      {"one byte short", [](const std::string& p) { writeSparse(p, kVolumeBytes - 1); }, "numread: 35338687\n",
       false},
      {"missing", [](const std::string&) {}, "Error while loading data from file ", true},
      {"directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); },
       "Error while loading data from file ", true},
      {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "Error while loading data from file ", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ui->errorPopup->window->hide();
    // The popup is shared by every case, so its growth is measured from its size before this load.
    const int linesBefore = ui->errorPopup->messages->size();
    c.make(sectionFile);
    const std::string text = load();
    EXPECT_TRUE(contains(text, c.console)) << text;
    EXPECT_FALSE(contains(text, "section read successful!")) << text;
    expectNoVolume();
    if (c.popup) {
      EXPECT_EQ(ui->errorPopup->messages->size(), linesBefore + 1);
      EXPECT_EQ(lastPopupLine(), "Unable to load section data!");
      EXPECT_TRUE(ui->errorPopup->window->shown());
    } else {
      EXPECT_EQ(ui->errorPopup->messages->size(), linesBefore);
    }

    // Put a good file in place: the next load reads it.
    std::filesystem::remove(sectionFile);
    writeSparse(sectionFile, kVolumeBytes);
    EXPECT_TRUE(contains(load(), "section read successful!"));
    expectFixedVolumeLoaded();
    // Clears the volume so the next case's load reads again instead of keeping this one.
    ui->removeAll();
    std::filesystem::remove(sectionFile);
  }
}

TEST_F(SectionsTest, TooLongSectionPathIsRefused) {
  // The directory plus "/RW-sections.raw" (16 characters) makes 1000 characters, one past the
  // limit, so the load stops before trying to read.
  ui->teachingModelDirectory = std::string(984, 'd'); // 984 + 16 > 999
  const std::string text = load();
  EXPECT_TRUE(contains(text, "longer than 999 characters")) << text;
  EXPECT_FALSE(contains(text, "Trying to load data sections")) << text;
  expectNoVolume();
}

TEST_F(SectionsTest, SecondLoadWithAVolumeDoesNotReadAgain) {
  writeSparse(sectionFile, kVolumeBytes);
  load();
  expectFixedVolumeLoaded();
  // With the file gone, any second read would fail and print an error; an unchanged popup and
  // console show that the held volume was kept.
  std::filesystem::remove(sectionFile);
  const int lines = ui->errorPopup->messages->size();
  const std::string text = load();
  EXPECT_FALSE(contains(text, "Trying to load data sections")) << text;
  EXPECT_FALSE(contains(text, "Error while loading")) << text;
  EXPECT_EQ(ui->errorPopup->messages->size(), lines);
  expectFixedVolumeLoaded();
}

TEST_F(SectionsTest, CountersMovedAfterRemoveAllDoNotFakeALoadedVolume) {
  writeSparse(sectionFile, kVolumeBytes);
  load();
  expectFixedVolumeLoaded();
  ui->removeAll();
  expectNoVolume();
  // Every index becomes 0 or more although nothing is held.
  for (const Row& row : kRows) count(row, 5);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(view->sectionIndex[a], 4);
  EXPECT_FALSE(view->volumeLoaded());
  EXPECT_TRUE(contains(load(), "section read successful!"));
  expectFixedVolumeLoaded();
}

// ------------------------------------------------------ planes and textures

TEST_F(SectionsTest, XPlaneShowsZSectionsAndReusesTheirTextures) {
  ASSERT_EQ(symlink(patternVolume().c_str(), sectionFile.c_str()), 0);
  load();
  expectFixedVolumeLoaded();
  // X Plane works on axis 2, whose sections are z slices, each a single grey level in the pattern
  // volume.
  const Row& row1 = kRows[0];

  // Showing the plane builds the texture of the current section, 49, and no other texture on any
  // axis.
  tick(row1, true);
  EXPECT_TRUE(view->showSection[2]);
  EXPECT_TRUE(view->anySectionShown);
  const unsigned name49 = view->sectionTextures[2][49];
  EXPECT_NE(name49, 0u);
  EXPECT_EQ(nonZeroNames(view->sectionTextures[2]), 1);
  EXPECT_EQ(nonZeroNames(view->sectionTextures[0]) + nonZeroNames(view->sectionTextures[1]), 0);
  {
    const auto rgb = frame();
    // grey(49) = 118; the neighbouring levels 116 and 120 must not appear, so the drawn slice is
    // exactly 49.
    EXPECT_GT(greyPixels(rgb, grey(49)), 1000) << "z section 49 fills part of the view";
    EXPECT_EQ(greyPixels(rgb, grey(48)), 0);
    EXPECT_EQ(greyPixels(rgb, grey(50)), 0);
  }

  // Counter 1 is index 0; a new texture is made for it, and 49's texture stays in the table.
  count(row1, 1);
  EXPECT_EQ(view->sectionIndex[2], 0);
  EXPECT_NE(view->sectionTextures[2][0], 0u);
  EXPECT_NE(view->sectionTextures[2][0], name49);
  {
    const auto rgb = frame();
    EXPECT_GT(greyPixels(rgb, grey(0)), 1000);
    EXPECT_EQ(greyPixels(rgb, grey(49)), 0);
  }

  count(row1, 101);
  EXPECT_EQ(view->sectionIndex[2], 100);
  EXPECT_GT(greyPixels(frame(), grey(100)), 1000);

  // Back at 49, the old name is reused, and the table now holds names for sections 0, 49 and 100.
  count(row1, 50);
  EXPECT_EQ(view->sectionTextures[2][49], name49) << "a visited section keeps its texture";
  EXPECT_EQ(nonZeroNames(view->sectionTextures[2]), 3);
  EXPECT_GT(greyPixels(frame(), grey(49)), 1000);

  // Unticking the only shown plane clears anySectionShown, and the next frame has no pixel of the
  // slice.
  tick(row1, false);
  EXPECT_FALSE(view->anySectionShown);
  EXPECT_EQ(greyPixels(frame(), grey(49)), 0) << "no plane once the last is unticked";
}

TEST_F(SectionsTest, EachRowDrivesItsOwnAxis) {
  writeSparse(sectionFile, kVolumeBytes);
  load();
  expectFixedVolumeLoaded();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    // The axis comes from the row, not from its place in kRows, so X Plane (row 0) works on axis
    // 2.
    const int a = row.axis;
    EXPECT_STREQ((ui->*row.button)->label(), row.label);
    int untouched[3];
    // Textures built by earlier rows stay, so the counts are compared with what each axis held
    // before this row.
    for (int b = 0; b < 3; ++b) untouched[b] = nonZeroNames(view->sectionTextures[b]);

    tick(row, true);
    EXPECT_TRUE(view->showSection[a]);
    EXPECT_TRUE(view->anySectionShown);
    EXPECT_NE(view->sectionTextures[a][view->sectionIndex[a]], 0u);
    // Counter 3 is index 2; with the texture at the loaded index, this makes two new names on this
    // axis and none on the others.
    count(row, 3);
    EXPECT_EQ(view->sectionIndex[a], 2);
    EXPECT_NE(view->sectionTextures[a][2], 0u);
    EXPECT_EQ(nonZeroNames(view->sectionTextures[a]), untouched[a] + 2);
    for (int b = 0; b < 3; ++b) {
      if (b != a) {
        EXPECT_EQ(nonZeroNames(view->sectionTextures[b]), untouched[b]) << "axis " << b;
      }
    }

    // Counter values past either end never index outside the axis.
    count(row, 100000);
    // 100000 is clamped to the last index, kDims[a] − 1 (e.g. 100 on axis 2), and -7 is clamped to
    // 0.
    EXPECT_EQ(view->sectionIndex[a], kDims[a] - 1);
    count(row, -7);
    EXPECT_EQ(view->sectionIndex[a], 0);

    // The slider value goes straight into this axis's clipSide. The other axes stay at 0 because
    // SetUp and each earlier row leave their sliders at 0.
    for (int side : {-1, 1, 0}) {
      slide(row, side);
      EXPECT_EQ(view->clipSide[a], side);
      for (int b = 0; b < 3; ++b) {
        if (b != a) {
          EXPECT_EQ(view->clipSide[b], 0);
        }
      }
    }

    // Each row ends unticked, so the next row starts with no plane shown.
    tick(row, false);
    EXPECT_FALSE(view->showSection[a]);
    EXPECT_FALSE(view->anySectionShown);
  }

  // Only the last unticked plane clears the flag.
  tick(kRows[1], true);
  tick(kRows[2], true);
  tick(kRows[1], false);
  EXPECT_TRUE(view->anySectionShown);
  tick(kRows[2], false);
  EXPECT_FALSE(view->anySectionShown);
}

// Hide All, Remove All and the teaching load clear check buttons without
// their callbacks; a plane whose button shows unticked is never drawn.
TEST_F(SectionsTest, PlanesFollowButtonsClearedByOtherCommands) {
  writeSparse(sectionFile, kVolumeBytes);
  load();
  expectFixedVolumeLoaded();
  ui->teachingScroll->show(); // Hide All touches the Sections group only while it shows
  ASSERT_TRUE(ui->sectionsGroup->visible_r());
  tick(kRows[0], true);
  tick(kRows[1], true);

  // Hide All clears X Plane's button without its callback, yet the view drops axis 2 at once,
  // while Y Plane's state and the any-shown flag stay.
  ui->hideAll();
  EXPECT_EQ(ui->xPlaneButton->value(), 0);
  EXPECT_FALSE(view->showSection[2]) << "X Plane shows unticked";
  EXPECT_TRUE(view->showSection[0]) << "Y Plane keeps its state";
  EXPECT_TRUE(view->anySectionShown);

  // Y Plane cleared quietly, as the teaching load does: the next toggle
  // brings every flag in line with its button.
  ui->yPlaneButton->value(0);
  // Ticking Z Plane runs its callback, which reads every button: Y Plane's quiet 0 now clears axis
  // 0, and Z Plane's own 1 sets axis 1.
  tick(kRows[2], true);
  EXPECT_FALSE(view->showSection[0]);
  EXPECT_TRUE(view->showSection[1]);
  tick(kRows[2], false);
  EXPECT_FALSE(view->anySectionShown);
  ui->teachingScroll->hide();
}

TEST_F(SectionsTest, OnlyTheThirdRowCounterWaitsForTheRelease) {
  // The Z Plane counter calls back on release only; the other two call back on every change.
  EXPECT_EQ(ui->zSectionCounter->when() & FL_WHEN_CHANGED, 0);
  EXPECT_NE(ui->zSectionCounter->when() & FL_WHEN_RELEASE, 0);
  EXPECT_NE(ui->xSectionCounter->when() & FL_WHEN_CHANGED, 0);
  EXPECT_NE(ui->ySectionCounter->when() & FL_WHEN_CHANGED, 0);
}

TEST_F(SectionsTest, WithoutAVolumeRowsRecordButBuildNothing) {
  // With no volume, flags and indices still follow the widgets (counter 12 gives index 11), but
  // the tables stay empty.
  tick(kRows[0], true);
  EXPECT_TRUE(view->showSection[2]);
  EXPECT_TRUE(view->anySectionShown);
  count(kRows[0], 12);
  EXPECT_EQ(view->sectionIndex[2], 11);
  for (const auto& table : view->sectionTextures) EXPECT_TRUE(table.empty());
  frame(); // draws no plane and does not fail
}

TEST_F(SectionsTest, WithoutAGlWindowNoTextureIsBuilt) {
  writeSparse(sectionFile, kVolumeBytes);
  load();
  expectFixedVolumeLoaded();
  // With the global GL window null, the callbacks record index 6 but build no texture.
  Fl_Glut_Window* saved = glut_window;
  glut_window = nullptr;
  tick(kRows[0], true);
  count(kRows[0], 7);
  glut_window = saved;
  EXPECT_EQ(view->sectionIndex[2], 6);
  EXPECT_EQ(nonZeroNames(view->sectionTextures[2]), 0);
  // With the window back the next update makes it.
  ui->updateSectionTextures();
  EXPECT_NE(view->sectionTextures[2][6], 0u);
}

// The image of every plane kind, read back from GL for a small volume whose
// sides are powers of two (so the mipmap builder keeps level 0 unscaled).
TEST_F(SectionsTest, TextureImagesHoldTheVoxelsOfTheirSection) {
  // 4 × 2 × 8 voxels, each side a power of two.
  const int dims[3] = {4, 2, 8};
  // A distinct value for each voxel and channel.
  auto voxel = [&](int x, int y, int z, int channel) { return ((x + 4 * y + 8 * z) * 3 + channel) & 0xFF; };
  const struct {
    int row; // index into kRows
    int k;
  } kCases[] = {{0, 0}, {0, 5}, {0, 7}, {1, 0}, {1, 3}, {2, 0}, {2, 1}};
  for (int dataType : {0, 1}) {
    const int per = dataType == 0 ? 1 : 3;
    for (const auto& c : kCases) {
      const Row& row = kRows[c.row];
      const int a = row.axis;
      SCOPED_TRACE(std::string(row.label) + " section " + std::to_string(c.k) + " data type " +
                   std::to_string(dataType));
      // A held volume, as a load leaves it.
      ui->removeAll();
      for (int b = 0; b < 3; ++b) view->dims[b] = dims[b];
      view->dataType = dataType;
      // Laid out as a load leaves it: x fastest, then y, then z, with `per` bytes per voxel.
      view->sectionData.assign(static_cast<size_t>(4 * 2 * 8 * per), 0);
      for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 4; ++x)
            for (int ch = 0; ch < per; ++ch)
              view->sectionData[((z * 2 + y) * 4 + x) * per + ch] = static_cast<uint8_t>(voxel(x, y, z, ch));
      // One zero slot per section and every index at 0 make volumeLoaded true and leave no texture
      // from an earlier case.
      for (int b = 0; b < 3; ++b) view->sectionTextures[b].assign(static_cast<size_t>(dims[b]), 0u);
      for (int& index : view->sectionIndex) index = 0;
      ASSERT_TRUE(view->volumeLoaded());

      // The index is set before the plane is shown, so the texture made by the tick is that of
      // section k.
      count(row, c.k + 1);
      tick(row, true);
      const unsigned name = view->sectionTextures[a][c.k];
      ASSERT_NE(name, 0u);

      // Texture size by axis: a z plane is x by y (4 × 2), an x plane is z by y (8 × 2) and a y
      // plane is x by z (4 × 8).
      const int width = a == 2 ? 4 : a == 0 ? 8 : 4;
      const int height = a == 2 ? 2 : a == 0 ? 2 : 8;
      glut_window->make_current();
      glBindTexture(GL_TEXTURE_2D, name);
      GLint w = 0, h = 0, minFilter = 0, magFilter = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
      EXPECT_EQ(w, width);
      EXPECT_EQ(h, height);
      EXPECT_EQ(minFilter, GL_NEAREST);
      EXPECT_EQ(magFilter, GL_NEAREST);
      std::vector<unsigned char> rgb(static_cast<size_t>(width * height * 3));
      // Rows are packed tightly, so the read-back fills exactly width × height × 3 bytes.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
      int wrong = 0;
      for (int r = 0; r < height; ++r)
        for (int col = 0; col < width; ++col) {
          // Texel (col, r) maps back to its voxel: (col, r, k) on a z plane, (k, r, col) on an x
          // plane and (col, k, r) on a y plane.
          int x = col, y = r, z = c.k; // z plane
          if (a == 0) x = c.k, y = r, z = col;
          if (a == 1) x = col, y = c.k, z = r;
          for (int ch = 0; ch < 3; ++ch) {
            // A grey volume repeats its one byte in all three channels; an RGB volume gives each
            // channel its own byte.
            const int expected = voxel(x, y, z, per == 1 ? 0 : ch);
            // Only the first five wrong texels are reported, so a wholly wrong image does not
            // flood the log.
            if (rgb[static_cast<size_t>((r * width + col) * 3 + ch)] != expected && wrong++ < 5)
              ADD_FAILURE() << "texel (" << col << ", " << r << ") channel " << ch << ": "
                            << int(rgb[static_cast<size_t>((r * width + col) * 3 + ch)]) << " != " << expected;
          }
        }
      tick(row, false);
    }
  }
}

// ------------------------------------------------------- the teaching load

TEST_F(SectionsTest, TeachingLoadEndsWithTheVolumeOfItsDirectory) {
#ifndef MAKE_TEACHING_MODEL
  GTEST_SKIP() << "make_teaching_model is not built";
#else
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // Runs the generator on a model directory inside the test directory, with both paths
  // single-quoted for the shell and its output discarded.
  const std::string command = std::string("'") + MAKE_TEACHING_MODEL + "' '" + dir + "/Durur_Ozuved' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string text;
  {
    ConsoleCapture console;
    harness::answering("", [&] { ui->loadTeachingModel(); });
    text = console.text();
  }
  // Leaves the test directory before TearDown removes it.
  ASSERT_EQ(chdir("/tmp"), 0);
  EXPECT_TRUE(contains(text, "/Durur_Ozuved/RW-sections.raw\n\nTrying to load data sections\n781 448 101\n")) << text;
  expectFixedVolumeLoaded();
  ASSERT_EQ(view->models.size(), 12u);

  // The generated volume draws as a textured plane among the surfaces.
  tick(kRows[0], true);
  const unsigned name = view->sectionTextures[2][49];
  EXPECT_NE(name, 0u);
  frame();
  tick(kRows[0], true); // the same section again
  // The second tick builds nothing new: axis 2 still holds the one name it had.
  EXPECT_EQ(view->sectionTextures[2][49], name);
  EXPECT_EQ(nonZeroNames(view->sectionTextures[2]), 1);
#endif
}

// ------------------------------------------------------------ raw image data

TEST_F(SectionsTest, LoadRawImageDataTakesTheChosenPathAndShowsTheForm) {
  ui->rawDataInfoWindow->hide();
  const std::string chosen = dir + "/chosen.raw";
  harness::writeFile(chosen, "x");
  // The chooser answers with a real file; its path is kept whole and the form is shown.
  EXPECT_EQ(harness::answering(chosen, [&] { ui->loadRawImageData(); }), 1);
  EXPECT_STREQ(ui->fileFilter->value(), "Raw Data File (*.raw\t");
  EXPECT_EQ(std::string(view->rawImagePath), chosen);
  EXPECT_TRUE(ui->rawDataInfoWindow->shown());
  ui->rawDataInfoWindow->hide();

  // Cancelled: nothing changes and nothing shows.
  EXPECT_EQ(harness::answering("", [&] { ui->loadRawImageData(); }), 1);
  EXPECT_EQ(std::string(view->rawImagePath), chosen);
  EXPECT_FALSE(ui->rawDataInfoWindow->shown());

  // A path that does not fit the 1000-character field is refused, not cut.
  std::string deep = dir;
  while (deep.size() < 1000) deep += "/" + std::string(200, 'd');
  std::filesystem::create_directories(deep);
  const std::string tooLong = deep + "/long.raw";
  harness::writeFile(tooLong, "x");
  ConsoleCapture console;
  EXPECT_EQ(harness::answering(tooLong, [&] { ui->loadRawImageData(); }), 1);
  EXPECT_TRUE(contains(console.text(), "longer than 999 characters")) << console.text();
  // A refused path leaves the last accepted one in rawImagePath.
  EXPECT_EQ(std::string(view->rawImagePath), chosen);
  EXPECT_FALSE(ui->rawDataInfoWindow->shown());
}

} // namespace
