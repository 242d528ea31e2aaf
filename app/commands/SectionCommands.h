#pragma once
// Callbacks of the Sections controls and the volume commands. Each receives
// the application object as user data.
class Fl_Widget;

void onLoadSections(Fl_Widget*, void*);
void onLoadRawImageData(Fl_Widget*, void*);
void onXPlaneButton(Fl_Widget*, void*);
void onYPlaneButton(Fl_Widget*, void*);
void onZPlaneButton(Fl_Widget*, void*);
void onXSectionCounter(Fl_Widget*, void*);
void onYSectionCounter(Fl_Widget*, void*);
void onZSectionCounter(Fl_Widget*, void*);
void onXClipSlider(Fl_Widget*, void*);
void onYClipSlider(Fl_Widget*, void*);
void onZClipSlider(Fl_Widget*, void*);
