/*
 * Reads a NRRD or NIfTI scalar volume into a Volume: float values with x fastest and a 3 x 4
 * index-to-world map. readVolumeFile chooses the reader from the first 8 bytes, uses the file name
 * only to choose NIfTI or to word the error, and then refuses maps that are not finite or are
 * near-singular; on every failure the volume is reset. readNrrd loads the file twice, once without
 * data to check sizes, type and space and once in full, and then checks that both agree. readNifti
 * reads the header, takes sform, qform or voxel sizes, then loads the data and applies scl
 * scaling. teemError and checkNrrdSizes reword teem's faults for the user.
 */
#include "VolumeFile.h"

#include "FileBytes.h"

#include <teem/nrrd.h>

#include <nifti2_io.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace convert {

namespace {

// What teem says, in words for the user: teem stacks one line per function,
// "[nrrd] functionName: what", the deepest last; the deepest says what is
// wrong, and the function names mean nothing to the user.
std::string teemError() {
  // biffGetDone hands over a malloc'd copy and clears the NRRD error stack, hence the free below.
  char* text = biffGetDone(NRRD);
  std::string message = text ? text : "";
  std::free(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  // Only the last, deepest line is kept.
  const size_t cut = message.rfind('\n');
  if (cut != std::string::npos) message = message.substr(cut + 1);
  const size_t bracket = message.find("] ");
  // Drops the leading "[nrrd] " tag.
  if (!message.empty() && message[0] == '[' && bracket != std::string::npos) message = message.substr(bracket + 2);
  // Measures a leading identifier; if ": " follows it, it is the function name, kept to classify
  // the fault and removed from the text.
  size_t name = 0;
  while (name < message.size() && (std::isalnum(static_cast<unsigned char>(message[name])) || message[name] == '_'))
    ++name;
  std::string function;
  if (name > 0 && message.compare(name, 2, ": ") == 0) {
    function = message.substr(0, name);
    message = message.substr(name + 2);
  }
  while (!message.empty() && (message.back() == '!' || message.back() == '.')) message.pop_back();
  // The faults a user meets, in plain words.
  unsigned long long got = 0, size = 0, wanted = 0;
  // Two wordings of teem's short-read message are accepted; both become the voxel counts in plain
  // words.
  if (std::sscanf(message.c_str(), "fread got only %llu %llu-sized things, not %llu", &got, &size, &wanted) == 3 ||
      std::sscanf(message.c_str(), "fread got only %llu %llu-byte things, not %llu", &got, &size, &wanted) == 3)
    return "the voxel data end early: the file holds " + std::to_string(got) + " of the " + std::to_string(wanted) +
           " voxels that its sizes and type call for";
  if (function.find("Gzip") != std::string::npos || function.find("Bzip") != std::string::npos ||
      message.find("gz") != std::string::npos || message.find("zlib") != std::string::npos)
    return "the compressed voxel data are damaged or end early";
  // teem parses each header field in a function named after it, so
  // "_nrrdReadNrrdParse_space_directions" becomes the line name "space directions".
  const std::string field = "_nrrdReadNrrdParse_";
  if (function.compare(0, field.size(), field) == 0) {
    std::string line = function.substr(field.size());
    std::replace(line.begin(), line.end(), '_', ' ');
    return "the NRRD header's \"" + line + ":\" line: " + message;
  }
  if (function == "_nrrdHeaderCheck") return "the NRRD header is incomplete: " + message;
  return message.empty() ? "the NRRD file is damaged" : "the NRRD file cannot be read: " + message;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool endsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// The header's "sizes:" line, checked before teem reads it: teem reports a
// negative or missing size as "size is zero", which sends the user looking
// in the wrong place. Empty when the line is sound or absent (teem then
// says what is missing).
std::string checkNrrdSizes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "";
  char line[4096];
  std::string problem;
  // A header is at most a few hundred lines; the data start at the blank line.
  for (int n = 0; n < 1000 && std::fgets(line, sizeof line, file); ++n) {
    // fgets keeps the newline, so a blank line (LF or CRLF) ends the header.
    if (line[0] == '\n' || (line[0] == '\r' && line[1] == '\n')) break;
    if (std::strncmp(line, "sizes:", 6) != 0) continue;
    std::istringstream words(line + 6);
    std::string word;
    for (int axis = 0; words >> word; ++axis) {
      char* end = nullptr;
      errno = 0;
      const long long value = std::strtoll(word.c_str(), &end, 10);
      // Refuses trailing characters, overflow, zero and negatives, such as "12x", "-3" or "0".
      if (*end != '\0' || errno != 0 || value < 1) {
        problem = "the header's sizes line gives " + word + " for axis " + std::to_string(axis) +
                  "; each size is a whole number of voxels, 1 or more";
        break;
      }
    }
    // Only the first sizes line is examined.
    break;
  }
  std::fclose(file);
  return problem;
}

// Frees the Nrrd and its io state on every return path of readNrrd.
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
    // Checks voxels * dims[a] <= kMaxVoxels by division before multiplying, so the product cannot
    // overflow.
    if (dims[a] > Volume::kMaxVoxels || voxels > Volume::kMaxVoxels / dims[a]) {
      error = "the volume has more than " + std::to_string(Volume::kMaxVoxels) + " voxels";
      return false;
    }
    voxels *= dims[a];
  }
  return true;
}

