#pragma once
// Sizes of the raw section volume, shared by the reader and the commands.
#include <cstdint>

class SurfaceView;

// Bytes per voxel for a data type: 1 for bytes, 3 for RGB, 0 for anything else.
int sectionBytesPerVoxel(int dataType);

// The size in bytes of a volume of `dims` voxels of `dataType`, computed in
// 64 bits; 0 when a dimension is not positive or the type is unknown.
uint64_t sectionVolumeBytes(const int dims[3], int dataType);
