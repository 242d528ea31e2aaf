#pragma once
// The generated layout layer of the application object: a pointer to every
// window and widget, and the one builder that makes the whole widget tree.
// It owns the windows it built: its destructor deletes them.
#include <FL/Fl_Menu_Item.H>

class Fl_Double_Window;
class Fl_Menu_Bar;
class Fl_Scroll;
class Fl_Pack;
class Fl_Group;
class Fl_Check_Button;
class Fl_Counter;
class Fl_Value_Slider;
class Fl_Help_View;
class Fl_Value_Input;
class Fl_Choice;
class Fl_Button;
class Fl_Roller;
class Fl_Slider;
class Fl_Round_Button;

constexpr int kTeachingRows = 12;

// Indexes into the one static menu array (`menuItems`), so that commands can
// flip the flags of single entries.
enum MenuIndex {
  kMenuFile = 0,
  kMenuLoadTeachingModel,
  kMenuLoadSections,
  kMenuOpenWrl,
  kMenuLoadOrn,
  kMenuLoadNetwork,
  kMenuSaveNetwork,
  kMenuLoadRawImageData,
  kMenuLoadLineSet,
  kMenuQuit,
  kMenuFileEnd,
  kMenuEdit,
  kMenuReset,
  kMenuRemoveAll,
  kMenuShowAll,
  kMenuHideAll,
  kMenuBackground,
  kMenuBlack,
  kMenuGradualBlue,
  kMenuLightBlue,
  kMenuColorChooser,
  kMenuBackgroundEnd,
  kMenuEditEnd,
  kMenuHelp,
  kMenuAbout,
  kMenuUsersGuide,
  kMenuHelpEnd,
  kMenuEnd,
  kMenuItemCount
};

class SurfaceViewerLayout {
public:
  SurfaceViewerLayout() = default;
  virtual ~SurfaceViewerLayout();
  SurfaceViewerLayout(const SurfaceViewerLayout&) = delete;
  SurfaceViewerLayout& operator=(const SurfaceViewerLayout&) = delete;

  // Makes every window and widget in the fixed order; no group is current
  // when it returns. Every window's user data is `this`.
  void build();

  // The one static menu array shared by `menuBar`; its flags are the live ones.
  static Fl_Menu_Item menuItems[kMenuItemCount];
  static Fl_Menu_Item* menuItem(MenuIndex i) { return &menuItems[i]; }

  Fl_Double_Window* mainControls = nullptr;
  Fl_Menu_Bar* menuBar = nullptr;
  Fl_Scroll* teachingScroll = nullptr;
  Fl_Pack* teachingPack = nullptr;
  Fl_Group* topSpacer = nullptr;
  Fl_Pack* sectionsPack = nullptr;
  Fl_Group* sectionsGroup = nullptr;
  Fl_Check_Button* xPlaneButton = nullptr;
  Fl_Counter* xSectionCounter = nullptr;
  Fl_Check_Button* yPlaneButton = nullptr;
  Fl_Counter* ySectionCounter = nullptr;
  Fl_Check_Button* zPlaneButton = nullptr;
  Fl_Counter* zSectionCounter = nullptr;
  Fl_Value_Slider* xClipSlider = nullptr;
  Fl_Value_Slider* yClipSlider = nullptr;
  Fl_Value_Slider* zClipSlider = nullptr;
  Fl_Pack* modelsPack = nullptr;
  Fl_Check_Button* middleEarButton = nullptr;
  Fl_Check_Button* teachingShow[kTeachingRows] = {};
  Fl_Value_Slider* teachingTransparency[kTeachingRows] = {};
  Fl_Double_Window* aboutWindow = nullptr;
  Fl_Help_View* aboutView = nullptr;
  Fl_Double_Window* sectionControlWindow = nullptr;
  Fl_Check_Button* sectionShowButton = nullptr;
  Fl_Counter* sectionNumberCounter = nullptr;
  Fl_Double_Window* rawDataInfoWindow = nullptr;
  Fl_Value_Input* xDimensionInput = nullptr;
  Fl_Value_Input* yDimensionInput = nullptr;
  Fl_Value_Input* zDimensionInput = nullptr;
  Fl_Choice* dataTypeChoice = nullptr;
  Fl_Value_Input* xSpacingInput = nullptr;
  Fl_Value_Input* ySpacingInput = nullptr;
  Fl_Value_Input* zSpacingInput = nullptr;
  Fl_Button* rawDataOkButton = nullptr;
  Fl_Value_Input* zOffsetInput = nullptr;
  Fl_Double_Window* viewWindow = nullptr;
  Fl_Roller* zoomRoller = nullptr;
  Fl_Roller* rotXRoller = nullptr;
  Fl_Roller* rotYRoller = nullptr;
  Fl_Button* resetButton = nullptr;
  Fl_Slider* transXSlider = nullptr;
  Fl_Slider* transYSlider = nullptr;
  Fl_Round_Button* motionXButton = nullptr;
  Fl_Round_Button* motionYButton = nullptr;
  Fl_Double_Window* lineSetWindow = nullptr;
  Fl_Check_Button* lineSetShowButton = nullptr;
  Fl_Button* lineSetRemoveButton = nullptr;
  Fl_Double_Window* loadingWindow = nullptr;
};
