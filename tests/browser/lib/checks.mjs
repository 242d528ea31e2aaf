// Checks of a page picture against orn-render's picture of the same scene at
// the same size, with the figures reached printed for the record and, when a
// check fails, both pictures and their masks written for inspection.
import assert from 'node:assert/strict';
import { surfaceMask, scaleBarRegion, iou, colourDifference, writeComparison, count } from './compare.mjs';
import { outPath } from './run.mjs';
import { writePng } from './png.mjs';

// Colour limits (Euclidean distance in 0–255 RGB) over the pixels both
// pictures cover. The two renderers (SwiftShader for the page, llvmpipe for
// orn-render) reached a mean of 0.1–1.0 and a 95th percentile of 1.0–1.7 on
// surfaces; a wrong group colour, opacity, light or inside colour moves
// them far beyond these limits, while a little rasterisation and rounding
// at edges and highlights stays within.
export const SURFACE_COLOURS = { mean: 6, p95: 16 };
// A section plane shows the specimen's images; texel rounding at the
// plane's pixels moves single pixels more (reached: mean 3.0, p95 10.4).
export const PLANE_COLOURS = { mean: 8, p95: 30 };
export const MIN_IOU = 0.95;

export function backgroundOf(scene) {
  const c = scene.background.colour;
  return c.map((v) => Math.round(v * 255));
}

export function comparePictures(name, pagePicture, reference, background, limits = SURFACE_COLOURS) {
  assert.equal(`${pagePicture.width}x${pagePicture.height}`, `${reference.width}x${reference.height}`, `${name}: picture sizes`);
  const region = scaleBarRegion(pagePicture.width, pagePicture.height);
  const pageMask = surfaceMask(pagePicture, background, region);
  const renderMask = surfaceMask(reference, background, region);
  const both = pageMask.map((v, i) => v & renderMask[i]);
  const overlap = iou(pageMask, renderMask);
  const colours = colourDifference(pagePicture, reference, both);
  const figures = `${name}: ${pagePicture.width}x${pagePicture.height}, surface pixels page ${count(pageMask)} orn-render ${count(renderMask)}, ` +
    `IoU ${overlap.toFixed(4)}, colour difference mean ${colours.mean.toFixed(1)} p95 ${colours.p95.toFixed(1)}`;
  console.log(`# ${figures}`);
  writePng(outPath(`${name}-page.png`), pagePicture);
  const ok = overlap >= MIN_IOU && colours.mean <= limits.mean && colours.p95 <= limits.p95 && count(renderMask) > 0;
  if (!ok) writeComparison(outPath(`${name}-comparison.png`), pagePicture, reference, pageMask, renderMask);
  assert.ok(count(renderMask) > 0, `${name}: orn-render's picture shows nothing`);
  assert.ok(overlap >= MIN_IOU, `${figures}: IoU below ${MIN_IOU}; see ${outPath(`${name}-comparison.png`)}`);
  assert.ok(colours.mean <= limits.mean && colours.p95 <= limits.p95,
    `${figures}: colours beyond mean ${limits.mean} / p95 ${limits.p95}; see ${outPath(`${name}-comparison.png`)}`);
  return { overlap, colours };
}

export function assertNoRequestNoError(page, when) {
  assert.deepEqual(page.log.requests, [], `${when}: the page asked for other addresses`);
  assert.deepEqual(page.log.errors, [], `${when}: errors on the console`);
}
