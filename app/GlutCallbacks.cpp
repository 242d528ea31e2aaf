// The GLUT callbacks receive no user data: they reach the scene through theUI.
#include "GlutCallbacks.h"

#include "MouseInteraction.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl.H>

#include <cstdlib>

// The scene reads the toolkit's modifier bits by its own names.
static_assert(kShiftKey == FL_SHIFT && kCtrlKey == FL_CTRL && kAltKey == FL_ALT,
              "MouseInteraction.h's modifier bits must be the toolkit's");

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
