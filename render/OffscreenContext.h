#pragma once
// A GL context with no display: Mesa's OSMesa draws into a buffer in this
// process's memory. The program must link libOSMesa before libGL, or its GL
// calls go to a libGL that has no current context (create() detects that).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render {

class OffscreenContext {
public:
  // An RGBA context with a 24-bit depth buffer, current on return, drawing
  // into a 1 × 1 buffer until resize(). Null with `error` set when OSMesa
  // makes no context or a cleared pixel does not change.
  static std::unique_ptr<OffscreenContext> create(std::string& error);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  // Draws into a new buffer of w × h pixels from now on (textures and GL
  // state are kept). False with `error` set if OSMesa refuses the size.
  bool resize(int w, int h, std::string& error);

  int width() const { return width_; }
  int height() const { return height_; }
  // What the last frame drew (call after glFinish): RGBA, rows bottom first.
  const uint8_t* pixels() const { return buffer_.data(); }

  // The largest window GL can map (GL_MAX_VIEWPORT_DIMS) and the largest
  // buffer OSMesa draws into.
  int maxViewportWidth() const { return maxViewport_[0]; }
  int maxViewportHeight() const { return maxViewport_[1]; }
  int maxBufferWidth() const { return maxBuffer_[0]; }
  int maxBufferHeight() const { return maxBuffer_[1]; }

private:
  OffscreenContext() = default;
  void* context_ = nullptr; // OSMesaContext
  std::vector<uint8_t> buffer_;
  int width_ = 0, height_ = 0;
  int maxViewport_[2] = {0, 0};
  int maxBuffer_[2] = {0, 0};
};

} // namespace render
