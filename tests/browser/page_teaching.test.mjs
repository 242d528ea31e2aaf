// The page of the teaching set in headless Chromium: its home view against
// orn-render's picture, the section planes (the slider moves the plane, a cut
// hides one side), and no request or console error while the volume, decoded
// only when a plane is first shown, comes in. One browser for the whole file,
// a fresh tab for each test, checked for requests and console errors when
// its test ends.
import { test, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { share, render, outPath, TEACHING_DIR, BROWSER } from './lib/run.mjs';
import { launch, openPage, grab, changeAndGrab, sceneOf, frames, settle } from './lib/browser.mjs';
import { surfaceMask, count, differingPixels, iou, scaleBarRegion } from './lib/compare.mjs';
import { comparePictures, backgroundOf, assertNoRequestNoError, PLANE_COLOURS } from './lib/checks.mjs';

const WINDOW = { width: 800, height: 600 };
let browser, file, page, scene, background, home;

// The panel's rows: X Plane drives the volume's z axis, Y Plane x, Z Plane y.
const sectionRow = (axis) => `#sections .section-row[data-axis="${axis}"]`;

before(async () => {
  assert.ok(TEACHING_DIR, 'no --teaching DIR');
  file = share([TEACHING_DIR], outPath('teaching.html'));
  browser = await launch({ browser: BROWSER });
});

beforeEach(async () => {
  page = await openPage(browser, file, WINDOW);
  if (!home) {
    scene = await sceneOf(page);
    background = backgroundOf(scene);
    home = await grab(page);
  }
});

afterEach(async () => {
  const tab = page;
  page = null;
  await tab?.close();
  if (tab) assertNoRequestNoError(tab, 'when the test ended');
});

after(async () => { await browser?.close(); });

test('the teaching page opens with no request and no console error, with its three section rows', async () => {
  assertNoRequestNoError(page, 'after the first frame');
  assert.equal(scene.surfaces.length, 12);
  assert.ok(scene.volume, 'the teaching page has no volume');
  assert.deepEqual(await page.$$eval('#sections .section-row', (rows) => rows.map((r) => r.dataset.axis)), ['z', 'x', 'y']);
});

test('the home view covers the pixels of orn-render\'s picture, in close colours', async () => {
  comparePictures('teaching-home', home, render([TEACHING_DIR], home.width, home.height, 'teaching-home'), background);
});

// RESET: the home view of what is shown now, as orn-render frames its
// picture (a shown plane frames the whole volume, a cut only its kept side).
async function reset() {
  const before = await frames(page);
  await page.click('#reset');
  await settle(page, before);
  return grab(page);
}

test('moving a section slider moves the plane, drawn as orn-render draws it', async () => {
  const z = scene.volume.sectionNumbers.z;
  const other = Math.min(scene.volume.dims[2], z + 30);
  await changeAndGrab(page, `${sectionRow('z')} input.plane`, true);
  const atFirst = await reset();
  comparePictures('teaching-plane-first', atFirst, render([TEACHING_DIR], home.width, home.height, 'teaching-plane-first', ['--sections', `${z},-,-`]),
    background, PLANE_COLOURS);
  const moved = await changeAndGrab(page, `${sectionRow('z')} input.section`, other);
  comparePictures('teaching-plane-moved', moved, render([TEACHING_DIR], home.width, home.height, 'teaching-plane-moved', ['--sections', `${other},-,-`]),
    background, PLANE_COLOURS);
  const changed = differingPixels(moved, atFirst, 24).pixels;
  assert.ok(changed > 0.01 * home.width * home.height, `moving the plane from ${z} to ${other} changed only ${changed} pixels`);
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
  // The two sides are taken with the camera left where it is.
  const x = scene.volume.sectionNumbers.x;
  const region = scaleBarRegion(home.width, home.height);
  await changeAndGrab(page, `${sectionRow('x')} input.plane`, true);
  const wholePicture = await reset();
  const whole = surfaceMask(wholePicture, background, region);
  const above = await changeAndGrab(page, `${sectionRow('x')} input.clip`, -1);
  const below = await changeAndGrab(page, `${sectionRow('x')} input.clip`, 1);
  const a = surfaceMask(above, background, region), b = surfaceMask(below, background, region);
  const n = count(whole);
  assert.ok(count(a) > 0.1 * n && count(b) > 0.1 * n, `a side is empty: above ${count(a)}, below ${count(b)} of ${n} pixels`);
  assert.ok(meanX(a, home.width) > meanX(b, home.width), 'the part at or above the plane is not on the right');
  const both = a.map((v, i) => v & b[i]);
  assert.ok(count(both) < 0.2 * n, `the two sides share ${count(both)} of ${n} pixels`);
  assert.ok(iou(a.map((v, i) => v | b[i]), whole) > 0.9, 'the two sides together are not the whole scene');

  await changeAndGrab(page, `${sectionRow('x')} input.clip`, -1);
  comparePictures('teaching-cut-above', await reset(),
    render([TEACHING_DIR], home.width, home.height, 'teaching-cut-above', ['--sections', `-,${x},-`, '--clip']), background, PLANE_COLOURS);
  await changeAndGrab(page, `${sectionRow('x')} input.clip`, 0);
  const off = await reset();
  assert.ok(differingPixels(off, wholePicture, 2).pixels <= 0.0005 * off.width * off.height, 'Clipping 0 does not give the whole scene back');
});