bool readNrrd(const std::string& path, Volume& volume, std::string& error) {
  error = checkNrrdSizes(path);
  if (!error.empty()) return false;
  NrrdOwner header;
  // The first pass reads the header only, so size, type and space faults are reported before any
  // data are read.
  nrrdIoStateSet(header.io, nrrdIoStateSkipData, 1);
  if (nrrdLoad(header.nrrd, path.c_str(), header.io)) {
    error = teemError();
    return false;
  }
  const Nrrd* h = header.nrrd;
  if (h->dim != 3) {
    error = "the NRRD volume has " + std::to_string(h->dim) + (h->dim == 1 ? " axis" : " axes") +
            "; a section volume has 3 (scalar voxels)";
    return false;
  }
  // The range leaves out the unknown and block types; the rest are numeric types that nrrdDLookup
  // converts.
  if (h->type <= nrrdTypeUnknown || h->type >= nrrdTypeBlock) {
    error = "the NRRD voxels are not numbers";
    return false;
  }
  for (int a = 0; a < 3; ++a) volume.dims[a] = h->axis[a].size;
  if (!checkSizes(volume.dims, error)) return false;

  // Index to world: the space directions and origin when the file names a
  // space, else the axis spacings from the origin. The world is NIfTI's
  // right-anterior-superior frame, so that a scan placed the same way as
  // NRRD and as NIfTI lands in one place: a left-posterior-superior space
  // (DICOM's, and the old scanner-xyz with a patient lying as usual) has x
  // and y turned round, a left-anterior-superior one x. Spaces without
  // anatomical names are taken as they are.
  if (h->spaceDim == 3) {
    double sign[3] = {1, 1, 1};
    // sign applies to world row r, so both the direction vectors and the origin are flipped on x
    // and y for a left-posterior-superior or scanner-xyz space.
    if (h->space == nrrdSpaceLeftPosteriorSuperior || h->space == nrrdSpaceScannerXYZ) sign[0] = sign[1] = -1;
    if (h->space == nrrdSpaceLeftAnteriorSuperior) sign[0] = -1;
    for (int a = 0; a < 3; ++a) {
      for (int r = 0; r < 3; ++r) volume.indexToWorld[r][a] = sign[r] * h->axis[a].spaceDirection[r];
    }
    for (int r = 0; r < 3; ++r)
      volume.indexToWorld[r][3] = std::isnan(h->spaceOrigin[r]) ? 0.0 : sign[r] * h->spaceOrigin[r];
  } else if (h->spaceDim == 0) {
    for (int a = 0; a < 3; ++a) {
      const double spacing = h->axis[a].spacing;
      // Without a space the map is diagonal: the axis spacing, or 1 if unset, with the origin at
      // 0.
      for (int r = 0; r < 3; ++r) volume.indexToWorld[r][a] = r == a ? (std::isnan(spacing) ? 1.0 : spacing) : 0.0;
      volume.indexToWorld[a][3] = 0.0;
    }
  } else {
    error = "the NRRD space has " + std::to_string(h->spaceDim) +
            " dimensions (a space with time?); a section volume lies in a 3-D space";
    return false;
  }

  NrrdOwner full;
  if (nrrdLoad(full.nrrd, path.c_str(), full.io)) {
    error = teemError();
    return false;
  }
  const Nrrd* n = full.nrrd;
  // The file is opened again here, so the full load is checked against the header pass.
  if (n->dim != 3 || n->axis[0].size != volume.dims[0] || n->axis[1].size != volume.dims[1] ||
      n->axis[2].size != volume.dims[2] || n->type != h->type || !n->data) {
    error = "the NRRD file changed while it was read";
    return false;
  }
  const size_t count = volume.dims[0] * volume.dims[1] * volume.dims[2];
  volume.values.resize(count);
  // The per-type lookup reads element i as a double, so any numeric type becomes float.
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
  // Turns off the library's own diagnostic printing; faults are reported through error instead.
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
  // Dimensions 4 and up must each be 1: a 4-D image with one time point is accepted.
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
    // The sform, when set, wins over the qform.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) volume.indexToWorld[r][c] = image->sto_xyz.m[r][c];
  } else if (image->qform_code > 0) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) volume.indexToWorld[r][c] = image->qto_xyz.m[r][c];
  } else {
    // Voxel sizes that are zero or negative become 1.
    const double sizesMm[3] = {image->dx, image->dy, image->dz};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) volume.indexToWorld[r][c] = r == c ? (sizesMm[r] > 0 ? sizesMm[r] : 1.0) : 0.0;
  }

  if (nifti_image_load(image) != 0 || !image->data) {
    error = "the NIfTI voxel data cannot be read (the file is short or damaged)";
    return false;
  }
  double slope = image->scl_slope, intercept = image->scl_inter;
  // A slope of 0 means no scaling in NIfTI; NaN also fails the != 0 test and falls back to 1 and
  // 0.
  if (!(slope != 0) || !std::isfinite(slope) || !std::isfinite(intercept)) {
    slope = 1;
    intercept = 0;
  }
  // checkSizes bounded this product by kMaxVoxels, so it cannot overflow.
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

