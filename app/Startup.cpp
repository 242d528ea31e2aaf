/*
 * Command-line handling and start-up order. theUI must be set before the GLUT callbacks can fire,
 * and the GL window is created inside the view window's group after both windows are shown. The
 * default model loads through its menu callback before the event loop starts.
 */
#include "Startup.h"

#include "GlutCallbacks.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/glut.H>

#include <cstring>

namespace {
// Kept in step with answerInfoRequest: the options listed here are exactly the three strings it
// compares.
const char *const kViewerHelp =
    "Usage: surface_viewer [--help | --version]\n"
    "\n"
    "Shows the Durur Ozuved teaching model of the inner ear in 3-D: its twelve\n"
    "surfaces, each with a Show switch and a Transparency slider, and the image\n"
    "sections of the specimen as planes that can cut the model open. Turn the\n"
    "model with the mouse or the rollers, zoom, pan and reset it in the view\n"
    "window; open single .orn or .wrl surfaces from the File menu.\n"
    "\n"
    "The teaching model is read from ./Durur_Ozuved in the working directory (the\n"
    "viewer asks for its directory when it is missing), the help pages from\n"
    "./about.html and help.html there; inner-ear-viewer starts the viewer in the\n"
    "installed data folder. Progress and error lines go to standard output.\n"
    "Esc or q in the view quits. Any other argument is ignored.\n"
    "\n"
    "Options:\n"
    "  -h, --help     this text\n"
    "  --version      the version\n";
} // namespace

// The first matching argument decides, so "--version --help" prints the version; argv[0] is
// skipped and only exact strings match, so "--help=x" is ignored.
int answerInfoRequest(int argc, const char *const *argv, std::FILE *out) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kViewerHelp, out);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fprintf(out, "surface_viewer %s\n", VIEWER_VERSION);
      return 0;
    }
  }
  return -1;
}

SurfaceViewerUI *startViewer() {
  // The constructor builds and wires every window; the GLUT callbacks installed below reach the
  // scene only through theUI.
  theUI = new SurfaceViewerUI;
  SurfaceViewerUI *ui = theUI;

  ui->mainControls->position(0, 30);
  // The height follows the screen height the constructor stored, e.g. a 1080-pixel screen gives
  // 1030.
  ui->mainControls->size(310, ui->view->screenHeight - 50);

  // Only a request; the GL window asks for its own double-buffered RGB mode.
  Fl::visual(FL_DOUBLE | FL_INDEX);

  ui->mainControls->show();
  ui->viewWindow->show();

  // The GLUT emulation makes the GL window a child of the current group.
  ui->viewWindow->begin();
  // The GL window is 85 narrower and 65 shorter than the view window, e.g. 900 by 900 gives 815 by
  // 835, leaving margins for the rollers and sliders at its edges.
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
  // The constructor wired onLoadTeachingModel here; it receives the menu item in the widget slot
  // and the application object as data, and nothing runs if no callback is set.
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
