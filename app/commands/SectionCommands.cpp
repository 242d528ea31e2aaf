// The section commands: loading the volume of the teaching model, the lazily
// built section textures and the Sections controls. The rows do not drive the
// axes their labels name: row 1 ("X Plane") drives z, row 2 x, row 3 y.
#include "SectionCommands.h"

#include "ErrorPopup.h"
#include "SceneLoading.h"
#include "SectionTextures.h"
#include "SectionVolume.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "TeachingSetLayout.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>
#include <FL/glut.H>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Paths live in 1000-character fields elsewhere: longer ones are refused.
constexpr std::size_t kMaxPath = 999;

SurfaceViewerUI* appOf(void* ui) { return static_cast<SurfaceViewerUI*>(ui); }

// The counter that drives `axis`.
Fl_Counter* counterFor(SurfaceViewerUI& ui, int axis) {
  switch (axis) {
  case 0: return ui.ySectionCounter;
  case 1: return ui.zSectionCounter;
  default: return ui.xSectionCounter;
  }
}

// A counter value (1-based) as a section index. With a volume it is kept
// inside the axis so that no table or voxel outside it is ever touched.
int sectionIndexOf(const SurfaceView& view, int axis, double counterValue) {
  double index = std::isfinite(counterValue) ? std::trunc(counterValue) - 1 : 0;
  if (index < 0) index = 0;
  if (index > 1e9) index = 1e9;
  int result = static_cast<int>(index);
  if (view.volumeLoaded() && result > view.dims[axis] - 1) result = view.dims[axis] - 1;
  return result;
}

// Sets a counter after a load and returns its section index.
int placeCounter(Fl_Counter* counter, int dimension, bool lowerByTen) {
  int value = dimension / 2;
  if (lowerByTen && value >= 10) value -= 10;
  counter->maximum(dimension);
  counter->value(value);
  return static_cast<int>(counter->value()) - 1;
}

// The small title-bar window shown while the volume is read; made outside
// any group and destroyed when the read ends, whatever the outcome.
class ProgressWindow {
public:
  explicit ProgressWindow(int screenHeight) {
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    window_ = new Fl_Window(550, screenHeight - 150, 300, 0, "Loading Sections...Please Wait...");
    window_->labelfont(FL_HELVETICA_BOLD);
    window_->labelsize(18);
    window_->end();
    Fl_Group::current(current);
    window_->show();
  }
  ~ProgressWindow() {
    window_->hide();
    delete window_;
  }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

private:
  Fl_Window* window_ = nullptr;
};

// Loads the teaching model's section volume and sets up the counters. False
// when nothing was loaded.
bool loadTeachingVolume(SurfaceViewerUI& ui) {
  SurfaceView& view = *ui.view;
  ProgressWindow progress(view.screenHeight);

  const std::string path = scene_loading::teachingVolumePath(ui.teachingModelDirectory);
  if (path.size() > kMaxPath) {
    std::cout << "Section file path is longer than " << kMaxPath << " characters; not loaded: " << path
              << std::endl;
    return false;
  }
  std::cout << path << std::endl;

  LoadFault fault;
  if (scene_loading::loadTeachingVolume(view, ui.teachingModelDirectory, std::cout, fault) == -1) {
    if (fault.hasWindowText()) ui.errorPopup->post(fault.windowText.c_str(), fault.windowLine);
    return false;
  }

  view.sectionIndex[0] = placeCounter(ui.ySectionCounter, view.dims[0], true);
  view.sectionIndex[1] = placeCounter(ui.zSectionCounter, view.dims[1], true);
  view.sectionIndex[2] = placeCounter(ui.xSectionCounter, view.dims[2], false);
  return true;
}

// The check button of the row that drives `axis`.
Fl_Check_Button* buttonFor(SurfaceViewerUI& ui, int axis) {
  switch (axis) {
  case 0: return ui.yPlaneButton;
  case 1: return ui.zPlaneButton;
  default: return ui.xPlaneButton;
  }
}

