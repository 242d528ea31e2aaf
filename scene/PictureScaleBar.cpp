// The scale bar of a picture: its layout, its letters, and its drawing into
// the picture's pixels.
#include "PictureScaleBar.h"
#include "SurfaceView.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// A teaching picture's bar is readable from this width on, one letter pixel
// per this many picture pixels of the shorter side.
constexpr double kPixelsPerLetterPixel = 250.0;
constexpr double kLongestShareOfWidth = 0.3;
constexpr double kShortestShareOfWidth = 0.05;
// Beyond these powers of ten a scene is no picture anyone measures.
constexpr int kPowerLimit = 12;

struct Letter {
  char c;
  unsigned char rows[kScaleLetterHeight];
};
const Letter kLetters[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x15, 0x15}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

void fillRect(int x, int y, int w, int h) {
  glVertex2i(x, y);
  glVertex2i(x + w, y);
  glVertex2i(x + w, y + h);
  glVertex2i(x, y + h);
}
} // namespace

const unsigned char *scaleLetter(char c) {
  for (const Letter &letter : kLetters)
    if (letter.c == c)
      return letter.rows;
  return nullptr;
}

PictureScaleBarLayout layoutPictureScaleBar(int width, int height, double pixelsPerUnit, bool millimetres) {
  PictureScaleBarLayout bar;
  if (width < 1 || height < 1 || !(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
    return bar;
  const double longest = kLongestShareOfWidth * width;
  if (pixelsPerUnit >= kShortestShareOfWidth * width && pixelsPerUnit <= longest) {
    bar.length = 1;
    bar.label = "1";
  } else {
    const int power = static_cast<int>(std::floor(std::log10(longest / pixelsPerUnit)));
    if (power < -kPowerLimit || power > kPowerLimit)
      return bar;
    const double scale = std::pow(10.0, power);
    for (int mantissa : {5, 2, 1}) {
      if (mantissa * scale * pixelsPerUnit <= longest) {
        bar.length = mantissa * scale;
        break;
      }
    }
    if (bar.length == 0)
      bar.length = scale; // rounding at the edge of a power
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::max(0, -power), bar.length);
    bar.label = text;
  }
  if (millimetres)
    bar.label += " mm";

  bar.unit = std::max(1, static_cast<int>(std::lround(std::min(width, height) / kPixelsPerLetterPixel)));
  const int u = bar.unit;
  bar.barPixels = std::max(1, static_cast<int>(std::lround(bar.length * pixelsPerUnit)));
  const int margin = 3 * u;
  const int gap = 3 * u;
  const int labelPixels = static_cast<int>(bar.label.size()) * kScaleLetterAdvance * u - u;
  // The bar's centre line a twentieth of the height above the bottom, with
  // room for the ticks and the label below it.
  bar.barY = std::max(margin + 3 * u, static_cast<int>(std::lround(0.05 * height)));
  bar.labelY = bar.barY - 3 * u;

  auto place = [&](int group) {
    int x = width / 2;
    if (x + group > width - margin)
      x = width - margin - group;
    return x;
  };
  bar.labelShown = true;
  bar.barX = place(bar.barPixels + gap + labelPixels);
  if (bar.barX < margin) {
    // Too narrow for the label: the bar alone, if it fits.
    bar.labelShown = false;
    bar.barX = place(bar.barPixels);
    if (bar.barX < 0)
      return bar;
  }
  bar.labelX = bar.barX + bar.barPixels + gap;
  bar.shown = true;
  return bar;
}

void SurfaceView::drawPictureScaleBar() {
  const int drawnHeight = height == 0 ? 1 : height;
  const double depth = -double(distance);
  if (!(depth > 0))
    return;
  // One model unit at the depth of the scene's centre, 45° field of view.
  const double pixelsPerUnit = drawnHeight / (2.0 * depth * std::tan(22.5 * M_PI / 180.0));
  const PictureScaleBarLayout bar = layoutPictureScaleBar(width, drawnHeight, pixelsPerUnit, showScaleLabel);
  if (!bar.shown)
    return;

  // An overlay on the picture: neither lit nor depth-tested nor cut.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  for (int a = 0; a < 3; ++a)
    glDisable(GL_CLIP_PLANE0 + a);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Picture pixels; the viewport (moved for the tile being drawn) maps them.
  glOrtho(0, width, 0, drawnHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  // Dark on a light background, white on a dark one; the gradient is pale
  // at the bottom, where the bar stands.
  const float *under = gradientBackground ? kGradientBottom : backgroundColour;
  const float lightness = 0.299f * under[0] + 0.587f * under[1] + 0.114f * under[2];
  const float ink = lightness > 0.5f ? 0.0f : 1.0f;
  glColor3f(ink, ink, ink);

  const int u = bar.unit;
  glBegin(GL_QUADS);
  fillRect(bar.barX, bar.barY, bar.barPixels, u);
  fillRect(bar.barX, bar.barY - 3 * u, u, 7 * u);
  fillRect(bar.barX + bar.barPixels - u, bar.barY - 3 * u, u, 7 * u);
  if (bar.labelShown) {
    int x = bar.labelX;
    for (char c : bar.label) {
      if (const unsigned char *rows = scaleLetter(c)) {
        for (int row = 0; row < kScaleLetterHeight; ++row)
          for (int column = 0; column < kScaleLetterWidth; ++column)
            if (rows[row] & (0x10 >> column))
              fillRect(x + column * u, bar.labelY + (kScaleLetterHeight - 1 - row) * u, u, u);
      }
      x += kScaleLetterAdvance * u;
    }
  }
  glEnd();

  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
}
