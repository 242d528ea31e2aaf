/*
 * Builds the viewer's whole widget tree once and owns the resulting windows. The static menu array
 * lines up entry for entry with MenuIndex, submenu terminators included, and the menu bar draws
 * from that same array, so commands reach an entry's flags or callback by index. build() makes
 * seven top-level windows in a fixed order and gives each the layout object as user data, which is
 * how commands find the layout from any widget's window. The teaching panel is generated from a
 * twelve-row table, filling teachingShow and teachingTransparency in panel order.
 */
#include "SurfaceViewerLayout.h"

#include "ApplicationCommands.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Value_Slider.H>

#include <initializer_list>

// Menu titles are bold, entries plain; all 14 points, black.
#define VIEWER_MENU_TITLE(text, flags)                                                                       \
  { text, 0, 0, 0, flags, FL_NORMAL_LABEL, 1, 14, FL_BLACK }
#define VIEWER_MENU_ITEM(text, flags)                                                                        \
  { text, 0, 0, 0, flags, FL_NORMAL_LABEL, 0, 14, FL_BLACK }
// Two all-zero items in a row close nested submenus: after Color Chooser, one ends Change
// Background Color (kMenuBackgroundEnd) and the next ends Edit (kMenuEditEnd); the final one ends
// the bar.
#define VIEWER_MENU_END                                                                                      \
  { 0, 0, 0, 0, 0, 0, 0, 0, 0 }

// The layout of this array must follow MenuIndex entry for entry, submenu
// terminators included; callbacks are stored by the application constructor.
Fl_Menu_Item SurfaceViewerLayout::menuItems[kMenuItemCount] = {
    VIEWER_MENU_TITLE("File", FL_SUBMENU),
    VIEWER_MENU_ITEM("Load Durur Ozuved Model", 0),
    VIEWER_MENU_ITEM("Load Sections", FL_MENU_INACTIVE | FL_MENU_INVISIBLE),
    VIEWER_MENU_ITEM("Open a single .wrl file", 0),
    VIEWER_MENU_ITEM("Load .orn file", 0),
    VIEWER_MENU_ITEM("Load Network", FL_MENU_INVISIBLE),
    VIEWER_MENU_ITEM("Save Network", FL_MENU_INVISIBLE),
    VIEWER_MENU_ITEM("Load Raw Image Data", FL_MENU_INVISIBLE),
    VIEWER_MENU_ITEM("Load Line Set", FL_MENU_INVISIBLE),
    VIEWER_MENU_ITEM("Quit", 0),
    VIEWER_MENU_END,
    VIEWER_MENU_TITLE("Edit", FL_SUBMENU),
    VIEWER_MENU_ITEM("Reset", 0),
    VIEWER_MENU_ITEM("Remove All", FL_MENU_INVISIBLE),
    VIEWER_MENU_ITEM("Show All", 0),
    VIEWER_MENU_ITEM("Hide All", 0),
    VIEWER_MENU_ITEM("Change Background Color", FL_SUBMENU),
    VIEWER_MENU_ITEM("Black", 0),
    VIEWER_MENU_ITEM("Gradual Blue", 0),
    VIEWER_MENU_ITEM("Light Blue", FL_MENU_INVISIBLE),
    VIEWER_MENU_ITEM("Color Chooser", 0),
    VIEWER_MENU_END,
    VIEWER_MENU_END,
    VIEWER_MENU_TITLE("Help", FL_SUBMENU),
    VIEWER_MENU_ITEM("About 3D Surface Viewer", 0),
    VIEWER_MENU_ITEM("Users Guide", 0),
    VIEWER_MENU_END,
    VIEWER_MENU_END,
};

#undef VIEWER_MENU_TITLE
#undef VIEWER_MENU_ITEM
#undef VIEWER_MENU_END

