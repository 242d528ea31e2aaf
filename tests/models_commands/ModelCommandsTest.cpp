// The model list commands on the real application: each test drives the
// real widgets and menu commands, answers the file dialogs from a timer and
// reads the console.
#include "AppHarness.h"

#include "ModelCommands.h"
#include "OrnFormat.h"
#include "LineSet.h"
#include "SurfaceModel.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Slider.H>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using harness::answering;
using harness::ConsoleCapture;

namespace {

// Load order of the teaching set: file, opacity, slider value.
const struct {
  // Each file name starts with a slash because it is appended directly to the set's directory. The
  // opacity is what the loaded model reports, and the slider is the teaching panel's value, which
  // is 1 minus the opacity: 0.7 gives 0.3, 0.5 gives 0.5, and 1.0 gives 0.
  const char* file;
  float opacity;
  double slider;
} kTeachingSet[12] = {
    {"/Scala_media_new.orn", 1.0f, 0.0},   {"/Basilar_membrane.orn", 1.0f, 0.0},
    {"/Scala_tympani_new.orn", 0.7f, 0.3}, {"/Scala_vestibuli_new.orn", 0.7f, 0.3},
    {"/RWM.orn", 1.0f, 0.0},               {"/CA.orn", 1.0f, 0.0},
    {"/OS_SP_Lam1.orn", 1.0f, 0.0},        {"/OS_SP_Lam2.orn", 1.0f, 0.0},
    {"/SP_Lig.orn", 1.0f, 0.0},            {"/vein.orn", 1.0f, 0.0},
    {"/venous_system.orn", 1.0f, 0.0},     {"/bone.orn", 0.5f, 0.5},
};

// The size check comes first so the compare offset cannot wrap. For example, "ab" against the tail
// "abc" returns false without calling compare.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Every test shares the one application returned by harness::app(), so any state a test changes
// stays in it unless SetUp or the test itself puts it back.
class ModelCommandsTest : public ::testing::Test {
protected:
  // The steps run in this order: clear the models, hide the Remove All entry, and then let the
  // event loop delete the old rows. Only after that does the test move into a fresh directory, so
  // relative paths such as ./Durur_Ozuved resolve inside it.
  void SetUp() override {
    ui = harness::app();
    ui->removeAll();
    // The entry is hidden so that tests which expect a load to show it start from a hidden entry.
    ui->menuItem(kMenuRemoveAll)->hide();
    Fl::wait(0); // deferred deletions of the last test's rows
    // Fl::wait(0) runs the row deletions that removeAll deferred. Without it, the last test's rows
    // could still count as children of modelPack.
    dir = harness::makeTempDir("case");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The counter is reset so that TearDown counts only the dialogs shown during this test.
    harness::dialogs().unexpected = 0;
  }
  void TearDown() override {
    // Dialogs shown while answering() runs a command do not count as unexpected; the check only
    // catches a dialog raised outside one.
    EXPECT_EQ(harness::dialogs().unexpected, 0) << "a dialog showed outside a command";
    // A generated teaching set holds a large section file: nothing is left behind.
    if (chdir("/tmp") == 0) {
      // This is the error_code overload, so a failed removal is ignored instead of throwing from
      // TearDown.
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  }

  std::string path(const std::string& name) const { return dir + "/" + name; }

  // "Open a single .wrl file" on a new tetrahedron file named `name`.
  std::string openWrl(const std::string& name, float offset = 0) {
    std::string file = path(name);
    harness::writeVrml(file, offset);
    // answering returns how many times the dialog was answered. Requiring at least 1 proves the
    // command actually asked for the file.
    EXPECT_GE(answering(file, [&] { ui->openVrmlFile(); }), 1);
    return file;
  }

  // models holds owning pointers; model(i) dereferences entry i with no bounds check, so callers
  // check modelCount first.
  int modelCount() const { return static_cast<int>(ui->view->models.size()); }
  SurfaceModel& model(int i) const { return *ui->view->models[static_cast<size_t>(i)]; }
  int rowCount() const { return ui->modelPack->children(); }
  // Each row is a group whose children are, in order, the Show check button, the opacity slider
  // and the remove button. The static casts below depend on that order, which the first row test
  // checks with children() == 3.
  Fl_Group* row(int i) const { return ui->modelPack->child(i)->as_group(); }
  Fl_Check_Button* rowShow(int i) const { return static_cast<Fl_Check_Button*>(row(i)->child(0)); }
  Fl_Value_Slider* rowSlider(int i) const { return static_cast<Fl_Value_Slider*>(row(i)->child(1)); }
  Fl_Button* rowRemove(int i) const { return static_cast<Fl_Button*>(row(i)->child(2)); }

  // The teaching panel's Show button or slider carrying model `number`.
  template <class Widget>
  Widget* teachingControl(Widget* const (&controls)[kTeachingRows], int number) const {
    std::string tip = std::to_string(number);
    for (Widget* control : controls)
      if (control->tooltip() && tip == control->tooltip()) return control;
    return nullptr;
  }

  // Writes a generated teaching set into `target`: the project's generator
  // where it is built, else twelve small ORN surfaces written here.
  bool makeTeachingModel(const std::string& target) {
#ifdef MAKE_TEACHING_MODEL
    // Both the generator path and the target are wrapped in single quotes for the shell, and its
    // output is discarded. Success means system() returned 0.
    std::string command = std::string("'") + MAKE_TEACHING_MODEL + "' '" + target + "' > /dev/null";
    return std::system(command.c_str()) == 0;
#else
    // mkdir fails if the target already exists, so a second call into the same directory returns
    // false.
    if (mkdir(target.c_str(), 0700) != 0) return false;
    for (int i = 0; i < 12; ++i) {
      std::string error;
      // Surface i is a tetrahedron moved by i on every axis. The twelve files therefore have
      // different bounds and are written in table order.
      if (!writeOrn(tetrahedron(static_cast<float>(i)), (target + kTeachingSet[i].file).c_str(), error)) return false;
    }
    return true;
#endif
  }

  // A tetrahedron moved by `offset`: one coloured group and the whole-surface group.
  static OrnMesh tetrahedron(float offset) {
    OrnMesh mesh;
    // The four corners are o, o plus one along x, o plus one along y, and o plus one along z. The
    // unit box from o to o+1 on each axis below bounds exactly these points.
    mesh.vertexCount = 4;
    mesh.groupCount = 2;
    mesh.triangleCounts = {4, 4};
    // There are six colour values for two groups, so three values per group.
    mesh.colours = {1, 0, 0, 0.698039f, 0.8f, 0.8f};
    const float o = offset;
    mesh.positions = {o, o, o, o + 1, o, o, o, o + 1, o, o, o, o + 1};
    // The first corner's normal points away from the other three, and each axis corner's normal
    // points along its own axis. inwardNormals is the negation of each component.
    mesh.normals = {-1, -1, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float n : mesh.normals) mesh.inwardNormals.push_back(-n);
    for (int a = 0; a < 3; ++a) {
      mesh.boundsMin[a] = o;
      mesh.boundsMax[a] = o + 1;
    }
    // There are four triangles of three indices each, matching triangleCounts {4, 4}. Both groups
    // use the same faces.
    std::vector<uint32_t> faces = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    // This list holds the same four triangles as faces, in reverse order; each triangle keeps its
    // own vertex order.
    std::vector<uint32_t> reversed = {1, 2, 3, 0, 3, 2, 0, 1, 3, 0, 2, 1};
    mesh.forward = {faces, faces};
    mesh.reverse = {reversed, reversed};
    return mesh;
  }

  // The teaching set generated into ./Durur_Ozuved and loaded from there.
  void loadTeachingSet() {
    // The set is generated into dir because SetUp made dir the working directory, and
    // loadTeachingModel called with no dialog answer reads it from there.
    if (!makeTeachingModel(path("Durur_Ozuved"))) GTEST_SKIP() << "make_teaching_model is not built";
    ui->loadTeachingModel();
    ASSERT_EQ(modelCount(), 12);
  }
// GTEST_SKIP and ASSERT_EQ inside loadTeachingSet only return from that helper. This macro also
// returns from the test body, and do/while(0) lets it be used as one statement.
#define LOAD_TEACHING_SET()                     \
  do {                                          \
    loadTeachingSet();                          \
    if (IsSkipped() || HasFatalFailure()) return; \
  } while (0)

  // These are the starting placement values. The first row test shows that each added row moves
  // rowTop from 45 to 95 and removeTop from 65 to 115, which is 50 per row.
  void expectPlacementReset() const {
    EXPECT_EQ(ui->rowPlacement.rowTop, 45);
    EXPECT_EQ(ui->rowPlacement.showTop, 65);
    EXPECT_EQ(ui->rowPlacement.sliderTop, 65);
    EXPECT_EQ(ui->rowPlacement.removeTop, 65);
  }

  // This points to the shared application and is set anew in every SetUp.
  SurfaceViewerUI* ui = nullptr;
  std::string dir;
};

// ---------------------------------------------------------------- rows

TEST_F(ModelCommandsTest, OpenedFileGetsItsRowBuiltAsTheModelPanelShowsIt) {
  std::string file = openWrl("first.wrl");
  ASSERT_EQ(modelCount(), 1);
  ASSERT_EQ(rowCount(), 1);
  // A model's name is the full path that was chosen, while the row label holds only the file name.
  EXPECT_STREQ(model(0).getName(), file.c_str());
  EXPECT_TRUE(ui->modelScroll->visible());
  EXPECT_TRUE(ui->menuItem(kMenuRemoveAll)->visible());
  EXPECT_FALSE(ui->view->showScaleLabel);

  Fl_Group* r = row(0);
  EXPECT_STREQ(r->label(), "first.wrl");
  EXPECT_EQ(r->x(), 20);
  // The row's y comes from rowTop, which starts at 45. The child offsets below are measured from
  // that value.
  EXPECT_EQ(r->y(), 45); // the pack has not laid it out yet
  EXPECT_EQ(r->w(), 230);
  EXPECT_EQ(r->h(), 45);
  ASSERT_EQ(r->children(), 3);
  EXPECT_EQ(rowShow(0)->y() - r->y(), 21);
  EXPECT_EQ(rowSlider(0)->y() - r->y(), 20);
  EXPECT_EQ(rowRemove(0)->y() - r->y(), 22);
  EXPECT_EQ(rowShow(0)->value(), 1);
  // A slider at 0 means opacity 1, because the slider measures transparency.
  EXPECT_DOUBLE_EQ(rowSlider(0)->value(), 0.0);
  EXPECT_STREQ(rowShow(0)->tooltip(), "Toggle this model on or off");
  EXPECT_STREQ(rowSlider(0)->tooltip(), "Change degree of transparency");
  EXPECT_STREQ(rowRemove(0)->tooltip(), "Remove this model");
  EXPECT_EQ(ui->rowPlacement.rowTop, 95);
  EXPECT_EQ(ui->rowPlacement.removeTop, 115);
}

TEST_F(ModelCommandsTest, EveryRemoveButtonShowsTheOneRedCross) {
  openWrl("a.wrl");
  openWrl("b.wrl");
  ASSERT_EQ(rowCount(), 2);
  // The cast only reads the picture's pixel data. Both rows must point at the same image object.
  auto* picture = static_cast<Fl_RGB_Image*>(rowRemove(0)->image());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(rowRemove(1)->image(), picture) << "one picture shared by every row";
  ASSERT_EQ(picture->w(), 10);
  ASSERT_EQ(picture->h(), 10);
  ASSERT_EQ(picture->d(), 3);
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(picture->data()[0]);
  // The picture is 10 by 10 pixels with three bytes each, stored row by row, so pixel (x, y)
  // starts at byte (y*10 + x)*3. For example, (1, 0) starts at byte 3.
  auto at = [&](int x, int y) { return pixels + (y * 10 + x) * 3; };
  for (int i = 0; i < 10; ++i) { // both diagonals pure red
    EXPECT_EQ(at(i, i)[0], 255);
    EXPECT_EQ(at(i, i)[1], 0);
    // This checks the other diagonal, running from (9, 0) to (0, 9).
    EXPECT_EQ(at(9 - i, i)[1], 0);
  }
  EXPECT_EQ(at(5, 0)[1], 255) << "white away from the cross";
  EXPECT_EQ(at(0, 5)[2], 255);
  // The pixel at (1, 0) sits beside the diagonal pixel (0, 0). Its green value must lie strictly
  // between 0 and 255: red is full, and the colour is partly white.
  const unsigned char* edge = at(1, 0); // beside a diagonal: between red and white
  EXPECT_EQ(edge[0], 255);
  EXPECT_GT(edge[1], 0);
  EXPECT_LT(edge[1], 255);
}

TEST_F(ModelCommandsTest, RemovingTheMiddleRowLeavesTheOthersOnTheirModels) {
  // Each file is offset by a different amount so the three models have separate bounds.
  std::string a = openWrl("a.wrl", 0), b = openWrl("b.wrl", 5), c = openWrl("c.wrl", 10);
  ASSERT_EQ(rowCount(), 3);

  rowRemove(1)->do_callback();
  // The removed row is only deleted once the event loop runs, so rowCount would still read 3
  // without this wait.
  Fl::wait(0); // the row is deleted once back in the event loop
  ASSERT_EQ(modelCount(), 2);
  ASSERT_EQ(rowCount(), 2);
  EXPECT_STREQ(model(0).getName(), a.c_str());
  EXPECT_STREQ(model(1).getName(), c.c_str());
  EXPECT_STREQ(row(1)->label(), "c.wrl");

  // After the removal, row 1 belongs to c.wrl. Its Show and slider callbacks must act on model 1
  // and leave model 0 alone.
  rowShow(1)->value(0);
  rowShow(1)->do_callback();
  EXPECT_TRUE(model(0).isShown());
  EXPECT_FALSE(model(1).isShown());

  rowSlider(0)->value(0.4);
  rowSlider(0)->do_callback();
  // The slider at 0.4 gives an opacity of 1 - 0.4 = 0.6.
  EXPECT_FLOAT_EQ(model(0).getOpacity(), 0.6f);
  EXPECT_FLOAT_EQ(model(1).getOpacity(), 1.0f);
}

TEST_F(ModelCommandsTest, RemovingTheLastRowResetsPlacementAndTheSceneBox) {
  openWrl("a.wrl");
  rowRemove(0)->do_callback();
  Fl::wait(0);
  EXPECT_EQ(modelCount(), 0);
  EXPECT_EQ(rowCount(), 0);
  expectPlacementReset();
  for (int a = 0; a < 3; ++a) {
    // An empty scene box has min 1e38 and max -1e38, so the first point of a later model becomes
    // both bounds.
    EXPECT_EQ(ui->view->sceneMin[a], 1.0e38f);
    EXPECT_EQ(ui->view->sceneMax[a], -1.0e38f);
  }

  openWrl("b.wrl");
  ASSERT_EQ(rowCount(), 1);
  EXPECT_EQ(row(0)->y(), 45);
  // 66 is the new rowTop of 45 plus the Show button's offset of 21, so placement starts over from
  // the top.
  EXPECT_EQ(rowShow(0)->y(), 66);
}

TEST_F(ModelCommandsTest, RowSliderAtOneMakesTheModelFullyTransparent) {
  openWrl("a.wrl");
  // A stale pointer to this model is put in the view's list to check that making the model fully
  // transparent clears it.
  ui->view->transparentModels.push_back(&model(0)); // left over from a frame
  rowSlider(0)->value(1.0);
  rowSlider(0)->do_callback();
  // The slider at 1.0 gives an opacity of 1 - 1 = 0 exactly.
  EXPECT_EQ(model(0).getOpacity(), 0.0f);
  EXPECT_TRUE(ui->view->transparentModels.empty());
}

TEST_F(ModelCommandsTest, HideAllThenShowAllOnTheModelPanel) {
  openWrl("a.wrl");
  openWrl("b.wrl");
  rowShow(0)->value(0);
  rowShow(0)->do_callback();
  // The plane button is set in advance to show that hideAll leaves it alone while the teaching
  // panel is hidden.
  ui->xPlaneButton->value(1);

  ui->hideAll();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(model(i).isShown());
    EXPECT_EQ(rowShow(i)->value(), 0);
  }
  EXPECT_EQ(ui->middleEarButton->value(), 0);
  EXPECT_EQ(ui->xPlaneButton->value(), 1) << "the Sections group is hidden with the teaching panel";