void planeToggled(void* ui, Fl_Widget* button, int axis) {
  SurfaceViewerUI& app = *appOf(ui);
  SurfaceView& view = *app.view;
  view.showSection[axis] = static_cast<Fl_Button*>(button)->value() != 0;
  // Other commands clear buttons without their callbacks (Hide All, Remove
  // All, the teaching load): the user's toggle brings every flag back in line.
  for (int a = 0; a < 3; ++a)
    if (a != axis) view.showSection[a] = buttonFor(app, a)->value() != 0;
  view.anySectionShown = view.showSection[0] || view.showSection[1] || view.showSection[2];
  app.updateSectionTextures();
}

void sectionChanged(void* ui, Fl_Widget* counter, int axis) {
  SurfaceViewerUI& app = *appOf(ui);
  app.view->sectionIndex[axis] = sectionIndexOf(*app.view, axis, static_cast<Fl_Counter*>(counter)->value());
  app.updateSectionTextures();
}

void clipChanged(void* ui, Fl_Widget* slider, int axis) {
  SurfaceViewerUI& app = *appOf(ui);
  const double value = static_cast<Fl_Value_Slider*>(slider)->value();
  // Truncated toward zero; anything else (or not a number) is off.
  app.view->clipSide[axis] = value >= 1 ? 1 : value <= -1 ? -1 : 0;
  app.redrawScene();
}

} // namespace

void SurfaceViewerUI::loadSections() {
  // Only a fully held volume skips the read: indices alone can be set by the
  // counters while nothing is loaded.
  if (!view->volumeLoaded() && !loadTeachingVolume(*this)) return;
  updateSectionTextures();
}

void SurfaceViewerUI::updateSectionTextures() {
  // A plane whose button was cleared without its callback (Hide All clears
  // "X Plane" so) is no longer drawn; nothing is turned on here.
  for (int a = 0; a < 3; ++a)
    if (buttonFor(*this, a)->value() == 0) view->showSection[a] = false;
  view->anySectionShown =
      view->anySectionShown && (view->showSection[0] || view->showSection[1] || view->showSection[2]);

  if (view->anySectionShown && view->volumeLoaded()) {
    bool contextReady = false;
    for (int axis : {2, 0, 1}) {
      if (!view->showSection[axis]) continue;
      const int k = sectionIndexOf(*view, axis, counterFor(*this, axis)->value());
      view->sectionIndex[axis] = k;
      if (view->sectionTextures[axis][static_cast<size_t>(k)] != 0) continue;
      // Textures belong to the GL window's context: without it none is made.
      if (!contextReady) {
        if (!glut_window || !glut_window->shown()) continue;
        glut_window->make_current();
        contextReady = true;
      }
      if (!makeSectionTexture(*view, axis, k)) return;
    }
  }
  redrawScene();
}

void SurfaceViewerUI::loadRawImageData() {
  fileFilter->value("Raw Data File (*.raw\t");
  const char* chosen = chooseFile();
  if (!chosen || !chosen[0]) return;
  const std::size_t length = std::strlen(chosen);
  if (length > kMaxPath) {
    std::cout << "Raw image path is longer than " << kMaxPath << " characters; not taken: " << chosen
              << std::endl;
    return;
  }
  std::memcpy(view->rawImagePath, chosen, length + 1);
  rawDataInfoWindow->show();
  redrawScene();
}

void onLoadSections(Fl_Widget*, void* ui) { appOf(ui)->loadSections(); }
void onLoadRawImageData(Fl_Widget*, void* ui) { appOf(ui)->loadRawImageData(); }
void onXPlaneButton(Fl_Widget* w, void* ui) { planeToggled(ui, w, 2); }
void onYPlaneButton(Fl_Widget* w, void* ui) { planeToggled(ui, w, 0); }
void onZPlaneButton(Fl_Widget* w, void* ui) { planeToggled(ui, w, 1); }
void onXSectionCounter(Fl_Widget* w, void* ui) { sectionChanged(ui, w, 2); }
void onYSectionCounter(Fl_Widget* w, void* ui) { sectionChanged(ui, w, 0); }
void onZSectionCounter(Fl_Widget* w, void* ui) { sectionChanged(ui, w, 1); }
void onXClipSlider(Fl_Widget* w, void* ui) { clipChanged(ui, w, 2); }
void onYClipSlider(Fl_Widget* w, void* ui) { clipChanged(ui, w, 0); }
void onZClipSlider(Fl_Widget* w, void* ui) { clipChanged(ui, w, 1); }
