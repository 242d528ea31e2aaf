#include "Startup.h"

#include "GlutCallbacks.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/glut.H>

SurfaceViewerUI *startViewer() {
  theUI = new SurfaceViewerUI;
  SurfaceViewerUI *ui = theUI;

  ui->mainControls->position(0, 30);
  ui->mainControls->size(310, ui->view->screenHeight - 50);

  // Only a request; the GL window asks for its own double-buffered RGB mode.
  Fl::visual(FL_DOUBLE | FL_INDEX);

  ui->mainControls->show();
  ui->viewWindow->show();

  // The GLUT emulation makes the GL window a child of the current group.
  ui->viewWindow->begin();
  glutInitWindowSize(ui->viewWindow->w() - 85, ui->viewWindow->h() - 65);
  glutInitWindowPosition(45, 20);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutCreateWindow("ORN 3-D Surface Viewer");
  ui->viewWindow->end();

  ui->view->rotation = homeOrientation();

  glutDisplayFunc(onDisplay);
  glutReshapeFunc(onReshape);
  glutMouseFunc(onMouse);
  glutMotionFunc(onMotion);
  glutKeyboardFunc(onKeyboard);

  initGlState();

  ui->viewWindow->redraw();
  ui->mainControls->redraw();

  // Only the title bar shows while the default model loads.
  ui->loadingWindow->position(500, 450);
  ui->loadingWindow->size(400, 0);
  ui->loadingWindow->show();

  // Exactly as if the user had picked the command.
  Fl_Menu_Item *load = SurfaceViewerLayout::menuItem(kMenuLoadTeachingModel);
  if (Fl_Callback *callback = load->callback())
    callback(reinterpret_cast<Fl_Widget *>(load), ui);

  ui->loadingWindow->hide();
  return ui;
}

int runViewer() {
  startViewer();
  glutMainLoop(); // returns once no window is shown
  return 0;
}