  ui->showAll();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(model(i).isShown()) << i;
    EXPECT_EQ(rowShow(i)->value(), 1) << i;
  }
  EXPECT_EQ(ui->middleEarButton->value(), 1);
  // The button is put back because the application is shared with later tests.
  ui->xPlaneButton->value(0);
}

TEST_F(ModelCommandsTest, RemoveAllReleasesSectionsLineSetAndPanels) {
  openWrl("a.wrl");
  SurfaceView* view = ui->view;
  // The section, line set and menu state is built directly in the view, so removeAll has something
  // to release without loading a real volume.
  view->sectionData.assign(64, 7);
  for (auto& textures : view->sectionTextures) textures.assign(4, 0);
  for (int& index : view->sectionIndex) index = 2;
  view->anySectionShown = true;
  view->lineSet->lines.push_back({0, 0, 0, 1, 1, 1});
  view->lineSet->pointCounts.push_back(2);
  ui->lineSetShowButton->value(1);
  ui->sectionNumberCounter->value(5);
  // The entry is deactivated so the test can check that removeAll turns it back on.
  ui->menuItem(kMenuLoadTeachingModel)->deactivate();

  ui->removeAll();
  EXPECT_EQ(modelCount(), 0);
  EXPECT_EQ(rowCount(), 0);
  EXPECT_FALSE(ui->modelScroll->visible());
  expectPlacementReset();
  EXPECT_TRUE(view->sectionData.empty());
  for (int a = 0; a < 3; ++a) {
    EXPECT_TRUE(view->sectionTextures[a].empty());
    EXPECT_EQ(view->sectionIndex[a], -1);
  }
  EXPECT_FALSE(view->anySectionShown);
  EXPECT_EQ(ui->sectionNumberCounter->value(), 0);
  EXPECT_TRUE(view->lineSet->lines.empty());
  EXPECT_EQ(ui->lineSetShowButton->value(), 0);
  EXPECT_TRUE(ui->menuItem(kMenuLoadTeachingModel)->active());
}

