// The view window's controls, Reset and the background menu: each callback
// changes the view and asks for a redraw.
#include "ViewControls.h"

#include "MouseInteraction.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Valuator.H>
#include <FL/glut.H>

#include <cmath>

namespace {
SurfaceViewerUI *uiOf(void *data) { return static_cast<SurfaceViewerUI *>(data); }

double valueOf(Fl_Widget *widget) { return static_cast<Fl_Valuator *>(widget)->value(); }
bool isOn(Fl_Widget *widget) { return static_cast<Fl_Button *>(widget)->value() != 0; }

// While an automatic rotation runs, every pass of the event loop asks for
// the next frame.
void redrawWhenIdle() {
  if (glut_window)
    glut_window->redraw();
}

void setValueQuietly(Fl_Valuator *valuator) {
  if (valuator)
    valuator->value(0);
}

void setPlainBackground(SurfaceViewerUI *ui, float r, float g, float b) {
  SurfaceView &view = *ui->view;
  view.gradientBackground = false;
  view.backgroundColour[0] = r;
  view.backgroundColour[1] = g;
  view.backgroundColour[2] = b;
  ui->redrawScene();
}
} // namespace

void SurfaceViewerUI::resetView() {
  view->fitView();
  view->rotXValue = view->rotYValue = 0;
  view->motionAngleX = view->motionAngleY = 0;
  panX = panY = 0;
  view->rotation = homeOrientation();
  view->distance = view->homeDistance;
  // value() does not call the callbacks, so nothing is applied twice.
  setValueQuietly(rotXRoller);
  setValueQuietly(rotYRoller);
  setValueQuietly(transXSlider);
  setValueQuietly(transYSlider);
  setValueQuietly(zoomRoller);
  view->zoomValue = view->zoomPrevious = 0;
  redrawScene();
}

void SurfaceViewerUI::redrawScene() {
  if (glut_window)
    glut_window->redraw();
}

void onZoomRoller(Fl_Widget *w, void *ui) {
  zoomByRoller(*uiOf(ui)->view, valueOf(w));
  uiOf(ui)->redrawScene();
}

void onRotXRoller(Fl_Widget *w, void *ui) {
  turnByRotXRoller(*uiOf(ui)->view, valueOf(w));
  uiOf(ui)->redrawScene();
}

void onRotYRoller(Fl_Widget *w, void *ui) {
  turnByRotYRoller(*uiOf(ui)->view, valueOf(w));
  uiOf(ui)->redrawScene();
}

void onReset(Fl_Widget *, void *ui) { uiOf(ui)->resetView(); }

void onTransXSlider(Fl_Widget *w, void *ui) {
  uiOf(ui)->panX = static_cast<float>(valueOf(w));
  uiOf(ui)->redrawScene();
}

void onTransYSlider(Fl_Widget *w, void *ui) {
  // A vertical slider grows downward; the scene moves up.
  uiOf(ui)->panY = static_cast<float>(-valueOf(w));
  uiOf(ui)->redrawScene();
}

namespace {
// One automatic-rotation button: switched on, it sets the other one off and
// redraws whenever idle. Switched off, only MotionY ends the idle redraws
// (MotionX leaves them running, as the viewer always has); with none, there
// is no idle work at all rather than an empty one, which would keep the
// event loop spinning.
void motionButton(Fl_Widget *w, void *data, void (*switchMotion)(SurfaceView &, bool), Fl_Button *other,
                  bool endIdleWhenOff) {
  SurfaceViewerUI *ui = uiOf(data);
  const bool on = isOn(w);
  switchMotion(*ui->view, on);
  if (on) {
    if (other)
      other->value(0);
    Fl::set_idle(redrawWhenIdle);
  } else if (endIdleWhenOff) {
    Fl::set_idle(nullptr);
  }
  ui->redrawScene();
}
} // namespace

void onMotionXButton(Fl_Widget *w, void *data) {
  motionButton(w, data, switchMotionX, uiOf(data)->motionYButton, false);
}

void onMotionYButton(Fl_Widget *w, void *data) {
  motionButton(w, data, switchMotionY, uiOf(data)->motionXButton, true);
}

void onBlackBackground(Fl_Widget *, void *ui) {
  setPlainBackground(uiOf(ui), kBlackBackground[0], kBlackBackground[1], kBlackBackground[2]);
}

void onGradualBlueBackground(Fl_Widget *, void *ui) {
  // The plain colour is kept for when the gradient is switched off again.
  uiOf(ui)->view->gradientBackground = true;
  uiOf(ui)->redrawScene();
}

void onLightBlueBackground(Fl_Widget *, void *ui) {
  setPlainBackground(uiOf(ui), kLightBlueBackground[0], kLightBlueBackground[1], kLightBlueBackground[2]);
}

void onColorChooserBackground(Fl_Widget *, void *data) {
  SurfaceViewerUI *ui = uiOf(data);
  SurfaceView &view = *ui->view;
  view.gradientBackground = false;
  // Open on the plain colour in use.
  uchar rgb[3];
  for (int c = 0; c < 3; ++c)
    rgb[c] = static_cast<uchar>(std::lround(view.backgroundColour[c] * 255.0f));
  if (!fl_color_chooser("New color:", rgb[0], rgb[1], rgb[2]))
    return;
  setPlainBackground(ui, rgb[0] * 0.003921569f, rgb[1] * 0.003921569f, rgb[2] * 0.003921569f);
}
