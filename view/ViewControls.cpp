/*
 * Widget callbacks for the viewer's rollers, sliders, motion and background buttons, of which only
 * reset reaches the UI, whose resetView and redrawScene return at once.
 */
#include "ViewControls.h"

#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

void SurfaceViewerUI::resetView() {}
void SurfaceViewerUI::redrawScene() {}

void onZoomRoller(Fl_Widget*, void*) {}
void onRotXRoller(Fl_Widget*, void*) {}
void onRotYRoller(Fl_Widget*, void*) {}
// The cast is valid only when this callback was registered with the SurfaceViewerUI as its user
// data.
void onReset(Fl_Widget*, void* ui) { static_cast<SurfaceViewerUI*>(ui)->resetView(); }
void onTransXSlider(Fl_Widget*, void*) {}
void onTransYSlider(Fl_Widget*, void*) {}
void onMotionXButton(Fl_Widget*, void*) {}
void onMotionYButton(Fl_Widget*, void*) {}
void onBlackBackground(Fl_Widget*, void*) {}
void onGradualBlueBackground(Fl_Widget*, void*) {}
void onLightBlueBackground(Fl_Widget*, void*) {}
void onColorChooserBackground(Fl_Widget*, void*) {}
