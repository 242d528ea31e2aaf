#pragma once
// The GL side of the section volume, shared by the viewer's Sections
// controls and the offscreen pictures: building the texture of one section.

class SurfaceView;

// Builds the texture of section k along `axis` (0 x, 1 y, 2 z) into the view's
// texture table, in the current GL context: the section's voxels as a
// GL_NEAREST mipmapped image. The volume must be loaded and k inside the axis.
// False (after "Wrong Data type!") when the data type is unknown; the name
// then stays in the table without an image.
bool makeSectionTexture(SurfaceView& view, int axis, int k);
