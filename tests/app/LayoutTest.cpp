// The widget tree and the menu as the constructor leaves them.
#include "AppTestSupport.h"

#include "ErrorPopup.h"
#include "LineSetCommands.h"
#include "ModelCommands.h"
#include "SectionCommands.h"
#include "ApplicationCommands.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "ViewControls.h"
#include "ViewWindowSize.h"

#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Value_Slider.H>

#include <string>
#include <vector>

namespace {

// The visible entries of the submenu whose title is at `title`.
std::vector<std::string> visibleEntries(const Fl_Menu_Item *title) {
  std::vector<std::string> texts;
  // next(1) steps over a nested submenu as a whole, so only its title is listed and not its
  // entries; the walk ends at the terminator, whose label is null.
  for (const Fl_Menu_Item *item = title + 1; item->label(); item = item->next(1)) {
    if (item->visible())
      texts.push_back(item->label());
  }
  return texts;
}

class AppLayoutTest : public ::testing::Test {
protected:
  TempWorkDir dir;
  SurfaceViewerUI *ui = new SurfaceViewerUI; // never deleted, like the program's
};

TEST_F(AppLayoutTest, MenuArrayFollowsTheIndexesWithTitleFontsAndTerminators) {
  struct Entry {
    MenuIndex index;
    const char *text; // null for a terminator
    int flags;
  };
  const Entry table[] = {
      {kMenuFile, "File", FL_SUBMENU},
      {kMenuLoadTeachingModel, "Load Durur Ozuved Model", 0},
      {kMenuLoadSections, "Load Sections", FL_MENU_INACTIVE | FL_MENU_INVISIBLE},
      {kMenuOpenWrl, "Open a single .wrl file", 0},
      {kMenuLoadOrn, "Load .orn file", 0},
      {kMenuLoadNetwork, "Load Network", FL_MENU_INVISIBLE},
      {kMenuSaveNetwork, "Save Network", FL_MENU_INVISIBLE},
      {kMenuLoadRawImageData, "Load Raw Image Data", FL_MENU_INVISIBLE},
      {kMenuLoadLineSet, "Load Line Set", FL_MENU_INVISIBLE},
      {kMenuQuit, "Quit", 0},
      {kMenuFileEnd, nullptr, 0},
      {kMenuEdit, "Edit", FL_SUBMENU},
      {kMenuReset, "Reset", 0},
      {kMenuRemoveAll, "Remove All", FL_MENU_INVISIBLE},
      {kMenuShowAll, "Show All", 0},
      {kMenuHideAll, "Hide All", 0},
      {kMenuBackground, "Change Background Color", FL_SUBMENU},
      {kMenuBlack, "Black", 0},
      {kMenuGradualBlue, "Gradual Blue", 0},
      {kMenuLightBlue, "Light Blue", FL_MENU_INVISIBLE},
      {kMenuColorChooser, "Color Chooser", 0},
      {kMenuBackgroundEnd, nullptr, 0},
      {kMenuEditEnd, nullptr, 0},
      {kMenuHelp, "Help", FL_SUBMENU},
      {kMenuAbout, "About 3D Surface Viewer", 0},
      {kMenuUsersGuide, "Users Guide", 0},
      {kMenuHelpEnd, nullptr, 0},
      {kMenuEnd, nullptr, 0},
  };
  // The table must cover every index, terminators included, so no entry of the array goes
  // unchecked.
  ASSERT_EQ(sizeof(table) / sizeof(table[0]), size_t(kMenuItemCount));
  // Sharing the array means flags changed through SurfaceViewerLayout::menuItem reach the bar
  // directly.
  EXPECT_EQ(ui->menuBar->menu(), SurfaceViewerLayout::menuItems) << "the menu bar must share the array";
  for (const Entry &e : table) {
    SCOPED_TRACE(e.index);
    const Fl_Menu_Item *item = SurfaceViewerLayout::menuItem(e.index);
    if (!e.text) {
      EXPECT_EQ(item->label(), nullptr);
      continue;
    }
    ASSERT_NE(item->label(), nullptr);
    EXPECT_STREQ(item->label(), e.text);
    // The flags must match exactly, so an entry such as Load Sections has to be both inactive and
    // invisible.
    EXPECT_EQ(item->flags, e.flags);
    EXPECT_EQ(item->shortcut(), 0);
    const bool title = e.index == kMenuFile || e.index == kMenuEdit || e.index == kMenuHelp;
    // Only the three top-level titles use font 1; the Change Background Color submenu title keeps
    // font 0.
    EXPECT_EQ(item->labelfont(), title ? 1 : 0);
    EXPECT_EQ(item->labelsize(), 14);
    EXPECT_EQ(item->labelcolor(), FL_BLACK);
  }
}

TEST_F(AppLayoutTest, MenusAtStartOfferExactlyTheVisibleEntries) {
  using Texts = std::vector<std::string>;
  const Fl_Menu_Item *menu = ui->menuBar->menu();
  Texts titles;
  // next(1) jumps over each whole submenu, so this loop sees only the top-level titles.
  for (const Fl_Menu_Item *t = menu; t->label(); t = t->next(1))
    titles.push_back(t->label());
  EXPECT_EQ(titles, (Texts{"File", "Edit", "Help"}));

  EXPECT_EQ(visibleEntries(ui->menuItem(kMenuFile)),
            (Texts{"Load Durur Ozuved Model", "Open a single .wrl file", "Load .orn file", "Quit"}));
  EXPECT_EQ(visibleEntries(ui->menuItem(kMenuEdit)),
            (Texts{"Reset", "Show All", "Hide All", "Change Background Color"}));
  // Light Blue is in the array but invisible, so it is left out of this list.
  EXPECT_EQ(visibleEntries(ui->menuItem(kMenuBackground)), (Texts{"Black", "Gradual Blue", "Color Chooser"}));
  EXPECT_EQ(visibleEntries(ui->menuItem(kMenuHelp)), (Texts{"About 3D Surface Viewer", "Users Guide"}));
}

TEST_F(AppLayoutTest, EveryCommandIsWiredWithTheApplicationObjectHiddenOnesToo) {
  struct Wiring {
    MenuIndex index;
    Fl_Callback *callback;
  };
  const Wiring menuTable[] = {
      {kMenuLoadTeachingModel, onLoadTeachingModel},
      {kMenuLoadSections, onLoadSections},
      {kMenuOpenWrl, onOpenVrmlFile},
      {kMenuLoadOrn, onOpenOrnFile},
      {kMenuLoadNetwork, onLoadNetwork},
      {kMenuSaveNetwork, onSaveNetwork},
      {kMenuLoadRawImageData, onLoadRawImageData},
      {kMenuLoadLineSet, onLoadLineSet},
      {kMenuQuit, onQuit},
      {kMenuReset, onReset},
      {kMenuRemoveAll, onRemoveAll},
      {kMenuShowAll, onShowAll},
      {kMenuHideAll, onHideAll},
      {kMenuBlack, onBlackBackground},
      {kMenuGradualBlue, onGradualBlueBackground},
      {kMenuLightBlue, onLightBlueBackground},
      {kMenuColorChooser, onColorChooserBackground},
      {kMenuAbout, onAbout},
      {kMenuUsersGuide, onUsersGuide},
  };
  // Hidden items are checked too: making an entry visible later must not need new wiring.
  for (const Wiring &w : menuTable) {
    SCOPED_TRACE(ui->menuItem(w.index)->label());
    EXPECT_EQ(ui->menuItem(w.index)->callback(), w.callback);
    EXPECT_EQ(ui->menuItem(w.index)->user_data(), ui);
  }

  struct WidgetWiring {
    Fl_Widget *widget;
    Fl_Callback *callback;
  };
  std::vector<WidgetWiring> widgets = {
      {ui->lineSetShowButton, onLineSetShowButton},
      {ui->lineSetRemoveButton, onLineSetRemoveButton},
      {ui->middleEarButton, onMiddleEarToggled},
      {ui->xPlaneButton, onXPlaneButton},
      {ui->yPlaneButton, onYPlaneButton},
      {ui->zPlaneButton, onZPlaneButton},
      {ui->xSectionCounter, onXSectionCounter},
      {ui->ySectionCounter, onYSectionCounter},
      {ui->zSectionCounter, onZSectionCounter},
      {ui->xClipSlider, onXClipSlider},
      {ui->yClipSlider, onYClipSlider},
      {ui->zClipSlider, onZClipSlider},
      {ui->zoomRoller, onZoomRoller},
      {ui->rotXRoller, onRotXRoller},
      {ui->rotYRoller, onRotYRoller},
      {ui->resetButton, onReset},
      {ui->transXSlider, onTransXSlider},
      {ui->transYSlider, onTransYSlider},
      {ui->motionXButton, onMotionXButton},
      {ui->motionYButton, onMotionYButton},
  };
  // Each of the kTeachingRows rows adds its show button and its transparency slider, every row
  // sharing the same two callbacks.
  for (int i = 0; i < kTeachingRows; ++i) {
    widgets.push_back({ui->teachingShow[i], onTeachingShowToggled});
    widgets.push_back({ui->teachingTransparency[i], onTeachingTransparencyChanged});
  }
  for (const WidgetWiring &w : widgets) {
    // Some of these widgets have no label, and a null label cannot be passed to SCOPED_TRACE.
    SCOPED_TRACE(w.widget->label() ? w.widget->label() : "(unlabelled)");
    EXPECT_EQ(w.widget->callback(), w.callback);
    EXPECT_EQ(w.widget->user_data(), ui);
  }
}

TEST_F(AppLayoutTest, EveryWindowIsHiddenAndCarriesTheApplicationObject) {
  for (Fl_Window *w : {ui->mainControls, ui->aboutWindow, ui->sectionControlWindow, ui->rawDataInfoWindow,
                       ui->viewWindow, ui->lineSetWindow, ui->loadingWindow}) {
    SCOPED_TRACE(w->label());
    EXPECT_FALSE(w->shown());
    EXPECT_EQ(w->parent(), nullptr);
    // The cast turns ui into the address of its SurfaceViewerLayout part, which is what the
    // windows store as user data; comparing the bare derived pointer could differ if that base
    // were not at offset zero.
    EXPECT_EQ(w->user_data(), static_cast<SurfaceViewerLayout *>(ui));
  }
  EXPECT_FALSE(ui->teachingScroll->visible());
  EXPECT_FALSE(ui->modelScroll->visible());
  EXPECT_FALSE(ui->middleEarButton->visible());
  EXPECT_FALSE(ui->motionXButton->visible());
  EXPECT_FALSE(ui->motionYButton->visible());
}

TEST_F(AppLayoutTest, ModelPanelIsTheLastChildOfMainControls) {
  Fl_Group *main = ui->mainControls;
  // Exactly three children: any widget created by mistake while mainControls is the current group
  // shows up here.
  ASSERT_EQ(main->children(), 3);
  EXPECT_EQ(main->child(0), ui->menuBar);
  EXPECT_EQ(main->child(1), ui->teachingScroll);
  EXPECT_EQ(main->child(2), ui->modelScroll);
  EXPECT_EQ(ui->modelPack->parent(), ui->modelScroll);
  EXPECT_EQ(ui->modelScroll->x(), 10);
  EXPECT_EQ(ui->modelScroll->y(), 35);
  EXPECT_EQ(ui->modelScroll->w(), 290);
  EXPECT_EQ(ui->modelScroll->h(), 640);
  EXPECT_EQ(ui->modelScroll->color(), 23u);
  EXPECT_EQ(ui->rowPlacement.rowTop, 45);
  EXPECT_EQ(ui->rowPlacement.showTop, 65);
  EXPECT_EQ(ui->rowPlacement.sliderTop, 65);
  EXPECT_EQ(ui->rowPlacement.removeTop, 65);

  // The filter input belongs to no window and starts on the VRML filter.
  EXPECT_EQ(ui->fileFilter->parent(), nullptr);
  EXPECT_STREQ(ui->fileFilter->value(), "Surface Files (*.{wrl})\t");
  // A CREATE chooser accepts a name that does not exist, which is what lets chooseFile return a
  // new file's path.
  EXPECT_EQ(ui->fileChooser->type(), Fl_File_Chooser::CREATE);
  EXPECT_STREQ(ui->fileChooser->label(), "Open File");
}

TEST_F(AppLayoutTest, TeachingRowsCarryTheirModelNumbersAndPlaces) {
  struct Row {
    const char *label;
    int groupX, groupY, showX, sliderX;
    const char *number;
  };
  // The model numbers in the tooltips do not follow row order, and the Basilar Membrane row sits
  // one pixel to the left of the others.
  const Row rows[kTeachingRows] = {
      {"Scala Tympani", 30, 163, 65, 155, "3"},
      {"Scala Vestibuli", 30, 213, 65, 155, "4"},
      {"Scala Media", 30, 263, 65, 155, "1"},
      {"Basilar Membrane", 29, 313, 64, 154, "2"},
      {"Durur Ozuved Membrane", 30, 363, 65, 155, "5"},
      {"Cochlear Aqueduct", 30, 413, 65, 155, "6"},
      {"Primary Osseous Spiral Lamina", 30, 463, 65, 155, "7"},
      {"Secondary Osseous Spiral Lamina", 30, 513, 65, 155, "8"},
      {"Spiral Ligament", 30, 563, 65, 155, "9"},
      {"Inferior Cochlear Vein", 30, 613, 65, 155, "10"},
      {"Venous System", 30, 663, 65, 155, "11"},
      {"Bone", 30, 713, 65, 155, "12"},
  };
  // The rows group is two levels above the first show button: button, then its row, then the group
  // holding every row.
  Fl_Group *rowsGroup = ui->teachingShow[0]->parent()->parent();
  ASSERT_EQ(rowsGroup->children(), kTeachingRows);
  EXPECT_EQ(ui->modelsPack->child(0), ui->middleEarButton);
  EXPECT_EQ(ui->modelsPack->child(1), rowsGroup);
  for (int i = 0; i < kTeachingRows; ++i) {
    const Row &r = rows[i];
    SCOPED_TRACE(r.label);
    Fl_Group *row = rowsGroup->child(i)->as_group();
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->label(), r.label);
    EXPECT_EQ(row->x(), r.groupX);
    EXPECT_EQ(row->y(), r.groupY);
    Fl_Check_Button *show = ui->teachingShow[i];
    Fl_Value_Slider *slider = ui->teachingTransparency[i];
    ASSERT_EQ(row->children(), 2);
    EXPECT_EQ(row->child(0), show);
    EXPECT_EQ(row->child(1), slider);
    EXPECT_EQ(show->x(), r.showX);
    // Both controls of a row sit 20 pixels below the row's top.
    EXPECT_EQ(show->y(), r.groupY + 20);
    EXPECT_EQ(slider->x(), r.sliderX);
    EXPECT_EQ(slider->y(), r.groupY + 20);
    // Show button and slider in a row carry the same number as their tooltip.
    EXPECT_STREQ(show->tooltip(), r.number);
    EXPECT_STREQ(slider->tooltip(), r.number);
    EXPECT_EQ(show->value(), 1);
    EXPECT_DOUBLE_EQ(slider->minimum(), 0);
    EXPECT_DOUBLE_EQ(slider->maximum(), 1);
    EXPECT_DOUBLE_EQ(slider->step(), 0.01);
  }
  // The last widget made inside the main window is the Bone slider.
  Fl_Widget *last = ui->teachingPack;
  // Descends through the last child at each level until it reaches a widget that is not a group;
  // the assertion stops the walk on an empty group.
  while (Fl_Group *g = last->as_group()) {
    ASSERT_GT(g->children(), 0);
    last = g->child(g->children() - 1);
  }
  EXPECT_EQ(last, ui->teachingTransparency[kTeachingRows - 1]);
}

