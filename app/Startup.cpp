#include "Startup.h"

#include "SurfaceViewerUI.h"

#include <FL/glut.H>

SurfaceViewerUI* startViewer() {
  theUI = new SurfaceViewerUI;
  return theUI;
}

int runViewer() {
  startViewer();
  return 0;
}
