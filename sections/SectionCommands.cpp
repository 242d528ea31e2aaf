/*
 * Routes the section widgets' callbacks: the two load callbacks treat their user data as the
 * SurfaceViewerUI and call its matching member, whose body here does nothing, while the plane,
 * counter and clip callbacks ignore their arguments.
 */
#include "SectionCommands.h"

#include "SurfaceViewerUI.h"

// The section commands are wired but not built yet.
void SurfaceViewerUI::loadSections() {}
void SurfaceViewerUI::updateSectionTextures() {}
void SurfaceViewerUI::loadRawImageData() {}

void onLoadSections(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->loadSections(); }
void onLoadRawImageData(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->loadRawImageData(); }
void onXPlaneButton(Fl_Widget*, void*) {}
void onYPlaneButton(Fl_Widget*, void*) {}
void onZPlaneButton(Fl_Widget*, void*) {}
void onXSectionCounter(Fl_Widget*, void*) {}
void onYSectionCounter(Fl_Widget*, void*) {}
void onZSectionCounter(Fl_Widget*, void*) {}
void onXClipSlider(Fl_Widget*, void*) {}
void onYClipSlider(Fl_Widget*, void*) {}
void onZClipSlider(Fl_Widget*, void*) {}
