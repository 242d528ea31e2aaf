#pragma once
// The GL side of the section volume, shared by the viewer's Sections
// controls and the offscreen pictures: reading the teaching model's volume
// with its fixed grid, and building the texture of one section.
#include "LoadFault.h"

#include <iostream>
#include <string>

class SurfaceView;

// Reads the section file `path` with the teaching model's fixed grid
// (TeachingSetLayout.h) through SurfaceView::readSections, then makes the
// empty texture tables (one name per section, 0 = not built yet). Returns 0,
// or -1 when the read fails (no volume is held then). Console lines go to
// `console`; an unreadable file's error-window line to `fault`.
int readTeachingSections(SurfaceView& view, const std::string& path, std::ostream& console = std::cout,
                         LoadFault* fault = nullptr);

// Builds the texture of section k along `axis` (0 x, 1 y, 2 z) into the view's
// texture table, in the current GL context: the section's voxels as a
// GL_NEAREST mipmapped image. The volume must be loaded and k inside the axis.
// False (after "Wrong Data type!") when the data type is unknown; the name
// then stays in the table without an image.
bool makeSectionTexture(SurfaceView& view, int axis, int k);
