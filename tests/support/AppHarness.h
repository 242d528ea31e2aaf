#pragma once
// One real application per test process, started as the program starts it
// (windows shown, GL window made through the GLUT emulation), plus what the
// command tests need around it: answering file dialogs from a timer,
// capturing the console, writing small surface files.
#include "ConsoleCapture.h"
#include "Startup.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"
#include "TempDir.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/gl.h>
#include <FL/glut.H>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace harness {

using testsupport::readFile;

// The answer given to every file dialog that shows while a command runs
// under `answering`: a path, or "" to cancel. A dialog that shows outside
// such a command is cancelled and counted, so that a test never hangs on a
// dialog it did not expect.
struct DialogState {
  bool active = false;
  std::string answer;
  int answered = 0;
  int unexpected = 0;
};
inline DialogState& dialogs() {
  static DialogState state;
  return state;
}

inline Fl_File_Chooser* shownChooser() {
  if (!theUI) return nullptr;
  if (theUI->fileChooser && theUI->fileChooser->shown()) return theUI->fileChooser;
  if (theUI->directoryChooser && theUI->directoryChooser->shown()) return theUI->directoryChooser;
  return nullptr;
}

inline void pumpDialogs(void*) {
  // The chooser's own show() may run the event loop briefly, and chooseFile
  // shows it twice; a dialog answered during the first show comes back with
  // the second and simply gets the same answer again.
  if (Fl_File_Chooser* chooser = shownChooser()) {
    DialogState& state = dialogs();
    std::string answer;
    if (state.active) {
      answer = state.answer;
      ++state.answered;
    } else {
      ++state.unexpected;
    }
    // An empty value is what the chooser's Cancel button leaves.
    chooser->value(answer.c_str());
    chooser->hide();
  }
  Fl::repeat_timeout(0.02, pumpDialogs);
}

// Runs `command`, answering its dialogs with `pathOrEmpty`. Returns how often
// a dialog was answered (0: none showed).
template <class Command>
int answering(const std::string& pathOrEmpty, Command command) {
  DialogState& state = dialogs();
  state.active = true;
  state.answer = pathOrEmpty;
  state.answered = 0;
  command();
  state.active = false;
  return state.answered;
}

inline std::string makeTempDir(const char* tag) {
  std::string pattern = std::string("/tmp/models_cmds_") + tag + "_XXXXXX";
  char* made = mkdtemp(pattern.data());
  if (!made) std::abort();
  return pattern;
}

// The application, started once per process in an empty working directory:
// the start-up teaching load finds no set there and its directory chooser is
// cancelled.
inline SurfaceViewerUI* app() {
  static SurfaceViewerUI* ui = [] {
    static std::string dir = makeTempDir("start");
    if (chdir(dir.c_str()) != 0) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    Fl::add_timeout(0.02, pumpDialogs);
    SurfaceViewerUI* made = nullptr;
    answering("", [&] { made = startViewer(); });
    return made;
  }();
  return ui;
}

using testsupport::ConsoleCapture;

// A small surface in the VRML subset the reader takes: a tetrahedron (four
// triangles, each face pair with its colour pair) moved by `offset`.
inline void writeVrml(const std::string& path, float offset = 0) {
  std::ofstream out(path);
  out << "#VRML V2.0 utf8\n"
      << "Shape {\n"
      << " geometry IndexedFaceSet {\n"
      << "  coord Coordinate {\n"
      << "   point [\n";
  float o = offset;
  out << "    " << o << ' ' << o << ' ' << o << ", " << o + 1 << ' ' << o << ' ' << o << ", " << o << ' '
      << o + 1 << ' ' << o << ", " << o << ' ' << o << ' ' << o + 1 << "\n"
      << "   ]\n"
      << "  }\n"
      << "  color Color {\n"
      << "   color [\n"
      << "    1 0 0, 1 0 0,\n"
      << "    1 0 0, 1 0 0,\n"
      << "    0 1 0, 0 1 0,\n"
      << "    0 1 0, 0 1 0]\n"
      << "  }\n"
      << "  colorPerVertex FALSE\n"
      << "  solid FALSE\n"
      << "  coordIndex [\n"
      << "   0, 2, 1, -1, 0, 1, 2, -1,\n"
      << "   0, 1, 3, -1, 0, 3, 1, -1,\n"
      << "   0, 3, 2, -1, 0, 2, 3, -1,\n"
      << "   1, 2, 3, -1, 1, 3, 2, -1\n"
      << "  ]\n"
      << " }\n"
      << "}\n";
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// One frame drawn into the application's GL window as the display callback
// draws it (refitted and reset first); the RGB pixels of the whole window,
// bottom row first.
inline std::vector<unsigned char> drawFrame(SurfaceViewerUI* ui) {
  glut_window->make_current();
  const int w = glut_window->w(), h = glut_window->h();
  ui->view->reshape(w, h);
  ui->resetView();
  ui->view->drawScene(ui->panX, ui->panY);
  glut_window->make_current();
  glFinish();
  glReadBuffer(GL_BACK); // what the frame drew (a swap keeps it with Mesa)
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

} // namespace harness