TEST_F(AppLayoutTest, SectionsGroupHoldsTheNineControlsInOrder) {
  const Fl_Widget *expected[] = {ui->xPlaneButton,    ui->xSectionCounter, ui->yPlaneButton,
                                 ui->ySectionCounter, ui->zPlaneButton,    ui->zSectionCounter,
                                 ui->xClipSlider,     ui->yClipSlider,     ui->zClipSlider};
  // The order matters as well as the count: each plane button is followed by its counter, and the
  // three clip sliders come last.
  ASSERT_EQ(ui->sectionsGroup->children(), 9);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(ui->sectionsGroup->child(i), expected[i]) << i;
  for (Fl_Counter *c : {ui->xSectionCounter, ui->ySectionCounter, ui->zSectionCounter}) {
    EXPECT_DOUBLE_EQ(c->minimum(), 1);
    EXPECT_DOUBLE_EQ(c->maximum(), 59);
    // The counters run 1 to 59 and start at 29.
    EXPECT_DOUBLE_EQ(c->value(), 29);
    EXPECT_EQ(c->type(), FL_SIMPLE_COUNTER);
  }
  for (Fl_Value_Slider *s : {ui->xClipSlider, ui->yClipSlider, ui->zClipSlider}) {
    EXPECT_DOUBLE_EQ(s->minimum(), -1);
    EXPECT_DOUBLE_EQ(s->maximum(), 1);
    EXPECT_DOUBLE_EQ(s->value(), 0);
  }
  EXPECT_STREQ(ui->xSectionCounter->label(), "Section #");
  // Only the X counter carries the "Section #" label; the Y one has none.
  EXPECT_EQ(ui->ySectionCounter->label(), nullptr);
  EXPECT_EQ(ui->zSectionCounter->align(), FL_ALIGN_LEFT);
}