// A NIfTI-1/2 or ANALYZE header starts with its own size (348 or 540) in
// either byte order; gzip data may be a .nii.gz.
bool looksLikeNifti(const std::string& head) {
  // 0x1f 0x8b is the gzip signature; its contents are left to the NIfTI reader.
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f && static_cast<unsigned char>(head[1]) == 0x8b)
    return true;
  if (head.size() < 4) return false;
  const auto byte = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(head[static_cast<size_t>(i)])); };
  // The first four bytes read as a header size in both byte orders.
  const uint32_t little = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  const uint32_t big = byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
  return little == 348 || little == 540 || big == 348 || big == 540;
}

} // namespace

bool readVolumeFile(const std::string& path, Volume& volume, std::string& error) {
  // Cleared first so nothing from an earlier use survives a failure.
  volume = Volume{};
  std::string head;
  if (!readFileHead(path.c_str(), 8, head, error)) return false;
  // By content first; the name only says what the user meant, for the message.
  const std::string name = lowerCase(path);
  const bool namedNrrd = endsWith(name, ".nrrd") || endsWith(name, ".nhdr");
  const bool namedNifti = endsWith(name, ".nii") || endsWith(name, ".nii.gz") || endsWith(name, ".hdr") ||
                          endsWith(name, ".img") || endsWith(name, ".img.gz") || endsWith(name, ".hdr.gz");
  bool ok = false;
  // Content comes first: a NIfTI-looking name is tried only when the bytes are not NRRD, and a
  // NRRD name alone only shapes the error.
  if (isNrrd(head)) {
    ok = readNrrd(path, volume, error);
  } else if (looksLikeNifti(head) || (namedNifti && !namedNrrd)) {
    ok = readNifti(path, volume, error);
  } else if (namedNrrd) {
    error = "not a NRRD file: it does not start with \"NRRD\" (damaged, or another format under a .nrrd name)";
  } else {
    error = "neither a NRRD nor a NIfTI volume: the volume line takes .nrrd, .nhdr, .nii, .nii.gz or .hdr/.img files";
  }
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
  // Written as a negated test so NaN is refused too; past this bound invert3's division is
  // defined.
  if (!(std::fabs(det) > 1e-30)) {
    error = "the volume's voxel axes are degenerate (zero voxel size)";
    volume = Volume{};
    return false;
  }
  return true;
}

} // namespace convert
