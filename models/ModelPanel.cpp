/*
 * Model panel commands on SurfaceViewerUI and their FLTK callbacks; onShowAll, onHideAll and
 * onRemoveAll cast their user data back to the SurfaceViewerUI they were registered with and call
 * its matching method.
 */
#include "ModelCommands.h"

#include "SurfaceViewerUI.h"

void SurfaceViewerUI::addControlRow(float) {}
void SurfaceViewerUI::showAll() {}
void SurfaceViewerUI::hideAll() {}
void SurfaceViewerUI::removeAll() {}

void onShowToggled(Fl_Widget*, void*) {}
void onTransparencyChanged(Fl_Widget*, void*) {}
void onRemoveModel(Fl_Widget*, void*) {}
void onShowAll(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->showAll(); }
void onHideAll(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->hideAll(); }
void onRemoveAll(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->removeAll(); }
void onTeachingShowToggled(Fl_Widget*, void*) {}
void onTeachingTransparencyChanged(Fl_Widget*, void*) {}
void onMiddleEarToggled(Fl_Widget*, void*) {}