namespace {

// The items of the "Data Type" choice; the toolkit keeps a pointer to them.
Fl_Menu_Item dataTypeItems[] = {
    {"Byte", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, FL_BLACK},
    {"RGB", 0, 0, 0, FL_MENU_VALUE, FL_NORMAL_LABEL, 0, 14, FL_BLACK},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// A teaching row's corners in Main Controls coordinates: the row group, its Show button and its
// Transparency slider. Rows sit 50 pixels apart, e.g. Scala Tympani's group at y 163 and Scala
// Vestibuli's at 213, with the button and slider 20 below the group's top at x offsets 35 and 125.
struct TeachingRow {
  const char *label;
  int groupX, groupY;
  int showX, showY;
  int sliderX, sliderY;
  const char *number; // the model's number, kept as both tooltips
};

// Panel order; the model numbers are the order of the files in the teaching
// set, which is not the panel order. Basilar Membrane sits one pixel left.
const TeachingRow kTeachingRowTable[kTeachingRows] = {
    {"Scala Tympani", 30, 163, 65, 183, 155, 183, "3"},
    {"Scala Vestibuli", 30, 213, 65, 233, 155, 233, "4"},
    {"Scala Media", 30, 263, 65, 283, 155, 283, "1"},
    {"Basilar Membrane", 29, 313, 64, 333, 154, 333, "2"},
    {"Durur Ozuved Membrane", 30, 363, 65, 383, 155, 383, "5"},
    {"Cochlear Aqueduct", 30, 413, 65, 433, 155, 433, "6"},
    {"Primary Osseous Spiral Lamina", 30, 463, 65, 483, 155, 483, "7"},
    {"Secondary Osseous Spiral Lamina", 30, 513, 65, 533, 155, 533, "8"},
    {"Spiral Ligament", 30, 563, 65, 583, 155, 583, "9"},
    {"Inferior Cochlear Vein", 30, 613, 65, 633, 155, 633, "10"},
    {"Venous System", 30, 663, 65, 683, 155, 683, "11"},
    {"Bone", 30, 713, 65, 733, 155, 733, "12"},
};

// A 15-by-15 check button with a bold 11-point label on its left; the three plane rows differ only
// in place and label.
Fl_Check_Button *makePlaneButton(int x, int y, const char *label) {
  auto *b = new Fl_Check_Button(x, y, 15, 15, label);
  b->down_box(FL_DOWN_BOX);
  b->labelfont(1);
  b->labelsize(11);
  b->align(Fl_Align(FL_ALIGN_LEFT));
  return b;
}

// A counter over 1 to 59 in whole steps, starting at 29. Only the x row passes a label ("Section
// #", 12 points, above); the y and z rows pass none, so their size and alignment show nothing.
Fl_Counter *makeSectionCounter(int x, int y, const char *label, int labelSize, Fl_Align align) {
  auto *c = new Fl_Counter(x, y, 75, 15, label);
  c->type(FL_SIMPLE_COUNTER);
  c->box(FL_PLASTIC_DOWN_BOX);
  c->labelfont(1);
  c->labelsize(labelSize);
  c->minimum(1);
  c->maximum(59);
  c->step(1);
  c->value(29);
  c->align(align);
  return c;
}

// A horizontal slider with exactly three stops, -1, 0 and 1, starting at 0; only the x row's
// slider carries the "Clipping" title above it.
Fl_Value_Slider *makeClipSlider(int x, int y, const char *label) {
  auto *s = new Fl_Value_Slider(x, y, 85, 15, label);
  s->type(FL_HOR_SLIDER);
  s->box(FL_PLASTIC_THIN_DOWN_BOX);
  s->labelfont(1);
  s->labelsize(12);
  s->minimum(-1);
  s->maximum(1);
  s->step(1);
  s->value(0);
  s->align(Fl_Align(FL_ALIGN_TOP));
  return s;
}

// A numeric field with its label above-left and a starting value, e.g. 768 for X Dimension or
// 0.0508 for X Spacing.
Fl_Value_Input *makeRawValueInput(int x, int y, int w, int h, const char *label, double value) {
  auto *in = new Fl_Value_Input(x, y, w, h, label);
  in->value(value);
  in->align(Fl_Align(FL_ALIGN_TOP_LEFT));
  return in;
}

} // namespace

// Deleting a window that build() never made deletes a null pointer, which does nothing, so a
// layout that was never built can still be destroyed.
SurfaceViewerLayout::~SurfaceViewerLayout() {
  // Every window the builder made is top-level and owns its widgets; the
  // view window also owns the GL window that start-up put into it.
  for (Fl_Double_Window *window : {mainControls, aboutWindow, sectionControlWindow, rawDataInfoWindow, viewWindow,
                                   lineSetWindow, loadingWindow})
    delete window;
}

void SurfaceViewerLayout::build() {
  // Every window is top-level, whatever the caller had open.
  Fl_Group::current(nullptr);

  // --- Main Controls -------------------------------------------------------
  mainControls = new Fl_Double_Window(302, 688, "Main Controls");
  mainControls->box(FL_PLASTIC_THIN_UP_BOX);
  // layoutOf in the application commands casts a window's user data back to SurfaceViewerLayout,
  // so each window built here must carry this.
  mainControls->user_data(this);
  {
    menuBar = new Fl_Menu_Bar(0, 0, 319, 25);
    menuBar->box(FL_PLASTIC_UP_BOX);
    menuBar->menu(menuItems); // shared, not copied: the array's flags are the live ones

    // Starts hidden and is the window's resizable widget, so stretching Main Controls grows the
    // scroll area while the menu bar keeps its height.
    teachingScroll = new Fl_Scroll(5, 30, 290, 650);
    teachingScroll->box(FL_PLASTIC_THIN_UP_BOX);
    teachingScroll->color(17);
    teachingScroll->hide();
    {
      // Vertical packs stack their visible children top to bottom and reposition them when drawn,
      // so the y coordinates given to the children below are only starting values.
      teachingPack = new Fl_Pack(10, 33, 280, 1919);
      {
        // A 2-pixel empty group that the pack places first, leaving a thin gap above Sections.
        topSpacer = new Fl_Group(15, 33, 255, 2);
        topSpacer->end();

        sectionsPack = new Fl_Pack(15, 48, 275, 95);
        {
          sectionsGroup = new Fl_Group(20, 48, 270, 95, "Sections");
          sectionsGroup->labelfont(1);
          sectionsGroup->labelsize(12);
          sectionsGroup->align(Fl_Align(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
          {
            // Three rows at y 73, 94 and 114 for x, y and z: plane button at x 65 with its label
            // to its left, clip slider spanning x 95 to 180, section counter spanning 195 to 270,
            // all inside the group's 20-to-290 width.
            xPlaneButton = makePlaneButton(65, 73, "X Plane");
            xSectionCounter = makeSectionCounter(195, 73, "Section #", 12, Fl_Align(FL_ALIGN_TOP));
            yPlaneButton = makePlaneButton(65, 94, "Y Plane");
            ySectionCounter = makeSectionCounter(195, 94, nullptr, 11, Fl_Align(FL_ALIGN_TOP));
            zPlaneButton = makePlaneButton(65, 114, "Z Plane");
            zSectionCounter = makeSectionCounter(195, 114, nullptr, 11, Fl_Align(FL_ALIGN_LEFT));
            zSectionCounter->when(FL_WHEN_RELEASE); // row 3 follows the mouse release only
            xClipSlider = makeClipSlider(95, 73, "Clipping");
            yClipSlider = makeClipSlider(95, 94, nullptr);
            zClipSlider = makeClipSlider(95, 114, nullptr);
          }
          sectionsGroup->end();
        }
        sectionsPack->end();

        // An empty 15-pixel group that the outer pack stacks between the Sections block and the
        // models block.
        Fl_Group *spacer = new Fl_Group(10, 341, 265, 15);
        spacer->end();

        modelsPack = new Fl_Pack(10, 63, 265, 709);
        {
          // Starts checked but hidden; a pack skips hidden children, so it takes no room above the
          // rows.
          middleEarButton = new Fl_Check_Button(20, 136, 15, 15, "MIDDLE EAR");
          middleEarButton->down_box(FL_DOWN_BOX);
          middleEarButton->value(1);
          middleEarButton->labelfont(1);
          middleEarButton->hide();

          // Holds the twelve rows: the last, Bone, starts at y 713 and with its 45 pixels ends at
          // 758, inside this group's 153-to-767 span.
          Fl_Group *rows = new Fl_Group(20, 153, 245, 614);
          rows->box(FL_PLASTIC_THIN_DOWN_BOX);
          rows->color(175);
          // Row i of the table becomes entry i of teachingShow and teachingTransparency, so both
          // arrays run in panel order, not model-number order; the model number travels only as
          // tooltip text.
          for (int i = 0; i < kTeachingRows; ++i) {
            const TeachingRow &r = kTeachingRowTable[i];
            Fl_Group *row = new Fl_Group(r.groupX, r.groupY, 225, 45, r.label);
            row->box(FL_PLASTIC_THIN_UP_BOX);
            row->color(135);
            row->labelfont(1);
            row->labelsize(11);
            row->align(Fl_Align(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE));

            Fl_Check_Button *show = new Fl_Check_Button(r.showX, r.showY, 15, 15, "Show");
            show->down_box(FL_DOWN_BOX);
            show->value(1);
            show->labelfont(1);
            show->labelsize(10);
            show->align(Fl_Align(FL_ALIGN_LEFT));
            // tooltip() keeps the pointer, not a copy; the table's strings are literals that live
            // as long as the program.
            show->tooltip(r.number);
            teachingShow[i] = show;

            // Transparency runs from 0 to 1 in hundredths and starts at 1, with every Show box
            // starting checked.
            Fl_Value_Slider *slider = new Fl_Value_Slider(r.sliderX, r.sliderY, 95, 15, "Transparency");
            slider->type(FL_HOR_SLIDER);
            slider->box(FL_PLASTIC_THIN_DOWN_BOX);
            slider->labelfont(1);
            slider->labelsize(10);
            slider->minimum(0);
            slider->maximum(1);
            slider->step(0.01);
            slider->value(1);
            slider->align(Fl_Align(FL_ALIGN_LEFT));
            slider->tooltip(r.number);
            teachingTransparency[i] = slider;

            row->end();
          }
          rows->end();
        }
        modelsPack->end();
      }
      teachingPack->end();
    }
    teachingScroll->end();
  }
  mainControls->resizable(teachingScroll);
  mainControls->end();

  // --- About -----------------------------------------------------------------
  aboutWindow = new Fl_Double_Window(343, 364, "About");
  aboutWindow->user_data(this);
  {
    aboutView = new Fl_Help_View(15, 15, 315, 305);
    // A missing page is not an error: the view shows its own error page.
    aboutView->load("./about.html");
    Fl_Button *ok = new Fl_Button(130, 330, 85, 20, "OK");
    ok->labelfont(1);
    // onAboutOk reaches aboutWindow through this button's window, whose user data was set to the
    // layout just above.
    ok->callback(onAboutOk);
  }
  aboutWindow->resizable(aboutWindow);
  aboutWindow->end();
  // Set on the shared array with the layout as data; the application constructor wires the other
  // entries with itself as data.
  menuItems[kMenuAbout].callback(onAbout, this);

  // --- Section Control -------------------------------------------------------
  sectionControlWindow = new Fl_Double_Window(266, 64, "Section Control");
  sectionControlWindow->user_data(this);
  {
    sectionShowButton = new Fl_Check_Button(45, 25, 15, 20, " Show");
    sectionShowButton->down_box(FL_DOWN_BOX);
    sectionShowButton->labelfont(1);
    sectionShowButton->labelsize(12);
    sectionShowButton->align(Fl_Align(FL_ALIGN_LEFT));

    // Sections 1 to 36 in whole steps, starting at 18; these bounds are separate from the 1-to-59
    // counters in Main Controls.
    sectionNumberCounter = new Fl_Counter(165, 25, 85, 20, "Section Number");
    sectionNumberCounter->type(FL_SIMPLE_COUNTER);
    sectionNumberCounter->box(FL_PLASTIC_DOWN_BOX);
    sectionNumberCounter->labelfont(1);
    sectionNumberCounter->labelsize(12);
    sectionNumberCounter->minimum(1);
    sectionNumberCounter->maximum(36);
    sectionNumberCounter->step(1);
    sectionNumberCounter->value(18);
    sectionNumberCounter->align(Fl_Align(FL_ALIGN_LEFT));
  }
  sectionControlWindow->end();

  // --- Raw Data Info ---------------------------------------------------------
  rawDataInfoWindow = new Fl_Double_Window(342, 227, "Raw Data Info");
  rawDataInfoWindow->box(FL_UP_BOX);
  rawDataInfoWindow->user_data(this);
  {
    xDimensionInput = makeRawValueInput(29, 33, 81, 25, "X Dimension", 768);
    yDimensionInput = makeRawValueInput(132, 32, 82, 25, "Y Dimension", 521);
    zDimensionInput = makeRawValueInput(237, 32, 81, 25, "Z Dimension", 36);
    dataTypeChoice = new Fl_Choice(99, 141, 110, 25, "Data Type");
    dataTypeChoice->down_box(FL_BORDER_BOX);
    dataTypeChoice->menu(dataTypeItems);
    xSpacingInput = makeRawValueInput(30, 90, 80, 25, "X Spacing", 0.0508);
    ySpacingInput = makeRawValueInput(135, 88, 80, 25, "Y Spacing", 0.0508);
    zSpacingInput = makeRawValueInput(238, 87, 80, 25, "Z Spacing", 0.4);
    // Made before Z Offset although it sits below it, so it comes earlier in the window's child
    // order, which Tab focus follows.
    rawDataOkButton = new Fl_Button(142, 183, 65, 25, "OK");
    rawDataOkButton->labelfont(1);
    zOffsetInput = makeRawValueInput(238, 141, 80, 25, "Z Offset", 0);
  }
  rawDataInfoWindow->end();

  // --- ORN Surface Viewer ----------------------------------------------------
  // The controls get their final places and sizes from the application
  // constructor, once the screen size is known.
  viewWindow = new Fl_Double_Window(714, 687, "ORN Surface Viewer");
  viewWindow->user_data(this);
  {
    zoomRoller = new Fl_Roller(10, 10, 25, 25, "Zoom");
    zoomRoller->labelfont(1);
    rotXRoller = new Fl_Roller(10, 10, 25, 25, "RotX");
    rotXRoller->labelfont(1);
    rotYRoller = new Fl_Roller(10, 10, 25, 25, "RotY");
    rotYRoller->type(FL_HORIZONTAL);
    rotYRoller->labelfont(1);
    resetButton = new Fl_Button(10, 10, 25, 25, "RESET");
    resetButton->labelfont(1);
    resetButton->labelcolor(99);
    // The constructor later re-sets both sliders' type and box, making TransY an explicit vertical
    // slider and TransX horizontal, and gives these labels size 11.
    transXSlider = new Fl_Slider(10, 10, 25, 25, "TransX");
    transXSlider->type(FL_HOR_SLIDER);
    transXSlider->labelfont(1);
    transYSlider = new Fl_Slider(10, 10, 25, 25, "TransY");
    transYSlider->labelfont(1);
    // Both motion buttons start hidden; the constructor still sizes them and gives them callbacks.
    motionXButton = new Fl_Round_Button(10, 10, 25, 25, "MotionX");
    motionXButton->down_box(FL_ROUND_DOWN_BOX);
    motionXButton->labelfont(1);
    motionXButton->hide();
    motionYButton = new Fl_Round_Button(10, 10, 25, 25, "MotionY");
    motionYButton->down_box(FL_ROUND_DOWN_BOX);
    motionYButton->labelfont(1);
    motionYButton->hide();
  }
  viewWindow->resizable(viewWindow);
  viewWindow->end();

  // --- Line Set ----------------------------------------------------------------
  lineSetWindow = new Fl_Double_Window(166, 67, "Line Set");
  lineSetWindow->user_data(this);
  {
    lineSetShowButton = new Fl_Check_Button(15, 20, 60, 25, "Show");
    lineSetShowButton->down_box(FL_DOWN_BOX);
    lineSetShowButton->value(1);
    // Its callback and the Show button's are wired by the application constructor with the
    // application object as data.
    lineSetRemoveButton = new Fl_Button(85, 20, 60, 25, "Remove");
  }
  lineSetWindow->end();

  // --- Loading ---------------------------------------------------------------
  loadingWindow = new Fl_Double_Window(115, 100, "Loading Durur Ozuved Model...");
  loadingWindow->user_data(this);
  // Ended with no widgets: its title is the whole message, which startViewer shows around the
  // first model load.
  loadingWindow->end();

  // Left with no current group, so widgets the caller makes next, such as the constructor's file
  // chooser, start without a parent.
  Fl_Group::current(nullptr);
}
