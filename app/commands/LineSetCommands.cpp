/*
 * Loads a line set from a file picked in the shared file dialog, shows or hides it, and clears it,
 * always redrawing the scene afterward. The three free functions at the end are the button and
 * menu callbacks, each casting its user data back to the application object. Loading clears the
 * old set only after the new path is accepted.
 */
#include "LineSetCommands.h"

#include "LineSet.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>

#include <cstring>
#include <iostream>

void SurfaceViewerUI::loadLineSet() {
  fileFilter->value("All Files (*\t");
  const char* chosen = chooseFile();
  if (!chosen || !chosen[0]) return;
  // A path that does not fit would be cut and name another file: refuse it
  // before anything loaded is dropped.
  const std::size_t length = std::strlen(chosen);
  // kPathCapacity includes the terminating null, so a path of kPathCapacity - 1 characters still
  // fits; the memcpy below copies length + 1 bytes to bring that null along.
  if (length >= LineSet::kPathCapacity) {
    std::cout << "Line set: the path is too long (" << length << " characters; at most "
              << LineSet::kPathCapacity - 1 << "); nothing loaded: " << chosen << std::endl;
    return;
  }
  LineSet& lineSet = *view->lineSet;
  lineSet.clear();
  std::memcpy(lineSet.path, chosen, length + 1);
  lineSet.read(); // a failed read leaves an empty set, shown all the same
  // The Show button and the flag are set together so the button matches what is drawn.
  lineSetShowButton->value(1);
  lineSet.shown = true;
  lineSetWindow->show();
  resetView();
  redrawScene();
}

void SurfaceViewerUI::removeLineSet() {
  view->lineSet->shown = false;
  view->lineSet->clear();
  lineSetWindow->hide();
  redrawScene();
}

void SurfaceViewerUI::toggleLineSet(Fl_Widget* button) {
  if (!view->lineSet) {
    std::cout << "Error: No line set loaded!" << std::endl;
    return;
  }
  // Any nonzero button value counts as shown.
  view->lineSet->shown = static_cast<Fl_Button*>(button)->value() != 0;
  redrawScene();
}

void onLoadLineSet(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->loadLineSet(); }
void onLineSetShowButton(Fl_Widget* w, void* ui) { static_cast<SurfaceViewerUI*>(ui)->toggleLineSet(w); }
void onLineSetRemoveButton(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->removeLineSet(); }
