// The page of the teaching set in headless Chromium: its home view against
// orn-render's picture, the section planes (the slider moves the plane, a cut
// hides one side), and no request or console error while the volume, decoded
// only when a plane is first shown, comes in. One browser for the whole file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { share, render, outPath, TEACHING_DIR } from './lib/run.mjs';
import { launch, openPage, grab, changeAndGrab, sceneOf } from './lib/browser.mjs';
import { surfaceMask, count, differingPixels, iou, scaleBarRegion } from './lib/compare.mjs';
import { comparePictures, backgroundOf, assertNoRequestNoError, PLANE_COLOURS } from './lib/checks.mjs';

const WINDOW = { width: 800, height: 600 };
let browser, page, scene, background, home;

// The panel's rows: X Plane drives the volume's z axis, Y Plane x, Z Plane y.
const sectionRow = (axis) => `#sections .section-row[data-axis="${axis}"]`;

before(async () => {
  assert.ok(TEACHING_DIR, 'no --teaching DIR');
  const file = share([TEACHING_DIR], outPath('teaching.html'));
  browser = await launch();
  page = await openPage(browser, file, WINDOW);
  scene = await sceneOf(page);
  background = backgroundOf(scene);
  home = await grab(page);
});

after(async () => { await browser?.close(); });

test('the teaching page opens with no request and no console error, its volume not yet decoded', async () => {
  assertNoRequestNoError(page, 'after the first frame');
  assert.equal(scene.surfaces.length, 12);
  assert.ok(scene.volume, 'the teaching page has no volume');
  assert.deepEqual(await page.$$eval('#sections .section-row', (rows) => rows.map((r) => r.dataset.axis)), ['z', 'x', 'y']);
});

test('the home view covers the pixels of orn-render\'s picture, in close colours', async () => {
  comparePictures('teaching-home', home, render([TEACHING_DIR], home.width, home.height, 'teaching-home'), background);
});

test('moving a section slider moves the plane, drawn as orn-render draws it', async () => {
  const z = scene.volume.sectionNumbers.z;
  const other = Math.min(scene.volume.dims[2], z + 30);
  await changeAndGrab(page, `${sectionRow('z')} input.plane`, true);
  const atFirst = await grab(page);
  comparePictures('teaching-plane-first', atFirst, render([TEACHING_DIR], home.width, home.height, 'teaching-plane-first', ['--sections', `${z},-,-`]),
    background, PLANE_COLOURS);
  const moved = await changeAndGrab(page, `${sectionRow('z')} input.section`, other);
  comparePictures('teaching-plane-moved', moved, render([TEACHING_DIR], home.width, home.height, 'teaching-plane-moved', ['--sections', `${other},-,-`]),
    background, PLANE_COLOURS);
  const changed = differingPixels(moved, atFirst, 24).pixels;
  assert.ok(changed > 0.05 * home.width * home.height, `moving the plane from ${z} to ${other} changed only ${changed} pixels`);
  await changeAndGrab(page, `${sectionRow('z')} input.section`, z);
  await changeAndGrab(page, `${sectionRow('z')} input.plane`, false);
  assertNoRequestNoError(page, 'after the volume came in');
});

// Centre of a mask along x.
function meanX(mask, width) {
  let s = 0, n = 0;
  for (let i = 0; i < mask.length; ++i) if (mask[i]) { s += i % width; ++n; }
  return s / n;
}

test('a cut hides one side of the plane', async () => {
  // The Y Plane (the volume's x axis) is seen edge-on from the home view:
  // its cut keeps the right side (at or above) or the left (at or below).
  const x = scene.volume.sectionNumbers.x;
  const region = scaleBarRegion(home.width, home.height);
  const whole = surfaceMask(await changeAndGrab(page, `${sectionRow('x')} input.plane`, true), background, region);
  const above = await changeAndGrab(page, `${sectionRow('x')} input.clip`, -1);
  comparePictures('teaching-cut-above', above,
    render([TEACHING_DIR], home.width, home.height, 'teaching-cut-above', ['--sections', `-,${x},-`, '--clip']), background);
  const below = await changeAndGrab(page, `${sectionRow('x')} input.clip`, 1);
  const a = surfaceMask(above, background, region), b = surfaceMask(below, background, region);
  const n = count(whole);
  assert.ok(count(a) > 0.1 * n && count(b) > 0.1 * n, `a side is empty: above ${count(a)}, below ${count(b)} of ${n} pixels`);
  assert.ok(meanX(a, home.width) > meanX(b, home.width), 'the part at or above the plane is not on the right');
  const both = a.map((v, i) => v & b[i]);
  assert.ok(count(both) < 0.2 * n, `the two sides share ${count(both)} of ${n} pixels`);
  assert.ok(iou(a.map((v, i) => v | b[i]), whole) > 0.9, 'the two sides together are not the whole scene');
  const off = await changeAndGrab(page, `${sectionRow('x')} input.clip`, 0);
  assert.ok(iou(surfaceMask(off, background, region), whole) > 0.99, 'Clipping 0 does not give the whole scene back');
  await changeAndGrab(page, `${sectionRow('x')} input.plane`, false);
  assertNoRequestNoError(page, 'after the cuts');
});
