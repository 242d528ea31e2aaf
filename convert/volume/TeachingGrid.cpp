/*
 * Carries out the frame rule declared in TeachingGrid.h by turning model coordinates into world
 * points, subtracting the map's translation and multiplying by the inverted 3 x 3 part to get
 * continuous voxel indices. volumeWorldBox gives the world extent from which a default corner can
 * be taken, and percentileWindow picks the grey window. resampleToTeachingGrid then walks every
 * grid cell, interpolating with sample and mapping the result to a byte. boxPartInGrid and
 * pointPartInVolume only measure how much of a mesh falls in the grid or in the volume; they read
 * no voxel values. invert3 relies on readVolumeFile having refused a map with |det| <= 1e-30.
 */
#include "TeachingGrid.h"

#include "TeachingSetLayout.h"

#include <algorithm>
#include <cmath>

namespace convert {

namespace {

// Inverse of the 3 x 3 part of the map (checked invertible by the reader).
void invert3(const double m[3][4], double inv[3][3]) {
  // Determinant by cofactor expansion along the first row; readVolumeFile has already refused a
  // near-zero value, so the divisions below are defined.
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // Each entry is a transposed cofactor over det. The translation column m[.][3] is never read, so
  // callers subtract it before multiplying.
  inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

// Trilinear value at continuous index u (voxel centres at integers); the
// caller has checked that u lies inside [-0.5, n - 0.5] on every axis.
float sample(const Volume& volume, const double u[3]) {
  size_t i0[3], i1[3];
  double f[3];
  for (int a = 0; a < 3; ++a) {
    const double last = static_cast<double>(volume.dims[a] - 1);
    // Clamping to the outermost centres gives the half-voxel rim the edge value instead of
    // extrapolating: u = -0.3 becomes 0 with f = 0.
    const double c = std::min(std::max(u[a], 0.0), last);
    const double fl = std::floor(c);
    i0[a] = static_cast<size_t>(fl);
    // At the last centre (c = n - 1, f = 0) the neighbour would be out of range, so it is clamped;
    // its weight there is 0.
    i1[a] = std::min(i0[a] + 1, volume.dims[a] - 1);
    f[a] = c - fl;
  }
  auto v = [&](size_t x, size_t y, size_t z) { return static_cast<double>(volume.at(x, y, z)); };
  // Interpolates along x on the four y/z edges, then along y, then along z. With f[0] = 0.25, c00
  // = 0.75 v(i0) + 0.25 v(i1).
  const double c00 = v(i0[0], i0[1], i0[2]) * (1 - f[0]) + v(i1[0], i0[1], i0[2]) * f[0];
  const double c10 = v(i0[0], i1[1], i0[2]) * (1 - f[0]) + v(i1[0], i1[1], i0[2]) * f[0];
  const double c01 = v(i0[0], i0[1], i1[2]) * (1 - f[0]) + v(i1[0], i0[1], i1[2]) * f[0];
  const double c11 = v(i0[0], i1[1], i1[2]) * (1 - f[0]) + v(i1[0], i1[1], i1[2]) * f[0];
  const double c0 = c00 * (1 - f[1]) + c10 * f[1];
  const double c1 = c01 * (1 - f[1]) + c11 * f[1];
  return static_cast<float>(c0 * (1 - f[2]) + c1 * f[2]);
}

} // namespace

void volumeWorldBox(const Volume& volume, double low[3], double high[3]) {
  const double(*m)[4] = volume.indexToWorld;
  for (int r = 0; r < 3; ++r) {
    low[r] = INFINITY;
    high[r] = -INFINITY;
  }
  // Bits 0, 1 and 2 of corner pick the low or high face on x, y and z; corner 5 (binary 101) is
  // high x, low y, high z. The map is affine, so the world extremes lie at these eight corners.
  for (int corner = 0; corner < 8; ++corner) {
    double index[3];
    for (int a = 0; a < 3; ++a)
      index[a] = (corner >> a & 1) ? static_cast<double>(volume.dims[a]) - 0.5 : -0.5;
    for (int r = 0; r < 3; ++r) {
      const double w = m[r][0] * index[0] + m[r][1] * index[1] + m[r][2] * index[2] + m[r][3];
      low[r] = std::min(low[r], w);
      high[r] = std::max(high[r], w);
    }
  }
}

double boxPartInGrid(const float min[3], const float max[3]) {
  double part = 1;
  for (int a = 0; a < 3; ++a) {
    // On axis a the grid spans origin .. origin + dims * spacing in model units.
    const double low = teaching_set::kSectionOrigin[a];
    const double high = low + teaching_set::kSectionDims[a] * static_cast<double>(teaching_set::kSectionSpacing[a]);
    const double from = min[a], to = max[a];
    // Written as a negated test so that NaN bounds also give 0.
    if (!(to >= from)) return 0; // the empty box
    if (to == from) {
      part *= from >= low && from <= high ? 1 : 0;
    } else {
      // The overlap fraction on each axis multiplies into the result: a box 0 .. 2 against a span
      // 0 .. 1 gives 0.5 on that axis.
      const double overlap = std::min(to, high) - std::max(from, low);
      part *= overlap > 0 ? overlap / (to - from) : 0;
    }
  }
  return part;
}

double pointPartInVolume(const Volume& volume, const double corner[3], double scale, const std::vector<float>& points) {
  const size_t count = points.size() / 3;
  if (count == 0) return 1;
  double inv[3][3];
  invert3(volume.indexToWorld, inv);
  constexpr size_t kMaxPoints = 65536;
  // The stride rounds up so no more than kMaxPoints are visited: 100,000 points give stride 2 and
  // 50,000 looked at.
  const size_t stride = count > kMaxPoints ? (count + kMaxPoints - 1) / kMaxPoints : 1;
  size_t looked = 0, inside = 0;
  for (size_t p = 0; p < count; p += stride, ++looked) {
    double world[3];
    // Undoes model = scale * (world - corner), then removes the translation so that only the
    // linear inverse is left to apply.
    for (int r = 0; r < 3; ++r) world[r] = corner[r] + points[3 * p + r] / scale - volume.indexToWorld[r][3];
    bool in = true;
    for (int a = 0; a < 3 && in; ++a) {
      const double u = inv[a][0] * world[0] + inv[a][1] * world[1] + inv[a][2] * world[2];
      in = u >= -0.5 && u <= static_cast<double>(volume.dims[a]) - 0.5;
    }
    inside += in;
  }
  // looked is at least 1 here because count > 0.
  return static_cast<double>(inside) / static_cast<double>(looked);
}

bool percentileWindow(const Volume& volume, double& low, double& high) {
  constexpr size_t kMaxSamples = size_t{1} << 22;
  const size_t count = volume.values.size();
  // The same rounded-up stride keeps the samples at or below 4,194,304.
  const size_t stride = count > kMaxSamples ? (count + kMaxSamples - 1) / kMaxSamples : 1;
  std::vector<float> samples;
  samples.reserve(count / stride + 1);
  for (size_t i = 0; i < count; i += stride)
    if (std::isfinite(volume.values[i])) samples.push_back(volume.values[i]);
  if (samples.empty()) return false;
  auto percentile = [&](double p) {
    // The nearest rank in sorted order: with 101 samples, 0.01 picks rank 1 and 0.99 picks rank
    // 99.
    const size_t at = static_cast<size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    // nth_element reorders samples in place; the second call still works on the whole range, so
    // its answer does not depend on the first.
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return static_cast<double>(samples[at]);
  };
  low = percentile(0.01);
  high = percentile(0.99);
  // Keeps gain finite in resampleToTeachingGrid when the volume is almost constant.
  if (!(high > low)) high = low + 1;
  return true;
}

std::vector<uint8_t> resampleToTeachingGrid(const Volume& volume, const double corner[3], double scale,
                                            double low, double high) {
  const int* dims = teaching_set::kSectionDims;
  const float* spacing = teaching_set::kSectionSpacing;
  const float* origin = teaching_set::kSectionOrigin;
  // Cells never written stay 0: black outside the volume and where the value is not finite.
  std::vector<uint8_t> grid(teaching_set::kSectionBytes, 0);

  double inv[3][3];
  invert3(volume.indexToWorld, inv);
  // index(model) = inv * (corner + model / scale - t): affine in the cell
  // numbers, so each step along a grid axis adds a fixed index step.
  double base[3], step[3][3];
  double world0[3];
  for (int r = 0; r < 3; ++r)
    world0[r] = corner[r] + (origin[r] + 0.5 * spacing[r]) / scale - volume.indexToWorld[r][3];
  for (int a = 0; a < 3; ++a) {
    base[a] = inv[a][0] * world0[0] + inv[a][1] * world0[1] + inv[a][2] * world0[2];
    // step[g][a] is how far index a moves for one cell along grid axis g.
    for (int g = 0; g < 3; ++g) step[g][a] = inv[a][g] * spacing[g] / scale;
  }
  double limit[3];
  for (int a = 0; a < 3; ++a) limit[a] = static_cast<double>(volume.dims[a]) - 0.5;
  const double gain = 255.0 / (high - low);

  size_t out = 0;
  for (int k = 0; k < dims[2]; ++k) {
    for (int j = 0; j < dims[1]; ++j) {
      double u[3];
      // Each row's start is computed from j and k directly, so rounding error does not build up
      // from row to row.
      for (int a = 0; a < 3; ++a) u[a] = base[a] + j * step[1][a] + k * step[2][a];
      for (int i = 0; i < dims[0]; ++i, ++out) {
        double p[3];
        for (int a = 0; a < 3; ++a) p[a] = u[a] + i * step[0][a];
        // Outside the volume's outer voxel faces the cell keeps its 0.
        if (p[0] < -0.5 || p[1] < -0.5 || p[2] < -0.5 || p[0] > limit[0] || p[1] > limit[1] || p[2] > limit[2])
          continue;
        const double v = sample(volume, p);
        // A non-finite voxel in the neighbourhood makes v non-finite; that cell stays 0.
        if (!std::isfinite(v)) continue;
        // Adding 0.5 before truncation rounds to nearest: low 0, high 100 and v = 50 give g =
        // 128.0, so byte 128.
        const double g = (v - low) * gain + 0.5;
        grid[out] = static_cast<uint8_t>(g <= 0 ? 0 : g >= 255 ? 255 : g);
      }
    }
  }
  return grid;
}

} // namespace convert