// ------------------------------------------------------ single files

TEST_F(ModelCommandsTest, CancelledOrRefusedSingleFileChangesNothing) {
  openWrl("kept.wrl");
  // This file has an .orn name but holds text, so the ORN reader refuses it.
  std::string orn = path("not_orn.orn");
  harness::writeFile(orn, "no mesh here");
  std::string longName = dir;
  // Components of 101 characters (a slash plus 100 letters) are added until the path reaches at
  // least 520 characters, which is more than a model name holds. mkdir failures are ignored here.
  while (longName.size() < 520) {
    longName += "/" + std::string(100, 'd');
    mkdir(longName.c_str(), 0700);
  }
  std::string longFile = longName + "/long.wrl";
  harness::writeVrml(longFile);

  const struct {
    const char* name;
    std::string answer;
    bool vrml;
    const char* console;
  } cases[] = {
      {"cancelled .wrl dialog", "", true, ""},
      {"cancelled .orn dialog", "", false, ""},
      {"file the ORN reader refuses", orn, false, ""},
      {"path longer than a model name holds", longFile, true, "at most 499"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    answering(c.answer, [&] {
      if (c.vrml) ui->openVrmlFile();
      else ui->openOrnFile();
    });
    // An empty expected string is found at position 0 in any text, so the first three cases do not
    // check the console.
    EXPECT_NE(console.text().find(c.console), std::string::npos) << console.text();
    // ASSERT stops the loop on the first case that changes the model list, since the later cases
    // assume the one kept model.
    ASSERT_EQ(modelCount(), 1);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_TRUE(ui->modelScroll->visible());
  }
}

TEST_F(ModelCommandsTest, FilterTextOfEachFileCommand) {
  const struct {
    // Each lambda captures nothing, so it converts to this plain function pointer.
    void (*command)(SurfaceViewerUI*);
    const char* filter;
  } cases[] = {
      {[](SurfaceViewerUI* u) { u->openVrmlFile(); }, "Surface Files (*.{wrl})\t"},
      {[](SurfaceViewerUI* u) { u->openOrnFile(); }, "Surface Files (*.{orn})\t"},
      {[](SurfaceViewerUI* u) { u->saveNetwork(); }, "All Files (*\t"},
      {[](SurfaceViewerUI* u) { u->loadNetwork(); }, "All Files (*\t"},
  };
  for (const auto& c : cases) {
    SurfaceViewerUI* app = ui;
    // Each dialog is cancelled; the test only reads the filter text the command set before asking.
    answering("", [&] { c.command(app); });
    EXPECT_STREQ(ui->fileFilter->value(), c.filter);
  }
}

// ---------------------------------------------------------- networks

TEST_F(ModelCommandsTest, NetworkRoundTripKeepsPathsAndOpacities) {
  std::string a = openWrl("a.wrl", 0), b = openWrl("b.wrl", 3);
  rowSlider(1)->value(0.25);
  rowSlider(1)->do_callback();

  std::string net = path("scene.net");
  answering(net, [&] { ui->saveNetwork(); });
  // The network file stores one path line and one opacity line per model. The second slider at
  // 0.25 is saved as 1 - 0.25 = 0.75, and a full opacity is written as "1".
  EXPECT_EQ(harness::readFile(net), a + "\n1\n" + b + "\n0.75\n");

  ui->removeAll();
  answering(net, [&] { ui->loadNetwork(); });
  ASSERT_EQ(modelCount(), 2);
  ASSERT_EQ(rowCount(), 2);
  EXPECT_STREQ(model(0).getName(), a.c_str());
  EXPECT_STREQ(model(1).getName(), b.c_str());
  EXPECT_FLOAT_EQ(model(0).getOpacity(), 1.0f);
  EXPECT_FLOAT_EQ(model(1).getOpacity(), 0.75f);
  // The sliders are restored as 1 minus each loaded opacity: 0 for model a and 0.25 for model b.
  EXPECT_DOUBLE_EQ(rowSlider(0)->value(), 0.0);
  EXPECT_DOUBLE_EQ(rowSlider(1)->value(), 0.25);
  EXPECT_STREQ(row(1)->label(), "b.wrl");
  EXPECT_TRUE(ui->modelScroll->visible());
  EXPECT_TRUE(ui->menuItem(kMenuRemoveAll)->visible());

  // Loading again over the shown panel replaces the rows, not adds to them.
  answering(net, [&] { ui->loadNetwork(); });
  EXPECT_EQ(modelCount(), 2);
  EXPECT_EQ(rowCount(), 2);
  EXPECT_EQ(row(0)->y(), 45) << "rows start at the top again";
}

TEST_F(ModelCommandsTest, NetworkFileCases) {
  // Both surfaces are written before the cases run; each case lists a before b wherever it loads
  // two.
  std::string a = path("a.wrl"), b = path("b.wrl");
  harness::writeVrml(a, 0);
  harness::writeVrml(b, 2);
  // The 520 n's go past the 499-character limit on a model name. The 1200 l's go past the
  // 999-character limit on a line.
  const std::string tooLongForName = dir + "/" + std::string(520, 'n') + ".wrl";
  const std::string tooLongForLine = std::string(1200, 'l');
  const struct {
    const char* name;
    std::string text;
    int models;
    const char* console;
  } cases[] = {
      {"empty file", "", 0, "Unable to open file\n!"},
      {"last number without line end", a + "\n1\n" + b + "\n0.5", 2, ""},
      {"CRLF line ends", a + "\r\n0.5\r\n" + b + "\r\n1\r\n", 2, ""},
      {"text after an opacity", a + "\n0.5 x\n" + b + "\n1\n", 2, ""},
      {"opacity not a number", a + "\n1\n" + b + "\nhalf\n" + a + "\n1\n", 1, "entry 2"},
      {"opacity outside 0 to 1", a + "\n1\n" + b + "\n1.5\n", 1, "entry 2"},
      {"path longer than a model name", a + "\n1\n" + tooLongForName + "\n1\n", 1, "longer than 499"},
      {"path line longer than 999", a + "\n1\n" + tooLongForLine + "\n1\n", 1, "longer than 999"},
      {"missing surface", a + "\n1\n" + dir + "/gone.wrl\n1\n" + b + "\n1\n", 1, "Unable to open file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty model list.
    ui->removeAll();
    std::string net = path("case.net");
    harness::writeFile(net, c.text);
    ConsoleCapture console;
    answering(net, [&] { ui->loadNetwork(); });
    EXPECT_NE(console.text().find(c.console), std::string::npos) << console.text();
    // Loading stops at the first bad entry and keeps the entries before it. In the "opacity not a
    // number" case, the third entry (a again) is never read, so only one model loads.
    ASSERT_EQ(modelCount(), c.models);
    EXPECT_EQ(rowCount(), c.models);
    if (c.models > 0) {
      EXPECT_STREQ(model(0).getName(), a.c_str());
    }
    if (c.models == 2) {
      EXPECT_STREQ(model(1).getName(), b.c_str());
      // For the two-model cases, each slider must read 1 minus its model's opacity. For example,
      // the CRLF case loads a at 0.5, so its slider also reads 0.5.
      EXPECT_DOUBLE_EQ(rowSlider(0)->value(), 1.0 - model(0).getOpacity());
      EXPECT_DOUBLE_EQ(rowSlider(1)->value(), 1.0 - model(1).getOpacity());
    }
  }
}

TEST_F(ModelCommandsTest, NetworkFileThatCannotBeOpenedOrWritten) {
  openWrl("kept.wrl");
  // The directories on this path do not exist, so the file can be neither created nor opened.
  std::string missing = path("no/such/dir/x.net");
  {
    ConsoleCapture console;
    answering(missing, [&] { ui->saveNetwork(); });
    EXPECT_EQ(console.text(), "Cannot write to file: " + missing + "\n");
  }
  // Loading both a missing file and the test directory itself must report the error and leave the
  // kept model and its row in place.
  for (const std::string& target : {missing, dir}) { // a directory is no network file
    ConsoleCapture console;
    answering(target, [&] { ui->loadNetwork(); });
    EXPECT_NE(console.text().find("Cannot open file: "), std::string::npos) << console.text();
    EXPECT_EQ(modelCount(), 1);
    EXPECT_EQ(rowCount(), 1);
  }
}

// ------------------------------------------------------ teaching set

TEST_F(ModelCommandsTest, TeachingSetLoadsInTableOrderWithItsSettings) {
  LOAD_TEACHING_SET();
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // Model names are full paths, so only the table's file suffix is compared.
    EXPECT_TRUE(endsWith(model(i).getName(), kTeachingSet[i].file)) << model(i).getName();
    EXPECT_EQ(model(i).getOpacity(), kTeachingSet[i].opacity);
    // Table entry i is model number i + 1 on the teaching panel.
    Fl_Value_Slider* slider = teachingControl(ui->teachingTransparency, i + 1);
    ASSERT_NE(slider, nullptr);
    EXPECT_DOUBLE_EQ(slider->value(), kTeachingSet[i].slider);
  }
  // The directory is stored relative to the working directory, not as dir's absolute path.
  EXPECT_EQ(ui->teachingModelDirectory, "./Durur_Ozuved");
  EXPECT_TRUE(ui->teachingScroll->visible());
  EXPECT_FALSE(ui->modelScroll->visible());
  EXPECT_TRUE(ui->view->showScaleLabel);
  EXPECT_FALSE(ui->menuItem(kMenuLoadTeachingModel)->active());
  EXPECT_FALSE(ui->menuItem(kMenuRemoveAll)->visible());
  EXPECT_EQ(ui->xPlaneButton->value(), 0);
}

TEST_F(ModelCommandsTest, TeachingSetReplacesTheModelPanel) {
  openWrl("a.wrl");
  LOAD_TEACHING_SET();
  EXPECT_EQ(rowCount(), 0);
  EXPECT_FALSE(ui->modelScroll->visible());
  // Loading the set clears the file-model rows and resets row placement to its starting values.
  expectPlacementReset();
}

TEST_F(ModelCommandsTest, MissingTeachingFileStopsTheLoadKeepingTheModelsBefore) {
  std::string set = path("Durur_Ozuved");
  if (!makeTeachingModel(set)) GTEST_SKIP() << "make_teaching_model is not built";
  // RWM.orn is table entry 4 (model number 5). The load stops there, so only the four entries
  // before it stay loaded.
  ASSERT_EQ(std::remove((set + "/RWM.orn").c_str()), 0);
  ui->loadTeachingModel();
  ASSERT_EQ(modelCount(), 4);
  EXPECT_TRUE(endsWith(model(3).getName(), "/Scala_vestibuli_new.orn"));
  EXPECT_TRUE(ui->menuItem(kMenuLoadTeachingModel)->active()) << "menu entries unchanged";
  for (int& index : ui->view->sectionIndex) EXPECT_EQ(index, -1) << "no sections loaded";

  // The controls of the models that did not load do nothing; the others work.
  for (int number : {5, 12}) {
    Fl_Check_Button* show = teachingControl(ui->teachingShow, number);
    Fl_Value_Slider* slider = teachingControl(ui->teachingTransparency, number);
    show->value(0);
    show->do_callback();
    slider->value(0.9);
    slider->do_callback();
  }
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(model(i).isShown());
  Fl_Value_Slider* tympani = teachingControl(ui->teachingTransparency, 3);
  tympani->value(0.6);
  tympani->do_callback();
  // Control 3 carries model index 2. A slider value of 0.6 gives an opacity of 1 - 0.6 = 0.4.
  EXPECT_FLOAT_EQ(model(2).getOpacity(), 0.4f);
}

TEST_F(ModelCommandsTest, TeachingDirectoryChosenByTheUser) {
  std::string set = path("elsewhere");
  if (!makeTeachingModel(set)) GTEST_SKIP() << "make_teaching_model is not built";
  ConsoleCapture console;
  // The directory is chosen in the dialog. Before asking, the command prints the default path it
  // tried.
  answering(set, [&] { ui->loadTeachingModel(); });
  EXPECT_NE(console.text().find("fname: ./Durur_Ozuved/Scala_media_new.orn\n"), std::string::npos);
  EXPECT_NE(console.text().find("Current Directory: "), std::string::npos);
  EXPECT_EQ(modelCount(), 12);
  // The loaded names carry the chosen directory in place of ./Durur_Ozuved.
  EXPECT_TRUE(endsWith(model(0).getName(), "elsewhere/Scala_media_new.orn")) << model(0).getName();
}

TEST_F(ModelCommandsTest, CancelledOrRefusedTeachingDirectoryLoadsNothing) {
  openWrl("kept.wrl");
  std::string deep = dir;
  // Components of 101 characters are added until the directory is at least 520 characters long,
  // which is beyond the 475 the built paths allow.
  while (deep.size() < 520) {
    deep += "/" + std::string(100, 't');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  const struct {
    const char* name;
    std::string answer;
    const char* console;
  } cases[] = {
      {"cancelled", "", "Current Directory: \n"},
      {"directory too long for the built paths", deep, "at most 475"},
  };
  // With the model panel up the panels stay as they were: the teaching
  // panel's controls must not act on the file models by number. With
  // nothing loaded the teaching panel shows, empty.
  for (bool modelPanelUp : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (modelPanelUp ? ", model panel up" : ", nothing loaded"));
      // The true pass runs first with the kept .wrl model. The false pass then empties the list
      // before each case.
      if (!modelPanelUp) ui->removeAll();
      // The panel is hidden first, so its visibility afterwards shows only what this load did.
      ui->teachingScroll->hide();
      ConsoleCapture console;
      answering(c.answer, [&] { ui->loadTeachingModel(); });
      EXPECT_NE(console.text().find("fname: "), std::string::npos);
      EXPECT_NE(console.text().find(c.console), std::string::npos) << console.text();
      EXPECT_EQ(ui->teachingScroll->visible(), !modelPanelUp);
      EXPECT_EQ(ui->modelScroll->visible(), modelPanelUp);
      EXPECT_EQ(modelCount(), modelPanelUp ? 1 : 0) << "model list unchanged";
      EXPECT_EQ(rowCount(), modelPanelUp ? 1 : 0);
      EXPECT_TRUE(ui->menuItem(kMenuLoadTeachingModel)->active());
    }
  }
  // The panel is hidden again because the application is shared with later tests.
  ui->teachingScroll->hide();
}

