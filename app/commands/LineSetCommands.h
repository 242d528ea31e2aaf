#pragma once
// Callbacks of the line set commands. Each receives the application object.
class Fl_Widget;

void onLoadLineSet(Fl_Widget*, void*);
void onLineSetShowButton(Fl_Widget*, void*);
void onLineSetRemoveButton(Fl_Widget*, void*);
