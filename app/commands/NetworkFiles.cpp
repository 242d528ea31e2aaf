#include "ModelCommands.h"

#include "FileBytes.h"
#include "NetworkFormat.h"
#include "SceneLoading.h"
#include "SurfaceModel.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/glut.H>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Opens `path` only if it is a regular file: a directory or a FIFO chosen by
// the user is refused instead of read or waited on.
bool openForReading(const std::string& path, std::ifstream& in) {
  uint64_t size = 0;
  std::string error;
  std::FILE* probe = openRegularFile(path.c_str(), size, error);
  if (!probe) return false;
  std::fclose(probe);
  in.open(path, std::ios::in | std::ios::binary);
  return in.is_open();
}

} // namespace

void SurfaceViewerUI::saveNetwork() {
  // 1.
  fileFilter->value("All Files (*\t");
  const char* chosen = chooseFile();
  if (!chosen) return;
  std::string path = chosen;

  // 3 before 2: the whole text is built first, so a name that could not be
  // read back leaves the file untouched.
  std::vector<network::Entry> entries;
  entries.reserve(view->models.size());
  for (const auto& model : view->models) entries.push_back({model->getName(), model->getOpacity()});
  std::string text, error;
  if (!network::formatNetwork(entries, text, error)) {
    std::cout << "Cannot write to file: " << path << " (" << error << ")" << std::endl;
    return;
  }

  // 2.
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    std::cout << "Cannot write to file: " << path << std::endl;
    return;
  }
  // 4. A short write (a full disk) is reported like a failed open, not taken for success.
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0) written = false;
  if (!written) std::cout << "Cannot write to file: " << path << std::endl;
}

void SurfaceViewerUI::loadNetwork() {
  // 1.
  fileFilter->value("All Files (*\t");
  const char* chosen = chooseFile();
  if (!chosen) return;
  std::string path = chosen;

  // 2.
  std::ifstream in;
  if (!openForReading(path, in)) {
    std::cout << "Cannot open file: " << path << std::endl;
    return;
  }

  // 3-4.
  view->showScaleLabel = false;
  if (teachingScroll->visible()) {
    view->clearModels();
    teachingScroll->hide();
    menuItem(kMenuLoadSections)->deactivate();
    modelScroll->show();
  } else if (!modelScroll->visible()) {
    modelScroll->show();
  } else {
    view->clearModels();
    deleteModelRows(); // the next row starts at the top again
    modelScroll->redraw();
  }

  // 5.
  menuItem(kMenuRemoveAll)->show();

  // 6. One entry at a time; the first bad one ends the load, and the models
  // loaded before it stay.
  scene_loading::SurfaceSteps steps;
  steps.added = [this](int) {
    addControlRow(view->models.back()->getOpacity());
    resetView();
    if (glut_window) {
      glut_window->make_current();
      view->drawScene(panX, panY);
    }
    modelScroll->redraw();
  };
  const scene_loading::NetworkFault fault = scene_loading::loadNetwork(*view, in, std::cout, steps);
  using Kind = scene_loading::NetworkFault::Kind;
  switch (fault.kind) {
  case Kind::BadPath:
  case Kind::BadOpacity:
    std::cout << "Network file " << path << ", entry " << fault.entry << ": " << fault.error << "; load stopped."
              << std::endl;
    break;
  case Kind::PathTooLong:
    std::cout << "Network file " << path << ", entry " << fault.entry << ": path longer than "
              << SurfaceModel::kNameCapacity - 1 << " characters; load stopped." << std::endl;
    break;
  case Kind::SurfaceRefused: postSurfaceFault(fault.window); break;
  case Kind::SurfaceNotAdmitted:
  case Kind::None: break;
  }

  // 7.
  in.close();
  redrawScene();
}

void onSaveNetwork(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->saveNetwork(); }
void onLoadNetwork(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->loadNetwork(); }
