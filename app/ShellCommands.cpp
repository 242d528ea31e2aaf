/*
 * Minimal definitions of the application object's teardown, file choice and commands: chooseFile
 * always returns null and only Quit acts, exiting at once.
 */
#include "ShellCommands.h"

#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl_File_Chooser.H>

#include <cstdlib>

SurfaceViewerUI::~SurfaceViewerUI() {
  delete directoryChooser;
  delete view;
}

const char* SurfaceViewerUI::chooseFile() { return nullptr; }

void onQuit(Fl_Widget*, void*) { std::exit(0); }
void onAbout(Fl_Widget*, void*) {}
void onAboutOk(Fl_Widget*, void*) {}
void onUsersGuide(Fl_Widget*, void*) {}