TEST_F(ModelCommandsTest, SingleFileOverTheTeachingSet) {
  LOAD_TEACHING_SET();
  // Cancelling the file dialog must leave the twelve teaching models loaded.
  answering("", [&] { ui->openVrmlFile(); });
  EXPECT_EQ(modelCount(), 12) << "a cancelled dialog leaves the set untouched";
  EXPECT_TRUE(ui->teachingScroll->visible());

  std::string file = openWrl("single.wrl");
  ASSERT_EQ(modelCount(), 1);
  EXPECT_STREQ(model(0).getName(), file.c_str());
  EXPECT_FALSE(ui->teachingScroll->visible());
  EXPECT_TRUE(ui->modelScroll->visible());
  EXPECT_EQ(rowCount(), 1);
  EXPECT_TRUE(ui->menuItem(kMenuLoadTeachingModel)->active());
  EXPECT_TRUE(ui->menuItem(kMenuRemoveAll)->visible());
  EXPECT_FALSE(ui->view->showScaleLabel);
}

// A refused file is read before anything is dropped: the teaching set, its
// section volume, the panels, the menus and the scale label all stay. Each
// refused .wrl that posts a message keeps its own Error! window up until its
// OK is pressed; ORN refusals go to the console only.
TEST_F(ModelCommandsTest, RefusedSingleFileKeepsTheTeachingSet) {
  LOAD_TEACHING_SET();
  ASSERT_TRUE(ui->view->volumeLoaded());
  const std::string goodOrn = harness::readFile(path("Durur_Ozuved/CA.orn"));
  std::string goodWrl = path("good.wrl");
  harness::writeVrml(goodWrl);
  const std::string wrlText = harness::readFile(goodWrl);
  // The good ORN file must be larger than 64 bytes so that halving it removes real mesh data
  // rather than an empty tail.
  ASSERT_GT(goodOrn.size(), 64u);
  std::string wrlBadIndex = wrlText;
  // The 11 characters "0, 2, 1, -1" are the first face in the written VRML. Changing 1 to 9 points
  // that face at a vertex the four-point tetrahedron does not have.
  wrlBadIndex.replace(wrlBadIndex.find("0, 2, 1, -1"), 11, "0, 2, 9, -1");
  // This directory has an .orn name, so the reader is asked to open a directory.
  mkdir(path("folder.orn").c_str(), 0700);

  const struct {
    const char* name;
    const char* file;
    std::string bytes; // written only when `write` is set
    bool write;
    bool vrml;
    bool errorWindow;
  } cases[] = {
      {"empty .orn", "empty.orn", "", true, false, false},
      {"text in an .orn", "text.orn", "no mesh here", true, false, false},
      {"cut .orn", "cut.orn", goodOrn.substr(0, goodOrn.size() / 2), true, false, false},
      {"directory named .orn", "folder.orn", "", false, false, false},
      {"missing .orn", "gone.orn", "", false, false, false},
      {"empty .wrl", "empty.wrl", "", true, true, true},
      {"missing .wrl", "gone.wrl", "", false, true, true},
      {"cut .wrl", "cut.wrl", wrlText.substr(0, wrlText.size() / 2), true, true, true},
      {"index out of range", "index.wrl", wrlBadIndex, true, true, true},
      {"seven coordinates", "seven.wrl",
       "#VRML V2.0 utf8\n#\nShape {\n geometry IndexedFaceSet {\n  coord Coordinate { point [\n1 2 3 4 5 6 7]\n", true,
       true, false},
  };

  // These are the model objects themselves, not copies, so a refused load must leave each pointer
  // unchanged.
  std::vector<const SurfaceModel*> before;
  for (const auto& m : ui->view->models) before.push_back(m.get());
  const int indices[3] = {ui->view->sectionIndex[0], ui->view->sectionIndex[1], ui->view->sectionIndex[2]};
  const size_t voxels = ui->view->sectionData.size();
  const int loadFlags = ui->menuItem(kMenuLoadTeachingModel)->flags;
  const int removeAllFlags = ui->menuItem(kMenuRemoveAll)->flags;
  // The lambda walks every shown top-level window and keeps those labelled "Error!".
  auto errorWindows = [] {
    std::vector<Fl_Window*> shown;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
      if (w->label() && std::strcmp(w->label(), "Error!") == 0) shown.push_back(w);
    return shown;
  };
  const std::vector<Fl_Window*> windowsBefore = errorWindows(); // left up by earlier tests

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = path(c.file);
    if (c.write) harness::writeFile(file, c.bytes);
    ConsoleCapture console;
    // Every case must still have asked for the file, whether or not the load then succeeds.
    EXPECT_GE(answering(file, [&] {
                if (c.vrml) ui->openVrmlFile();
                else ui->openOrnFile();
              }),
              1);
    EXPECT_FALSE(console.text().empty()) << "a refusal is reported on the console";

    ASSERT_EQ(modelCount(), 12);
    // The index operator is used here because the size check above already passed.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ui->view->models[i].get(), before[i]) << i;
    EXPECT_TRUE(ui->view->volumeLoaded());
    EXPECT_EQ(ui->view->sectionData.size(), voxels);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(ui->view->sectionIndex[a], indices[a]);
    EXPECT_TRUE(ui->teachingScroll->visible());
    EXPECT_FALSE(ui->modelScroll->visible());
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(ui->menuItem(kMenuLoadTeachingModel)->flags, loadFlags);
    EXPECT_EQ(ui->menuItem(kMenuRemoveAll)->flags, removeAllFlags);
    EXPECT_TRUE(ui->view->showScaleLabel);

    // The refused model is gone; its window stays until the user's OK.
    Fl::wait(0.05);
    std::vector<Fl_Window*> shown = errorWindows();
    ASSERT_EQ(shown.size(), windowsBefore.size() + (c.errorWindow ? 1 : 0));
    for (Fl_Window* w : shown) {
      if (std::find(windowsBefore.begin(), windowsBefore.end(), w) != windowsBefore.end()) continue;
      // Child 1 of each new error window is treated as its OK button. Pressing it and waiting
      // closes that window, so the next case starts from the earlier count.
      static_cast<Fl_Group*>(w)->child(1)->do_callback(); // its OK
      Fl::wait(0.05);
    }
    EXPECT_EQ(errorWindows().size(), windowsBefore.size());
  }

  // With nothing loaded, a refused file shows no empty model panel either.
  ui->removeAll();
  // The empty.orn file written by the first case is reused here.
  answering(path("empty.orn"), [&] { ui->openOrnFile(); });
  EXPECT_FALSE(ui->modelScroll->visible());
  EXPECT_FALSE(ui->teachingScroll->visible());
  EXPECT_FALSE(ui->menuItem(kMenuRemoveAll)->visible());
}

