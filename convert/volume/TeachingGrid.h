#pragma once
// Resampling a volume into the teaching set's fixed section grid
// (TeachingSetLayout.h: 781 x 448 x 101 bytes, spacing 0.0253, 0.0253,
// 0.04, origin 0) and the frame rule that puts surfaces in the same place.
//
// The frame rule: model = scale * (world - corner). `world` is the volume
// file's world frame (NRRD space, NIfTI sform/qform) and the mesh files'
// coordinates alike; `corner` is the world point that lands on the grid's
// origin (by default the low corner of the volume's world box, so that the
// volume starts at the grid's corner); `scale` is model units per world
// unit. The grid's axes are the world axes: nothing is rotated. Grid voxel
// (i, j, k) takes the volume's value at the centre of its cell, model
// ((i + 0.5) sx, (j + 0.5) sy, (k + 0.5) sz), interpolated trilinearly; a
// cell whose centre lies outside the volume is 0 (black).
#include "VolumeFile.h"

#include <cstdint>
#include <vector>

namespace convert {

// The low and high corners of the volume's box in world coordinates: the
// box around the outer faces of its voxels.
void volumeWorldBox(const Volume& volume, double low[3], double high[3]);

// The grey window from the 1st to the 99th percentile of the voxel values
// (estimated from at most 4 Mi evenly spaced voxels; values that are not
// finite are left out). If they are equal, high is low + 1. False if the
// volume holds no finite value.
bool percentileWindow(const Volume& volume, double& low, double& high);

// The part (0 .. 1) of the box min .. max (model coordinates) that lies in
// the teaching grid; an axis on which the box is flat counts whole if it
// lies in the grid's span and not at all otherwise.
double boxPartInGrid(const float min[3], const float max[3]);

// The part (0 .. 1) of the model points (3 floats each) that fall inside
// the volume's voxels under the frame rule; at most 65,536 points, evenly
// spread, are looked at. 1 when there are no points.
double pointPartInVolume(const Volume& volume, const double corner[3], double scale, const std::vector<float>& points);

// The teaching grid's voxels: value v becomes 255 (v - low) / (high - low),
// rounded and clamped to 0 .. 255. x fastest, then y, then z.
std::vector<uint8_t> resampleToTeachingGrid(const Volume& volume, const double corner[3], double scale,
                                            double low, double high);

} // namespace convert
