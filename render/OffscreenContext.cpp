#include "OffscreenContext.h"

#include <GL/osmesa.h>

#include <new>

namespace render {

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string& error) {
  std::unique_ptr<OffscreenContext> made(new OffscreenContext);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  if (!context) {
    error = "OSMesa could not make a GL context";
    return nullptr;
  }
  made->context_ = context;
  if (!made->resize(1, 1, error)) return nullptr;

  // A context that takes the calls but draws nothing (libGL reached first)
  // would give black pictures: a cleared pixel must really change.
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  if (!glGetString(GL_RENDERER) || made->buffer_[0] != 255) {
    error = "GL calls do not reach OSMesa (libOSMesa must come before libGL when linking)";
    return nullptr;
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  made->maxViewport_[0] = viewport[0];
  made->maxViewport_[1] = viewport[1];
  OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &made->maxBuffer_[0]);
  OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &made->maxBuffer_[1]);
  return made;
}

OffscreenContext::~OffscreenContext() {
  if (context_) OSMesaDestroyContext(static_cast<OSMesaContext>(context_));
}

bool OffscreenContext::resize(int w, int h, std::string& error) {
  // The context keeps drawing into the old buffer until the new one is taken.
  std::vector<uint8_t> next;
  try {
    next.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  } catch (const std::bad_alloc&) {
    error = "not enough memory for a " + std::to_string(w) + "x" + std::to_string(h) + " drawing buffer";
    return false;
  }
  if (!OSMesaMakeCurrent(static_cast<OSMesaContext>(context_), next.data(), GL_UNSIGNED_BYTE, w, h)) {
    error = "OSMesa refused a " + std::to_string(w) + "x" + std::to_string(h) + " drawing buffer";
    return false;
  }
  buffer_.swap(next);
  width_ = w;
  height_ = h;
  return true;
}

} // namespace render