TEST_F(AppLayoutTest, RawDataInfoFormStartsWithItsFixedValues) {
  Fl_Window *form = ui->rawDataInfoWindow;
  EXPECT_STREQ(form->label(), "Raw Data Info");
  EXPECT_EQ(form->w(), 342);
  EXPECT_EQ(form->h(), 227);
  EXPECT_EQ(form->box(), FL_UP_BOX);
  struct Input {
    Fl_Value_Input *input;
    const char *label;
    int x, y, w, h;
    double value;
  };
  const Input inputs[] = {
      {ui->xDimensionInput, "X Dimension", 29, 33, 81, 25, 768}, {ui->yDimensionInput, "Y Dimension", 132, 32, 82, 25, 521},
      {ui->zDimensionInput, "Z Dimension", 237, 32, 81, 25, 36},  {ui->xSpacingInput, "X Spacing", 30, 90, 80, 25, 0.0508},
      {ui->ySpacingInput, "Y Spacing", 135, 88, 80, 25, 0.0508},  {ui->zSpacingInput, "Z Spacing", 238, 87, 80, 25, 0.4},
      {ui->zOffsetInput, "Z Offset", 238, 141, 80, 25, 0},
  };
  for (const Input &in : inputs) {
    SCOPED_TRACE(in.label);
    EXPECT_EQ(in.input->parent(), form);
    EXPECT_STREQ(in.input->label(), in.label);
    EXPECT_EQ(in.input->x(), in.x);
    EXPECT_EQ(in.input->y(), in.y);
    EXPECT_EQ(in.input->w(), in.w);
    EXPECT_EQ(in.input->h(), in.h);
    EXPECT_DOUBLE_EQ(in.input->value(), in.value);
    EXPECT_EQ(in.input->align(), FL_ALIGN_TOP_LEFT);
  }
  Fl_Choice *type = ui->dataTypeChoice;
  EXPECT_STREQ(type->label(), "Data Type");
  EXPECT_EQ(type->x(), 99);
  EXPECT_EQ(type->y(), 141);
  EXPECT_EQ(type->w(), 110);
  EXPECT_EQ(type->h(), 25);
  EXPECT_EQ(type->down_box(), FL_BORDER_BOX);
  // size() counts the terminator, so two items give 3.
  ASSERT_EQ(type->size(), 3) << "two items and the terminator";
  EXPECT_STREQ(type->menu()[0].label(), "Byte");
  EXPECT_STREQ(type->menu()[1].label(), "RGB");
  EXPECT_EQ(type->menu()[0].flags & FL_MENU_VALUE, 0);
  // Only the RGB item carries FL_MENU_VALUE; Byte does not.
  EXPECT_NE(type->menu()[1].flags & FL_MENU_VALUE, 0);
  EXPECT_STREQ(ui->rawDataOkButton->label(), "OK");
  EXPECT_EQ(ui->rawDataOkButton->labelfont(), 1);
}

