/*
 * FLTK callbacks for loading teaching models and opening VRML or ORN files: each casts its user
 * data to SurfaceViewerUI and calls the matching method.
 */
#include "ModelCommands.h"

#include "SurfaceViewerUI.h"

void SurfaceViewerUI::loadTeachingModel() {}
void SurfaceViewerUI::openVrmlFile() {}
void SurfaceViewerUI::openOrnFile() {}

void onLoadTeachingModel(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->loadTeachingModel(); }
void onOpenVrmlFile(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->openVrmlFile(); }
void onOpenOrnFile(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->openOrnFile(); }
