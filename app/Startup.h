#pragma once
class SurfaceViewerUI;

// Entry steps up to the event loop: builds the application object (stored in
// `theUI`), shows the windows, creates the GL window, installs the GLUT
// callbacks and loads the default teaching model.
SurfaceViewerUI* startViewer();

// startViewer, then the event loop; returns 0 when the last window closes.
int runViewer();