// Geometry and looks of the windows and groups that no other test places.
TEST_F(AppLayoutTest, RemainingWindowsAndGroupsSitWhereTheLayoutPutsThem) {
  // A local popup is built so its geometry can be checked with the UI's own windows.
  ErrorPopup popup;
  struct Placed {
    const char *name;
    Fl_Widget *widget;
    int x, y, w, h; // x and y are not checked for top-level windows (-1)
    const char *label;
  };
  const Placed placed[] = {
      {"About", ui->aboutWindow, -1, -1, 343, 364, "About"},
      {"About page", ui->aboutView, 15, 15, 315, 305, nullptr},
      {"About OK", ui->aboutWindow->child(1), 130, 330, 85, 20, "OK"},
      {"Line Set", ui->lineSetWindow, -1, -1, 166, 67, "Line Set"},
      {"Line Set Show", ui->lineSetShowButton, 15, 20, 60, 25, "Show"},
      {"Line Set Remove", ui->lineSetRemoveButton, 85, 20, 60, 25, "Remove"},
      {"Loading", ui->loadingWindow, -1, -1, 115, 100, "Loading Durur Ozuved Model..."},
      {"Error!", popup.window, -1, -1, 468, 146, "Error!"},
      {"Error! messages", popup.messages, 25, 25, 420, 70, nullptr},
      {"Error! OK", popup.okButton, 190, 110, 110, 25, "OK"},
      {"Section Control", ui->sectionControlWindow, -1, -1, 266, 64, "Section Control"},
      {"Section Control Show", ui->sectionShowButton, 45, 25, 15, 20, " Show"},
      {"Section Number", ui->sectionNumberCounter, 165, 25, 85, 20, "Section Number"},
      {"teaching scroll", ui->teachingScroll, 5, 30, 290, 650, nullptr},
      {"teaching pack", ui->teachingPack, 10, 33, 280, 1919, nullptr},
      {"Sections group", ui->sectionsGroup, 20, 48, 270, 95, "Sections"},
  };
  for (const Placed &p : placed) {
    SCOPED_TRACE(p.name);
    if (p.x >= 0) {
      EXPECT_EQ(p.widget->x(), p.x);
      EXPECT_EQ(p.widget->y(), p.y);
    }
    EXPECT_EQ(p.widget->w(), p.w);
    EXPECT_EQ(p.widget->h(), p.h);
    if (p.label) {
      EXPECT_STREQ(p.widget->label(), p.label);
    }
  }
  // The About window is its own resizable widget, so everything in it scales with it.
  EXPECT_EQ(ui->aboutWindow->resizable(), ui->aboutWindow);
  EXPECT_EQ(ui->aboutWindow->child(1)->labelfont(), 1);
  EXPECT_EQ(ui->lineSetShowButton->down_box(), FL_DOWN_BOX);
  EXPECT_EQ(ui->lineSetShowButton->value(), 1);
  // The loading window shows only its title and holds no widgets.
  EXPECT_EQ(ui->loadingWindow->children(), 0);
  EXPECT_EQ(popup.messages->color(), 23u);
  EXPECT_EQ(popup.okButton->labelfont(), 1);
  EXPECT_EQ(popup.window->user_data(), &popup);
  EXPECT_EQ(ui->teachingScroll->box(), FL_PLASTIC_THIN_UP_BOX);
  EXPECT_EQ(ui->teachingScroll->color(), 17u);
  // Resizing the main controls window stretches only the teaching scroll.
  EXPECT_EQ(ui->mainControls->resizable(), ui->teachingScroll);

  // The counters' boxes and the clipping sliders' step.
  for (Fl_Counter *c : {ui->xSectionCounter, ui->ySectionCounter, ui->zSectionCounter, ui->sectionNumberCounter}) {
    EXPECT_EQ(c->box(), FL_PLASTIC_DOWN_BOX) << c->label();
    EXPECT_EQ(c->type(), FL_SIMPLE_COUNTER);
  }
  EXPECT_DOUBLE_EQ(ui->sectionNumberCounter->minimum(), 1);
  EXPECT_DOUBLE_EQ(ui->sectionNumberCounter->maximum(), 36);
  // The section number counter runs 1 to 36 and starts at 18.
  EXPECT_DOUBLE_EQ(ui->sectionNumberCounter->value(), 18);
  for (Fl_Value_Slider *s : {ui->xClipSlider, ui->yClipSlider, ui->zClipSlider}) {
    // With step 1 over the range -1 to 1, only the values -1, 0 and 1 can be set.
    EXPECT_DOUBLE_EQ(s->step(), 1);
    EXPECT_EQ(s->type(), FL_HOR_SLIDER);
    EXPECT_EQ(s->box(), FL_PLASTIC_THIN_DOWN_BOX);
  }
}

