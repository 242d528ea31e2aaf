#include "Picture.h"

#include "SurfaceView.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

namespace {

// The increment that turns the scene by `degrees` about a screen axis (the
// trackball's matrix turns by minus the quaternion's angle).
Quaternion screenTurn(float axisX, float axisY, float degrees) {
  const float half = -degrees * static_cast<float>(M_PI) / 360.0f;
  Quaternion q;
  q.x = axisX * std::sin(half);
  q.y = axisY * std::sin(half);
  q.z = 0;
  q.w = std::cos(half);
  return q;
}

} // namespace

std::vector<Tile> planTiles(int width, int height, int tileWidth, int tileHeight) {
  std::vector<Tile> tiles;
  for (int y = 0; y < height; y += tileHeight)
    for (int x = 0; x < width; x += tileWidth)
      tiles.push_back({x, y, std::min(tileWidth, width - x), std::min(tileHeight, height - y)});
  return tiles;
}

void chooseTileSize(const OffscreenContext& context, int width, int height, int tileLimit, int& tileWidth,
                    int& tileHeight) {
  tileWidth = std::min(width, context.maxBufferWidth());
  tileHeight = std::min(height, context.maxBufferHeight());
  if (tileLimit > 0) {
    tileWidth = std::min(tileWidth, tileLimit);
    tileHeight = std::min(tileHeight, tileLimit);
  }
  const long rows = std::max(1L, kMaxTilePixels / std::max(1, tileWidth));
  tileHeight = static_cast<int>(std::min<long>(tileHeight, rows));
  tileWidth = std::max(1, tileWidth);
  tileHeight = std::max(1, tileHeight);
}

Quaternion viewOrientation(float azimuth, float elevation) {
  Quaternion q = homeOrientation();
  // Walking right turns the scene left about the vertical axis; walking up
  // tips its top toward the camera.
  composeRotation(screenTurn(0, 1, -azimuth), q, q);
  composeRotation(screenTurn(1, 0, elevation), q, q);
  return q;
}

void drawPicture(OffscreenContext& context, SurfaceView& view, int width, int height, Image& image) {
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);

  for (const Tile& tile : planTiles(width, height, context.width(), context.height())) {
    // The whole window, moved so that this tile's corner is the buffer's.
    view.tileX = tile.x;
    view.tileY = tile.y;
    view.reshape(width, height);
    // The gradient paints only what its quad covers (up to 1.2 times as wide
    // as high): the rest shows the plain colour, never an earlier tile.
    glClearColor(view.backgroundColour[0], view.backgroundColour[1], view.backgroundColour[2], 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    view.drawScene(0.0f, 0.0f);
    glFinish();

    const uint8_t* pixels = context.pixels();
    for (int row = 0; row < tile.height; ++row) {
      const uint8_t* from = pixels + static_cast<size_t>(row) * static_cast<size_t>(context.width()) * 4;
      // Buffer rows are bottom first, picture rows top first.
      const size_t pictureRow = static_cast<size_t>(height - 1 - (tile.y + row));
      uint8_t* to = image.rgb.data() + (pictureRow * static_cast<size_t>(width) + static_cast<size_t>(tile.x)) * 3;
      for (int column = 0; column < tile.width; ++column) {
        to[3 * column + 0] = from[4 * column + 0];
        to[3 * column + 1] = from[4 * column + 1];
        to[3 * column + 2] = from[4 * column + 2];
      }
    }
  }
  view.tileX = 0;
  view.tileY = 0;
}

} // namespace render
