// Draws one frame of an empty scene into a real GL window, then drops the
// only pointer to a SurfaceView. LeakSanitizer must report it at exit: if a
// change to the sanitizer options (or to the suppressions) stops that, the
// stage would no longer catch the project's own leaks.
#include "GlTestContext.h"
#include "SurfaceView.h"

#include <cstdio>
#include <cstdlib>

namespace {
// Not inlined, so that the leak report names this frame.
__attribute__((noinline)) void leakSurfaceViewOnPurpose() {
  auto* view = new SurfaceView();
  view->reshape(64, 64);
  view->drawScene(0, 0);
  std::printf("canary: one frame drawn, %p dropped\n", static_cast<void*>(view));
  view = nullptr;
}
} // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::puts("canary: needs an X display (run under Xvfb)");
    return 1;
  }
  {
    GlTestContext context(64, 64);
    initGlState();
    leakSurfaceViewOnPurpose();
  }
  return 0;
}
