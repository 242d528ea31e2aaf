#include "ModelCommands.h"

#include "FileBytes.h"
#include "SceneLoading.h"
#include "TeachingSetLayout.h"

#include "SurfaceModel.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Double_Window.H>
#include <FL/glut.H>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefaultTeachingDirectory = "./Durur_Ozuved";
// The section path is built in a 1000-character field.
constexpr std::size_t kMaxSectionPath = 999;

// Longest directory whose built paths all fit: every model path must fit a
// model name and the section path its field.
std::size_t maxTeachingDirectoryLength() {
  std::size_t longestFile = 0;
  for (const teaching_set::Surface& entry : teaching_set::kSurfaces)
    longestFile = std::max(longestFile, 1 + std::strlen(entry.fileName));
  std::size_t forModels = (SurfaceModel::kNameCapacity - 1) - longestFile;
  std::size_t forSections = kMaxSectionPath - 1 - std::strlen(teaching_set::kSectionFileName);
  return std::min(forModels, forSections);
}

// The teaching panel's slider carrying model `number` in its tooltip.
Fl_Value_Slider* teachingSlider(SurfaceViewerUI* ui, const char* number) {
  for (Fl_Value_Slider* slider : ui->teachingTransparency)
    if (slider && slider->tooltip() && std::strcmp(slider->tooltip(), number) == 0) return slider;
  return nullptr;
}

// Whether the set's first file can be read; never waits on a FIFO placed there.
bool fileOpens(const std::string& path) {
  uint64_t size = 0;
  std::string error;
  std::FILE* file = openRegularFile(path.c_str(), size, error);
  if (!file) return false;
  std::fclose(file);
  return true;
}

} // namespace

void SurfaceViewerUI::loadTeachingModel() {
  // 1-2.
  const bool teachingPanelWasShown = teachingScroll->visible();
  if (!teachingPanelWasShown) teachingScroll->show();
  // A load that stops before dropping anything must not leave the teaching
  // panel over the rows of the model panel: its controls would act on the
  // file models by number.
  auto keepModelPanel = [&] {
    if (!teachingPanelWasShown && modelScroll->visible()) teachingScroll->hide();
  };
  teachingModelDirectory = kDefaultTeachingDirectory;

  // 3. Ask for the directory if the default one does not hold the set.
  std::string firstPath = teachingModelDirectory + "/" + teaching_set::kSurfaces[0].fileName;
  if (!fileOpens(firstPath)) {
    std::printf("fname: %s\n", firstPath.c_str());
    delete directoryChooser;
    directoryChooser = new Fl_File_Chooser(".", "Durur_Ozuved", Fl_File_Chooser::DIRECTORY,
                                           "Choose Teaching Model Directory");
    directoryChooser->preview(0); // directories have nothing to preview
    directoryChooser->show();
    while (directoryChooser->shown()) Fl::wait();
    const char* chosen = directoryChooser->value();
    // The application keeps its own copy: the chooser's text changes with its next use.
    teachingModelDirectory = chosen ? chosen : "";
    std::printf("Current Directory: %s\n", teachingModelDirectory.c_str());
    std::fflush(stdout);
    if (!chosen) {
      keepModelPanel();
      return;
    }
  }
  std::size_t limit = maxTeachingDirectoryLength();
  if (teachingModelDirectory.size() > limit) {
    std::cout << "Teaching model directory refused: its path has " << teachingModelDirectory.size()
              << " characters, at most " << limit << " fit." << std::endl;
    keepModelPanel();
    return;
  }

  // 4-5.
  menuItem(kMenuRemoveAll)->hide();
  view->showScaleLabel = true;
  view->clearModels();
  view->resetSceneBox();

  // 6. The two panels never hold rows at the same time.
  if (modelScroll->visible()) {
    deleteModelRows();
    modelScroll->hide();
  }

  // 7. The twelve surfaces; a frame after each shows the load's progress.
  scene_loading::SurfaceSteps steps;
  steps.added = [this](int index) {
    resetView();
    if (glut_window) {
      glut_window->make_current();
      view->drawScene(panX, panY);
    }
    const teaching_set::Surface& entry = teaching_set::kSurfaces[index];
    if (Fl_Value_Slider* slider = teachingSlider(this, entry.number)) slider->value(entry.slider);
  };
  if (!scene_loading::loadTeachingSet(*view, teachingModelDirectory, std::cout, steps).empty()) {
    redrawScene();
    return;
  }

  // 8.
  teachingScroll->show();
  loadSections();
  yPlaneButton->value(0);
  zPlaneButton->value(0);
  xPlaneButton->value(0);
  updateSectionTextures(); // the plane flags follow the cleared buttons

  // 9.
  menuItem(kMenuLoadTeachingModel)->deactivate();
  menuItem(kMenuRemoveAll)->hide();
  redrawScene();
}

// "Open a single .wrl file" and "Load .orn file" differ only in the filter
// and the reader.
static void openSingleFile(SurfaceViewerUI* ui, const char* filter, bool vrml) {
  ui->fileFilter->value(filter);
  const char* chosen = ui->chooseFile();
  if (!chosen) return;
  std::string path = chosen; // the chooser's text changes with its next use
  if (!SurfaceModel::nameFits(path.c_str())) {
    std::cout << "File refused: its path has " << path.size() << " characters, at most "
              << SurfaceModel::kNameCapacity - 1 << " fit: " << path << std::endl;
    return;
  }

  // The file is read before anything is dropped: a refused file leaves the
  // scene, the panels and the menus as they were.
  SurfaceView* view = ui->view;
  LoadFault fault;
  std::unique_ptr<SurfaceModel> model = scene_loading::readSurface(
      *view, path, vrml ? scene_loading::SurfaceKind::Vrml : scene_loading::SurfaceKind::Orn, std::cout, fault);
  if (!model) {
    SurfaceViewerUI::postSurfaceFault(fault);
    ui->redrawScene();
    return;
  }

  view->showScaleLabel = false;
  if (ui->teachingScroll->visible()) ui->removeAll();
  if (!ui->modelScroll->visible()) ui->modelScroll->show();
  view->models.push_back(std::move(model));
  SurfaceViewerUI::menuItem(kMenuRemoveAll)->show();
  ui->addControlRow(1.0f);
  ui->resetView();
  ui->mainControls->redraw();
  ui->redrawScene();
}

void SurfaceViewerUI::openVrmlFile() { openSingleFile(this, "Surface Files (*.{wrl})\t", true); }
void SurfaceViewerUI::openOrnFile() { openSingleFile(this, "Surface Files (*.{orn})\t", false); }

void onLoadTeachingModel(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->loadTeachingModel(); }
void onOpenVrmlFile(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->openVrmlFile(); }
void onOpenOrnFile(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->openOrnFile(); }
