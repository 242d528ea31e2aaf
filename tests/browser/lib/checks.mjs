// Checks of a page picture against orn-render's picture of the same scene at
// the same size, with the figures reached printed for the record and, when a
// check fails, both pictures and their masks written for inspection.
import assert from 'node:assert/strict';
import { surfaceMask, scaleBarRegion, iou, colourDifference, writeComparison, count } from './compare.mjs';
import { outPath } from './run.mjs';
import { writePng } from './png.mjs';

// Colour limits (Euclidean distance in 0–255 RGB) over the pixels both
// pictures cover. The page lights per pixel in WebGL and orn-render per vertex
// in Mesa, so shading differs a little across a face and more at highlights
// and silhouettes; a wrong group colour, opacity, lighting or inside colour
// moves the mean far beyond these.
export const SURFACE_COLOURS = { mean: 16, p95: 48 };
// A section plane shows the specimen's images: filtering at its texels and
// the plane's edge move single pixels much more, the mean little.
export const PLANE_COLOURS = { mean: 24, p95: 90 };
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
