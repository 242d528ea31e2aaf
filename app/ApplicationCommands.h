#pragma once
// Callbacks of the application's own commands: Quit, About, the users guide
// and closing "Main Controls" (the other menus' commands are in app/commands/).
class Fl_Widget;

void onQuit(Fl_Widget*, void*);
void onAbout(Fl_Widget*, void*);   // shows the About window (found through the parent window)
void onAboutOk(Fl_Widget*, void*); // hides it again
void onUsersGuide(Fl_Widget*, void*);
// Close callback of "Main Controls": the window manager's close hides it as
// before, but Escape does nothing (the menus could not be brought back).
void onMainControlsClose(Fl_Widget*, void*);
