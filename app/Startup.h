#pragma once
#include <cstdio>

class SurfaceViewerUI;

// The viewer's one command-line answer: for -h or --help its help, for
// --version its version, written to `out`; returns 0 then. Returns -1 when
// neither is asked for and the viewer starts (other arguments are ignored).
// Needs no display.
int answerInfoRequest(int argc, const char *const *argv, std::FILE *out);

// Entry steps up to the event loop: builds the application object (stored in
// `theUI`), shows the windows, creates the GL window, installs the GLUT
// callbacks and loads the default teaching model.
SurfaceViewerUI* startViewer();

// startViewer, then the event loop; returns 0 when the last window closes.
int runViewer();
