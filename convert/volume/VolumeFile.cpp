#include "VolumeFile.h"

#include "FileBytes.h"

#include <teem/nrrd.h>

#include <nifti2_io.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace convert {

namespace {

std::string teemError() {
  char* text = biffGetDone(NRRD);
  std::string message = text ? text : "";
  std::free(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  // teem stacks one line per function; the deepest (last) says what is wrong.
  const size_t cut = message.rfind('\n');
  if (cut != std::string::npos) message = message.substr(cut + 1);
  const size_t colon = message.find("] ");
  if (message.size() > 0 && message[0] == '[' && colon != std::string::npos) message = message.substr(colon + 2);
  return message.empty() ? "damaged NRRD file" : message;
}

struct NrrdOwner {
  Nrrd* nrrd = nrrdNew();
  NrrdIoState* io = nrrdIoStateNew();
  ~NrrdOwner() {
    nrrdNuke(nrrd);
    nrrdIoStateNix(io);
  }
};

bool checkSizes(const size_t dims[3], std::string& error) {
  size_t voxels = 1;
  for (int a = 0; a < 3; ++a) {
    if (dims[a] == 0) {
      error = "the volume has no voxels along axis " + std::to_string(a);
      return false;
    }
    if (dims[a] > Volume::kMaxVoxels || voxels > Volume::kMaxVoxels / dims[a]) {
      error = "the volume has more than " + std::to_string(Volume::kMaxVoxels) + " voxels";
      return false;
    }
    voxels *= dims[a];
  }
  return true;
}

bool readNrrd(const std::string& path, Volume& volume, std::string& error) {
  NrrdOwner header;
  nrrdIoStateSet(header.io, nrrdIoStateSkipData, 1);
  if (nrrdLoad(header.nrrd, path.c_str(), header.io)) {
    error = "not read as NRRD: " + teemError();
    return false;
  }
  const Nrrd* h = header.nrrd;
  if (h->dim != 3) {
    error = "the NRRD volume has " + std::to_string(h->dim) + " axes; a section volume has 3 (scalar voxels)";
    return false;
  }
  if (h->type <= nrrdTypeUnknown || h->type >= nrrdTypeBlock) {
    error = "the NRRD voxels are not numbers";
    return false;
  }
  for (int a = 0; a < 3; ++a) volume.dims[a] = h->axis[a].size;
  if (!checkSizes(volume.dims, error)) return false;

  // Index to world: the space directions and origin when the file names a
  // space, else the axis spacings from the origin.
  if (h->spaceDim == 3) {
    for (int a = 0; a < 3; ++a) {
      for (int r = 0; r < 3; ++r) volume.indexToWorld[r][a] = h->axis[a].spaceDirection[r];
    }
    for (int r = 0; r < 3; ++r) volume.indexToWorld[r][3] = std::isnan(h->spaceOrigin[r]) ? 0.0 : h->spaceOrigin[r];
  } else if (h->spaceDim == 0) {
    for (int a = 0; a < 3; ++a) {
      const double spacing = h->axis[a].spacing;
      for (int r = 0; r < 3; ++r) volume.indexToWorld[r][a] = r == a ? (std::isnan(spacing) ? 1.0 : spacing) : 0.0;
      volume.indexToWorld[a][3] = 0.0;
    }
  } else {
    error = "the NRRD space has " + std::to_string(h->spaceDim) + " dimensions, not 3";
    return false;
  }

  NrrdOwner full;
  if (nrrdLoad(full.nrrd, path.c_str(), full.io)) {
    error = "the NRRD data cannot be read: " + teemError();
    return false;
  }
  const Nrrd* n = full.nrrd;
  if (n->dim != 3 || n->axis[0].size != volume.dims[0] || n->axis[1].size != volume.dims[1] ||
      n->axis[2].size != volume.dims[2] || n->type != h->type || !n->data) {
    error = "the NRRD file changed while it was read";
    return false;
  }
  const size_t count = volume.dims[0] * volume.dims[1] * volume.dims[2];
  volume.values.resize(count);
  double (*lookup)(const void*, size_t) = nrrdDLookup[n->type];
  for (size_t i = 0; i < count; ++i) volume.values[i] = static_cast<float>(lookup(n->data, i));
  return true;
}

struct NiftiOwner {
  nifti_image* image = nullptr;
  ~NiftiOwner() {
    if (image) nifti_image_free(image);
  }
};

template <class T>
void copyValues(const void* data, size_t count, double slope, double intercept, std::vector<float>& out) {
  const T* p = static_cast<const T*>(data);
  out.resize(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(static_cast<double>(p[i]) * slope + intercept);
}

bool readNifti(const std::string& path, Volume& volume, std::string& error) {
  nifti_set_debug_level(0);
  NiftiOwner owner;
  owner.image = nifti_image_read(path.c_str(), 0); // the header only
  nifti_image* image = owner.image;
  if (!image) {
    error = "not read as NIfTI (a damaged or unknown header)";
    return false;
  }
  if (image->ndim < 1 || image->ndim > 7) {
    error = "the NIfTI header gives " + std::to_string(image->ndim) + " dimensions";
    return false;
  }
  for (int64_t d = 4; d <= image->ndim; ++d)
    if (image->dim[d] > 1) {
      error = "the NIfTI image has " + std::to_string(image->ndim) + " dimensions; a section volume is one 3-D volume";
      return false;
    }
  const int64_t sizes[3] = {image->nx, image->ny, image->nz};
  for (int a = 0; a < 3; ++a) {
    if (sizes[a] < 1) {
      error = "the NIfTI image has no voxels along axis " + std::to_string(a);
      return false;
    }
    volume.dims[a] = static_cast<size_t>(sizes[a]);
  }
  if (!checkSizes(volume.dims, error)) return false;

  // The sform if set, else the qform, else the voxel sizes (old ANALYZE files).
  if (image->sform_code > 0) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) volume.indexToWorld[r][c] = image->sto_xyz.m[r][c];
  } else if (image->qform_code > 0) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) volume.indexToWorld[r][c] = image->qto_xyz.m[r][c];
  } else {
    const double sizesMm[3] = {image->dx, image->dy, image->dz};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) volume.indexToWorld[r][c] = r == c ? (sizesMm[r] > 0 ? sizesMm[r] : 1.0) : 0.0;
  }

  if (nifti_image_load(image) != 0 || !image->data) {
    error = "the NIfTI voxel data cannot be read (the file is short or damaged)";
    return false;
  }
  double slope = image->scl_slope, intercept = image->scl_inter;
  if (!(slope != 0) || !std::isfinite(slope) || !std::isfinite(intercept)) {
    slope = 1;
    intercept = 0;
  }
  const size_t count = volume.dims[0] * volume.dims[1] * volume.dims[2];
  switch (image->datatype) {
  case DT_UINT8: copyValues<uint8_t>(image->data, count, slope, intercept, volume.values); break;
  case DT_INT8: copyValues<int8_t>(image->data, count, slope, intercept, volume.values); break;
  case DT_UINT16: copyValues<uint16_t>(image->data, count, slope, intercept, volume.values); break;
  case DT_INT16: copyValues<int16_t>(image->data, count, slope, intercept, volume.values); break;
  case DT_UINT32: copyValues<uint32_t>(image->data, count, slope, intercept, volume.values); break;
  case DT_INT32: copyValues<int32_t>(image->data, count, slope, intercept, volume.values); break;
  case DT_UINT64: copyValues<uint64_t>(image->data, count, slope, intercept, volume.values); break;
  case DT_INT64: copyValues<int64_t>(image->data, count, slope, intercept, volume.values); break;
  case DT_FLOAT32: copyValues<float>(image->data, count, slope, intercept, volume.values); break;
  case DT_FLOAT64: copyValues<double>(image->data, count, slope, intercept, volume.values); break;
  default:
    error = std::string("the NIfTI voxels are of type ") + nifti_datatype_string(image->datatype) +
            "; a section volume needs one number per voxel";
    return false;
  }
  return true;
}

bool isNrrd(const std::string& head) { return head.compare(0, 4, "NRRD") == 0; }

} // namespace

bool readVolumeFile(const std::string& path, Volume& volume, std::string& error) {
  volume = Volume{};
  std::string head;
  if (!readFileHead(path.c_str(), 8, head, error)) return false;
  const bool ok = isNrrd(head) ? readNrrd(path, volume, error)
                                                                      : readNifti(path, volume, error);
  if (!ok) {
    volume = Volume{};
    return false;
  }
  // The map must be finite and invertible, or nothing can be placed.
  const double(*m)[4] = volume.indexToWorld;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m[r][c])) {
        error = "the volume's index-to-world map is not finite";
        volume = Volume{};
        return false;
      }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!(std::fabs(det) > 1e-30)) {
    error = "the volume's voxel axes are degenerate (zero voxel size)";
    volume = Volume{};
    return false;
  }
  return true;
}

} // namespace convert
