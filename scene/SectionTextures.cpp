/*
 * Builds one GL texture from one slice of the section volume in view.sectionData, whose voxels run
 * x fastest, then y, then z. A new texture name goes into the view's table, and the data type
 * gives the bytes per voxel. The slice becomes a row-major image, either pointed to directly or
 * gathered into a buffer, and is uploaded as mipmaps.
 */
#include "SectionTextures.h"

#include "SectionVolume.h"
#include "SurfaceView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <vector>

bool makeSectionTexture(SurfaceView& view, int axis, int k) {
  GLuint name = 0;
  glGenTextures(1, &name);
  // The name is stored before the data type is checked, so a failed call still leaves it in the
  // table.
  view.sectionTextures[axis][static_cast<size_t>(k)] = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  const int perVoxel = sectionBytesPerVoxel(view.dataType);
  if (perVoxel == 0) {
    std::cout << "Wrong Data type!" << std::endl;
    return false;
  }
  const size_t dx = static_cast<size_t>(view.dims[0]);
  const size_t dy = static_cast<size_t>(view.dims[1]);
  const size_t dz = static_cast<size_t>(view.dims[2]);
  const size_t per = static_cast<size_t>(perVoxel);
  const size_t kk = static_cast<size_t>(k);
  const uint8_t* data = view.sectionData.data();

  size_t width = 0, height = 0;
  const uint8_t* image = nullptr;
  std::vector<uint8_t> gathered;
  if (axis == 2) {
    // A z slice is already a row-major image.
    width = dx;
    height = dy;
    // A z slice is contiguous, starting k * dx * dy voxels into the volume.
    image = data + kk * dx * dy * per;
  } else if (axis == 0) {
    // Texel (c, r) is voxel (k, r, c).
    width = dz;
    height = dy;
    gathered.resize(width * height * per);
    for (size_t r = 0; r < height; ++r)
      for (size_t c = 0; c < width; ++c)
        std::memcpy(&gathered[(r * width + c) * per], data + ((c * dy + r) * dx + kk) * per, per);
    image = gathered.data();
  } else {
    // Texel (c, r) is voxel (c, k, r).
    width = dx;
    height = dz;
    gathered.resize(width * height * per);
    for (size_t r = 0; r < height; ++r)
      std::memcpy(&gathered[r * width * per], data + ((r * dy + kk) * dx) * per, width * per);
    image = gathered.data();
  }

  // Rows are packed without padding (a z row is 781 texels).
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // With one byte per voxel, GL_LUMINANCE input and internal format 3 spread each byte into equal
  // red, green and blue, which gives grey.
  const bool bytes = perVoxel == 1;
  gluBuild2DMipmaps(GL_TEXTURE_2D, bytes ? 3 : GL_RGB, static_cast<GLint>(width), static_cast<GLint>(height),
                    bytes ? GL_LUMINANCE : GL_RGB, GL_UNSIGNED_BYTE, image);
  return true;
}
