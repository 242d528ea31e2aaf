#include "ModelCommands.h"

#include "FileBytes.h"
#include "NetworkFormat.h"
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
  network::NetworkReader reader(in);
  int entryNumber = 0;
  while (!reader.atEnd()) {
    ++entryNumber;
    std::string modelPath, error;
    if (!reader.readPath(modelPath, error)) {
      std::cout << "Network file " << path << ", entry " << entryNumber << ": " << error
                << "; load stopped." << std::endl;
      break;
    }
    if (!SurfaceModel::nameFits(modelPath.c_str())) {
      std::cout << "Network file " << path << ", entry " << entryNumber << ": path longer than "
                << SurfaceModel::kNameCapacity - 1 << " characters; load stopped." << std::endl;
      break;
    }
    if (view->addVrmlModel(modelPath.c_str()) == -1) break;

    float opacity = 1.0f;
    if (!reader.readOpacity(opacity, error)) {
      // The surface came without a usable opacity: it is not kept.
      view->removeModel(static_cast<int>(view->models.size()) - 1);
      std::cout << "Network file " << path << ", entry " << entryNumber << ": " << error
                << "; load stopped." << std::endl;
      break;
    }
    view->models.back()->setOpacity(opacity);
    addControlRow(opacity);

    resetView();
    if (glut_window) {
      glut_window->make_current();
      view->drawScene(panX, panY);
    }
    modelScroll->redraw();
  }

  // 7.
  in.close();
  redrawScene();
}

void onSaveNetwork(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->saveNetwork(); }
void onLoadNetwork(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->loadNetwork(); }
