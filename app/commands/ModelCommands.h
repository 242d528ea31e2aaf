#pragma once
// Callbacks of the model panel, the teaching panel and the surface commands.
// Each receives the application object as user data.
class Fl_Widget;

void onShowToggled(Fl_Widget*, void*);
void onTransparencyChanged(Fl_Widget*, void*);
void onRemoveModel(Fl_Widget*, void*);
void onShowAll(Fl_Widget*, void*);
void onHideAll(Fl_Widget*, void*);
void onRemoveAll(Fl_Widget*, void*);
void onTeachingShowToggled(Fl_Widget*, void*);
void onTeachingTransparencyChanged(Fl_Widget*, void*);
void onMiddleEarToggled(Fl_Widget*, void*);

void onLoadTeachingModel(Fl_Widget*, void*);
void onOpenVrmlFile(Fl_Widget*, void*);
void onOpenOrnFile(Fl_Widget*, void*);
void onSaveNetwork(Fl_Widget*, void*);
void onLoadNetwork(Fl_Widget*, void*);
