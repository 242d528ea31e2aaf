// Picture measures shared by the browser tests: which pixels show a surface,
// how well two such masks agree, and how far apart the colours are.
import { writePng } from './png.mjs';

// A pixel shows something when a channel is more than this away from the
// background: the darkest lit side of a surface is well above it, and the
// colour quantisation of either renderer well below.
export const BACKGROUND_TOLERANCE = 12;

// The scale bar and its label, left out of both masks. orn-render puts its
// bar's left end at the picture's horizontal centre, a twentieth of the height
// above the bottom; the viewer (and so the page) draws it in the bottom 100
// pixels, also from the centre. So the lower right: from a little left of
// the centre to the right edge, the bottom max(80 px, 12 %) of the picture.
// The home view keeps the scene box inside the middle 75 % of the height, so
// little of a surface is lost with it.
export function scaleBarRegion(width, height) {
  const rows = Math.min(height, Math.max(80, Math.round(0.12 * height)));
  return { x0: Math.floor(width / 2) - 4, y0: height - rows, x1: width, y1: height };
}

function inRegion(region, x, y) {
  return region && x >= region.x0 && x < region.x1 && y >= region.y0 && y < region.y1;
}

export function pixel(image, x, y) {
  const at = (y * image.width + x) * 3;
  return [image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]];
}

// 1 where the pixel differs from `background` (0–255 RGB), 0 elsewhere and
// in the excluded region.
export function surfaceMask(image, background, exclude = null) {
  const { width, height, rgb } = image;
  const mask = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      if (inRegion(exclude, x, y)) continue;
      const p = (y * width + x) * 3;
      const d = Math.max(Math.abs(rgb[p] - background[0]), Math.abs(rgb[p + 1] - background[1]), Math.abs(rgb[p + 2] - background[2]));
      if (d > BACKGROUND_TOLERANCE) mask[y * width + x] = 1;
    }
  return mask;
}

export function count(mask) {
  let n = 0;
  for (const v of mask) n += v;
  return n;
}

export function iou(a, b) {
  let both = 0, either = 0;
  for (let i = 0; i < a.length; ++i) {
    both += a[i] & b[i];
    either += a[i] | b[i];
  }
  return either === 0 ? 1 : both / either;
}

function colourDistance(a, ap, b, bp) {
  const dr = a[ap] - b[bp], dg = a[ap + 1] - b[bp + 1], db = a[ap + 2] - b[bp + 2];
  return Math.sqrt(dr * dr + dg * dg + db * db);
}

// Colour difference (Euclidean in 0–255 RGB) over the pixels where `mask`
// is set: the mean and the 95th percentile.
export function colourDifference(a, b, mask) {
  const distances = [];
  for (let i = 0; i < mask.length; ++i) if (mask[i]) distances.push(colourDistance(a.rgb, i * 3, b.rgb, i * 3));
  if (distances.length === 0) return { mean: 0, p95: 0, pixels: 0 };
  distances.sort((x, y) => x - y);
  const mean = distances.reduce((s, d) => s + d, 0) / distances.length;
  return { mean, p95: distances[Math.min(distances.length - 1, Math.floor(0.95 * distances.length))], pixels: distances.length };
}

// Pixels whose largest channel difference exceeds `tolerance`.
export function differingPixels(a, b, tolerance) {
  let n = 0, largest = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    const d = Math.max(Math.abs(a.rgb[i] - b.rgb[i]), Math.abs(a.rgb[i + 1] - b.rgb[i + 1]), Math.abs(a.rgb[i + 2] - b.rgb[i + 2]));
    if (d > largest) largest = d;
    if (d > tolerance) ++n;
  }
  return { pixels: n, largest };
}

// For inspection: the two pictures side by side with, below them, the masks
// (white both, red only in `a`, green only in `b`).
export function writeComparison(path, a, b, maskA, maskB) {
  const { width, height } = a;
  const out = { width: width * 2, height: height * 2, rgb: new Uint8Array(width * 2 * height * 2 * 3) };
  const put = (x, y, r, g, bl) => { const p = (y * out.width + x) * 3; out.rgb[p] = r; out.rgb[p + 1] = g; out.rgb[p + 2] = bl; };
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const p = (y * width + x) * 3, i = y * width + x;
      put(x, y, a.rgb[p], a.rgb[p + 1], a.rgb[p + 2]);
      if (b.width === width && b.height === height) put(x + width, y, b.rgb[p], b.rgb[p + 1], b.rgb[p + 2]);
      if (maskA && maskB) {
        const m = maskA[i] && maskB[i] ? [255, 255, 255] : maskA[i] ? [255, 0, 0] : maskB[i] ? [0, 255, 0] : [0, 0, 0];
        put(x, y + height, ...m);
      }
    }
  writePng(path, out);
}
