#pragma once
// One frame of a SurfaceView drawn offscreen into a picture, tile by tile
// when the picture is larger than one GL buffer may be.
#include "OffscreenContext.h"
#include "PngFile.h"
#include "Trackball.h"

#include <vector>

class SurfaceView;

namespace render {

// Each tile's buffer holds at most this many pixels, so that a large picture
// needs little more memory than the picture itself.
constexpr long kMaxTilePixels = 4096L * 4096L;

struct Tile {
  int x, y, width, height; // lower-left corner and size, in picture pixels
};

// Tiles of at most tileWidth × tileHeight covering width × height, row by
// row from the bottom (the scale bar's strip lies in the first row).
std::vector<Tile> planTiles(int width, int height, int tileWidth, int tileHeight);

// The buffer size for width × height pictures: the GL limits of `context`,
// kMaxTilePixels and, if not 0, tileLimit per side.
void chooseTileSize(const OffscreenContext& context, int width, int height, int tileLimit, int& tileWidth,
                    int& tileHeight);

// The home orientation seen from a camera that walked `azimuth` degrees to
// the right around the scene, then `elevation` degrees up: the scene turns
// about the screen's vertical axis, then about its horizontal axis.
Quaternion viewOrientation(float azimuth, float elevation);

// Draws one frame of `view` with its own camera, orientation and background
// as a width × height picture. The context's buffer must have the tile size
// chosen for this picture size, and the view's GL state must be set up.
void drawPicture(OffscreenContext& context, SurfaceView& view, int width, int height, Image& image);

} // namespace render
