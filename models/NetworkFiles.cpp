#include "ModelCommands.h"

#include "SurfaceViewerUI.h"

void SurfaceViewerUI::saveNetwork() {}
void SurfaceViewerUI::loadNetwork() {}

void onSaveNetwork(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->saveNetwork(); }
void onLoadNetwork(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->loadNetwork(); }
