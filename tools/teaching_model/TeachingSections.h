#pragma once
// Grey-level sections of the teaching model, made from the same shapes as
// its surfaces: fluid dark, membranes and bone bright, soft tissue grey, with
// a mild fixed-seed texture so that it reads like a histological stain.
// Layout: one byte a voxel, x fastest, then y, then z.
#include "Vec3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace teaching {

// Where a voxel is sampled: the middle of its cell in x and y, and in z the
// height at which the viewer shows its slice.
Vec3 voxelPosition(int x, int y, int z);
// The voxel whose sample point lies nearest to p; false outside the volume.
bool voxelNear(Vec3 p, size_t& index);

std::vector<uint8_t> buildSectionVolume();

} // namespace teaching
