// The GLUT callbacks receive no user data: they reach the scene through theUI.
#include "GlutCallbacks.h"

#include "MouseInteraction.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl.H>

#include <cstdlib>

void onDisplay() { theUI->view->drawScene(theUI->panX, theUI->panY); }

void onReshape(int w, int h) { theUI->view->reshape(w, h); }

void onMouse(int button, int state, int x, int y) {
  handleMouse(*theUI->view, button, state, x, y, Fl::event_state());
}

void onMotion(int x, int y) { handleMotion(*theUI->view, x, y); }

void onKeyboard(unsigned char key, int, int) {
  if (handleKey(*theUI->view, key))
    std::exit(0);
}
