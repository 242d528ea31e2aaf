#pragma once
// A scalar 3-D image volume read from a NRRD file (teem) or a NIfTI-1/2 file
// (nifti2), with the map from voxel index to the file's world coordinates.
#include <cstddef>
#include <string>
#include <vector>

namespace convert {

struct Volume {
  // At most this many voxels (2 GiB as floats): a bound on what a header may
  // make the reader allocate.
  static constexpr size_t kMaxVoxels = size_t{1} << 29;

  size_t dims[3] = {0, 0, 0};
  // world = indexToWorld * (i, j, k, 1): the centre of voxel (i, j, k), in
  // NIfTI's right-anterior-superior axes. NIfTI: the sform, else the qform,
  // else the voxel sizes; NRRD: space directions and space origin, those of
  // a left-posterior-superior (or scanner-xyz) space with x and y negated
  // and those of a left-anterior-superior one with x negated (or the axis
  // spacings from 0 when the file names no space).
  double indexToWorld[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // Voxel values (scaled by the NIfTI slope and intercept), x fastest.
  std::vector<float> values;

  float at(size_t i, size_t j, size_t k) const { return values[(k * dims[1] + j) * dims[0] + i]; }
};

// Reads a NRRD (.nrrd, .nhdr) or NIfTI (.nii, .nii.gz, .hdr/.img) file,
// chosen by its content, else by its name. False with `error` set, in
// words for the user, when the file is missing, not a volume, not
// three-dimensional (a 4-D file is refused), not scalar, larger than
// kMaxVoxels, damaged or short, or its index-to-world map is singular or
// not finite. The header is checked before the data are read.
bool readVolumeFile(const std::string& path, Volume& volume, std::string& error);

} // namespace convert
