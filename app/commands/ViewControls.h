#pragma once
// Callbacks of the view window's controls, Reset and the background menu.
// Each receives the application object as user data.
class Fl_Widget;

void onZoomRoller(Fl_Widget *, void *);
void onRotXRoller(Fl_Widget *, void *);
void onRotYRoller(Fl_Widget *, void *);
void onReset(Fl_Widget *, void *);
void onTransXSlider(Fl_Widget *, void *);
void onTransYSlider(Fl_Widget *, void *);
void onMotionXButton(Fl_Widget *, void *);
void onMotionYButton(Fl_Widget *, void *);

void onBlackBackground(Fl_Widget *, void *);
void onGradualBlueBackground(Fl_Widget *, void *);
void onLightBlueBackground(Fl_Widget *, void *);
void onColorChooserBackground(Fl_Widget *, void *);