TEST(AppViewWindowSizeTest, FollowsTheScreenSize) {
  struct Case {
    int screenW, screenH, w, h;
  };
  // The other cases follow the same reckoning, a twentieth of the width and an eighth of the
  // height: 1280 - 64 - 330 = 886 and 1000 - 125 = 875, 800 - 40 - 330 = 430 and 600 - 75 = 525;
  // heights above 1000 give 900 x 900.
  const Case cases[] = {
      {1024, 768, 643, 672},  // 1024 - 51 - 330, 768 - 96
      {1280, 1024, 900, 900}, // tall screens get a fixed square
      {1280, 1000, 886, 875}, // 1000 is not taller than 1000
      {1920, 1001, 900, 900}, {800, 600, 430, 525},
  };
  for (const Case &c : cases) {
    ViewWindowSize s = viewWindowSize(c.screenW, c.screenH);
    EXPECT_EQ(s.width, c.w) << c.screenW << "x" << c.screenH;
    EXPECT_EQ(s.height, c.h) << c.screenW << "x" << c.screenH;
  }
}

TEST_F(AppLayoutTest, ViewWindowIsSizedFromTheScreenWithControlsInTableOrder) {
  // The tests run on a 1280 x 1024 Xvfb screen.
  EXPECT_EQ(ui->view->screenWidth, Fl::w());
  EXPECT_EQ(ui->view->screenHeight, Fl::h());
  // The expected size comes from the actual screen, so the test follows whatever display it runs
  // on; on 1280 x 1024 that is 900 x 900.
  ViewWindowSize s = viewWindowSize(Fl::w(), Fl::h());
  Fl_Window *vw = ui->viewWindow;
  // The window sits 330 pixels from the left, the same 330 taken off the screen width when its
  // size is reckoned.
  EXPECT_EQ(vw->x(), 330);
  EXPECT_EQ(vw->y(), 50);
  EXPECT_EQ(vw->w(), s.width);
  EXPECT_EQ(vw->h(), s.height);
  EXPECT_FALSE(vw->fullscreen_active());
  EXPECT_EQ(vw->resizable(), vw);

  // Most controls are placed from the bottom or right edge, so their expected places are written
  // in terms of the window's own size.
  const int w = vw->w(), h = vw->h();
  struct Placed {
    Fl_Widget *widget;
    int x, y, cw, ch;
  };
  const Placed placed[] = {
      {ui->zoomRoller, w - 30, h - 120, 15, 100}, {ui->rotXRoller, 15, h - 120, 15, 100},
      {ui->rotYRoller, 55, h - 30, 100, 15},      {ui->resetButton, 460, h - 35, 80, 25},
      {ui->transYSlider, 15, h - 250, 15, 100},   {ui->transXSlider, 180, h - 30, 100, 15},
      {ui->motionXButton, 300, h - 30, 60, 20},   {ui->motionYButton, 380, h - 30, 60, 20},
  };
  // Exactly eight children, in the table's order, so nothing else lands in the view window.
  ASSERT_EQ(vw->children(), 8);
  for (int i = 0; i < 8; ++i) {
    const Placed &p = placed[i];
    SCOPED_TRACE(p.widget->label());
    EXPECT_EQ(vw->child(i), p.widget);
    EXPECT_EQ(p.widget->x(), p.x);
    EXPECT_EQ(p.widget->y(), p.y);
    EXPECT_EQ(p.widget->w(), p.cw);
    EXPECT_EQ(p.widget->h(), p.ch);
    EXPECT_EQ(p.widget->labelfont(), 1);
    // The Reset button alone keeps FL_NORMAL_SIZE; every other control uses size 11.
    EXPECT_EQ(p.widget->labelsize(), p.widget == ui->resetButton ? FL_NORMAL_SIZE : 11);
  }
  EXPECT_EQ(ui->resetButton->labelcolor(), 99u);
  EXPECT_EQ(ui->rotYRoller->type(), FL_HORIZONTAL);
  EXPECT_EQ(ui->transXSlider->type(), FL_HOR_SLIDER);

  struct Range {
    Fl_Valuator *v;
    double min, max, step;
  };
  const Range ranges[] = {
      {ui->zoomRoller, -10000, 10000, 0.5}, {ui->rotXRoller, -360, 360, 0.1},
      {ui->rotYRoller, -360, 360, 0.1},     {ui->transXSlider, -100, 100, 0.1},
      {ui->transYSlider, -100, 100, 0.1},
  };
  for (const Range &r : ranges) {
    SCOPED_TRACE(r.v->label());
    EXPECT_DOUBLE_EQ(r.v->minimum(), r.min);
    EXPECT_DOUBLE_EQ(r.v->maximum(), r.max);
    EXPECT_DOUBLE_EQ(r.v->step(), r.step);
    // All five valuators start at 0, whatever their range.
    EXPECT_DOUBLE_EQ(r.v->value(), 0);
  }
}

} // namespace
