// show_file FILE.orn | FILE.wrl
//
// Loads one surface file the way the viewer does (SurfaceModel::readOrn or
// readVrml, chosen by the extension), draws one frame of it in a GL window
// with the camera fitted to its bounds, and exits, so that a whole
// load-and-show can be timed beside other programs:
//   xvfb-run -a hyperfine 'build/bench/show_file model.orn'
// It prints its own split of the time (load, window, first frame) and the
// peak resident set after the load beside the model's own array bytes.
// Exit status: 0 shown, 1 the file was refused (the reader printed why),
// 2 wrong usage or no X display.
#include "SurfaceModel.h"
#include "SurfaceView.h" // initGlState

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/gl.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string lowerExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '/');
  if (!dot || (slash && dot < slash)) return "";
  std::string extension(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The GL state of the view (initGlState), then a camera that
// looks at the centre of the model's box from 1.6 times its largest extent,
// as the view's fitView does, with the view's 45-degree perspective.
void drawFrame(const SurfaceModel& model, int width, int height) {
  initGlState();

  float centre[3] = {0, 0, 0};
  float extent = 1;
  if (model.boundsMin[0] <= model.boundsMax[0]) { // a reader filled the box
    extent = 0;
    for (int a = 0; a < 3; ++a) {
      centre[a] = 0.5f * (model.boundsMin[a] + model.boundsMax[a]);
      extent = std::max(extent, model.boundsMax[a] - model.boundsMin[a]);
    }
    if (!(extent > 0) || !std::isfinite(extent)) extent = 1;
  }
  const double distance = 1.6 * extent;
  const double nearPlane = std::min(1.0, 0.1 * distance);
  const double top = nearPlane * std::tan(22.5 * 3.14159265358979 / 180.0);
  const double aspect = static_cast<double>(width) / std::max(height, 1);

  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-top * aspect, top * aspect, -top, top, nearPlane, 1000000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glTranslatef(0, 0, static_cast<float>(-distance));
  glTranslatef(-centre[0], -centre[1], -centre[2]);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnable(GL_CULL_FACE);
  if (model.getOpacity() == 1.0f) {
    model.draw(true);
  } else if (model.getOpacity() > 0) {
    glEnable(GL_BLEND);
    model.draw(true);
    glDisable(GL_BLEND);
  }
  glFinish();
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: show_file FILE.orn|FILE.wrl\n");
    return 2;
  }
  const char* path = argv[1];
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "show_file: no X display (run under xvfb-run)\n");
    return 2;
  }
  if (!SurfaceModel::nameFits(path)) {
    std::printf("Couldn't open file %s: the path is longer than %d characters\n", path,
                SurfaceModel::kNameCapacity - 1);
    return 1;
  }

  const Clock::time_point start = Clock::now();
  SurfaceModel model(path);
  const std::string extension = lowerExtension(path);
  bool loaded = false;
  if (extension == "orn") {
    loaded = model.readOrn() >= 0;
  } else if (extension == "wrl") {
    loaded = model.readVrml() >= 0;
  } else {
    std::printf("Couldn't open file %s: not a .orn or .wrl file\n", path);
    return 1;
  }
  if (!loaded) return 1;
  const double loadMs = millisecondsSince(start);
  // Peak resident set of the process so far: the load's peak, before the
  // window and the GL driver add their own.
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  const long loadPeakKiB = usage.ru_maxrss;

  const Clock::time_point shown = Clock::now();
  Fl_Gl_Window* window = new Fl_Gl_Window(640, 480, "show_file");
  window->mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
  window->end();
  window->show();
  while (!window->shown()) Fl::wait(0.01);
  Fl::flush();
  window->make_current();
  const Clock::time_point drawn = Clock::now();
  drawFrame(model, window->w(), window->h());
  const double drawMs = millisecondsSince(drawn);
  window->swap_buffers();
  const double windowMs = millisecondsSince(shown) - drawMs;

  long triangles = 0;
  for (int g = 0; g + 1 < model.groupCount; ++g) triangles += model.triangleCount[g];
  std::printf("show_file: %d vertices, %ld triangles in coloured groups; load %.1f ms, window %.1f ms, "
              "frame %.1f ms\n",
              model.vertexCount, triangles, loadMs, windowMs, drawMs);
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("show_file: peak RSS after the load %ld KiB, after the frame %ld KiB; model arrays %zu KiB\n",
              loadPeakKiB, usage.ru_maxrss, model.geometryBytes() / 1024);
  delete window;
  return 0;
}
