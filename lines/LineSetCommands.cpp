#include "LineSetCommands.h"

#include "SurfaceViewerUI.h"

// The line set commands are wired but not built yet.
void SurfaceViewerUI::loadLineSet() {}
void SurfaceViewerUI::removeLineSet() {}
void SurfaceViewerUI::toggleLineSet(Fl_Widget*) {}

void onLoadLineSet(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->loadLineSet(); }
void onLineSetShowButton(Fl_Widget* w, void* ui) { static_cast<SurfaceViewerUI*>(ui)->toggleLineSet(w); }
void onLineSetRemoveButton(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->removeLineSet(); }
