#pragma once
// The application object: every window and widget (layout layer), the scene,
// the shared file dialog and the state of the model panel.
#include "SurfaceViewerLayout.h"

#include <memory>
#include <string>

class SurfaceView;
class ErrorPopup;
struct LoadFault;
class Fl_Input;
class Fl_File_Chooser;
class Fl_Help_Dialog;
class Fl_Widget;

// Tops of the next model row and of its Show, Transparency and Remove widgets.
struct RowPlacement {
  int rowTop = 45;
  int showTop = 65;
  int sliderTop = 65;
  int removeTop = 65;
};

class SurfaceViewerUI : public SurfaceViewerLayout {
public:
  // Builds everything hidden and wires every callback (app/SurfaceViewerUI.cpp).
  SurfaceViewerUI();
  ~SurfaceViewerUI() override;

  float panX = 0;
  float panY = 0;
  SurfaceView* view = nullptr;            // owned
  // The section loads' "Error!" window: their messages accumulate in it.
  std::unique_ptr<ErrorPopup> errorPopup;
  std::string teachingModelDirectory;     // empty until the first teaching load
  Fl_Input* fileFilter = nullptr;         // owned; never shown
  Fl_File_Chooser* fileChooser = nullptr; // owned; shared by every file command
  Fl_Scroll* modelScroll = nullptr;
  Fl_Pack* modelPack = nullptr;
  Fl_Help_Dialog* helpDialog = nullptr;   // owned
  RowPlacement rowPlacement;
  Fl_File_Chooser* directoryChooser = nullptr; // owned; made when the teaching model is missing

  // Shared file dialog (app/ApplicationCommands.cpp): shows the chooser under the
  // filter in `fileFilter`, waits, and returns the path or null.
  const char* chooseFile();

  // Shows what a refused surface load left for the error window, in a
  // window of the surface's own (app/ApplicationCommands.cpp).
  static void postSurfaceFault(const LoadFault& fault);

  // View (app/commands/ViewControls.cpp).
  void resetView();
  void redrawScene();

  // Model list and panels (app/commands/ModelPanel.cpp).
  void addControlRow(float opacity);
  // Takes every row out of the model panel (deleted once back in the event
  // loop, so safe from a row's own callback) and restarts row placement.
  void deleteModelRows();
  void showAll();
  void hideAll();
  void removeAll();

  // Teaching set, single files, network files (app/commands/TeachingSet.cpp, app/commands/NetworkFiles.cpp).
  void loadTeachingModel();
  void openVrmlFile();
  void openOrnFile();
  void saveNetwork();
  void loadNetwork();

  // Sections (app/commands/SectionCommands.cpp).
  void loadSections();
  void updateSectionTextures();
  void loadRawImageData();

  // Line set (app/commands/LineSetCommands.cpp).
  void loadLineSet();
  void removeLineSet();
  void toggleLineSet(Fl_Widget* button);
};

// The one application object; the GLUT callbacks reach the scene through it.
extern SurfaceViewerUI* theUI;
