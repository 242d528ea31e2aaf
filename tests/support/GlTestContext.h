#pragma once
// A real GL context for tests: a shown Fl_Gl_Window on the test's X display
// (Xvfb), made current so that a test can draw and read the pixels back.
#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/gl.h>

#include <array>
#include <memory>

class GlTestContext {
public:
  explicit GlTestContext(int w = 200, int h = 200) : window_(new Fl_Gl_Window(w, h, "gl test")) {
    window_->mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    window_->end();
    window_->show();
    while (!window_->shown()) Fl::wait(0.01);
    Fl::flush();
    window_->make_current();
    glViewport(0, 0, w, h);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
  }
  ~GlTestContext() { delete window_; }
  GlTestContext(const GlTestContext&) = delete;
  GlTestContext& operator=(const GlTestContext&) = delete;

  Fl_Gl_Window* window() const { return window_; }
  int width() const { return window_->w(); }
  int height() const { return window_->h(); }

  // RGB of pixel (x, y), y counted from the bottom as GL does.
  std::array<unsigned char, 3> pixel(int x, int y) const {
    glFinish();
    std::array<unsigned char, 4> rgba{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return {rgba[0], rgba[1], rgba[2]};
  }

private:
  Fl_Gl_Window* window_;
};