TEST_F(ModelCommandsTest, HideAllAndMiddleEarOnTheTeachingPanel) {
  LOAD_TEACHING_SET();
  // Both planes are set in advance so the test can show that hideAll clears only the X plane on
  // the teaching panel.
  ui->xPlaneButton->value(1);
  ui->yPlaneButton->value(1);
  ui->hideAll();
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(model(i).isShown());
  for (Fl_Check_Button* show : ui->teachingShow) EXPECT_EQ(show->value(), 0);
  EXPECT_EQ(ui->xPlaneButton->value(), 0);
  EXPECT_EQ(ui->yPlaneButton->value(), 1) << "Y and Z planes keep their state";
  ui->yPlaneButton->value(0);

  ui->showAll();
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(model(i).isShown());
  for (Fl_Check_Button* show : ui->teachingShow) EXPECT_EQ(show->value(), 1);

  ui->middleEarButton->value(0);
  ui->middleEarButton->do_callback();
  // Model index 9 is vein.orn in the load table, and its teaching control is number 10.
  EXPECT_FALSE(model(9).isShown()) << "the Inferior Cochlear Vein";
  EXPECT_EQ(teachingControl(ui->teachingShow, 10)->value(), 0);
  for (int i = 0; i < 12; ++i)
    if (i != 9) {
      EXPECT_TRUE(model(i).isShown());
    }

  // Not while the teaching panel is hidden.
  ui->teachingScroll->hide();
  ui->middleEarButton->value(1);
  ui->middleEarButton->do_callback();
  EXPECT_FALSE(model(9).isShown());
}

TEST_F(ModelCommandsTest, SavedTeachingSetDoesNotLoadAsANetwork) {
  LOAD_TEACHING_SET();
  std::string net = path("teaching.net");
  answering(net, [&] { ui->saveNetwork(); });
  std::string text = harness::readFile(net);
  std::vector<std::string> lines;
  // Lines are split on '\n', and any text after the last newline is dropped. Twelve models give 24
  // lines: a path and an opacity for each.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 24u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(endsWith(lines[2 * i], ".orn")) << lines[2 * i];
    // The opacities follow the load table: entries 2 and 3 are saved as 0.7, entry 11 as 0.5, and
    // all others as 1.
    EXPECT_EQ(lines[2 * i + 1], i == 2 || i == 3 ? "0.7" : i == 11 ? "0.5" : "1");
  }

  ConsoleCapture console;
  answering(net, [&] { ui->loadNetwork(); });
  // The saved paths name .orn files, so loading them as a network is refused with this message.
  // The model list is emptied and the model panel is left up.
  EXPECT_NE(console.text().find("Wrong file format! (#VRML V2.0 utf8)"), std::string::npos) << console.text();
  EXPECT_EQ(modelCount(), 0);
  EXPECT_FALSE(ui->teachingScroll->visible());
  EXPECT_TRUE(ui->modelScroll->visible());
  EXPECT_FALSE(ui->menuItem(kMenuLoadSections)->active());
}

} // namespace
