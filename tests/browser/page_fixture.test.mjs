// The page of a small scene (fixture.mjs: a blue slab, a red ball in front of
// it, a green box beside it) in headless Chromium: its home view against
// orn-render's picture, the structure rows, hover, RESET, touch and
// presentation mode. One browser for the whole file, a fresh tab for each test (so that a
// failing test leaves nothing behind for the next), each tab checked for
// requests and console errors when its test ends.
import { test, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { writeFixture } from './fixture.mjs';
import { share, render, outPath, BROWSER } from './lib/run.mjs';
import { launch, openPage, grab, settle, frames, setWidget, changeAndGrab, sceneOf, canvasRect } from './lib/browser.mjs';
import { surfaceMask, count, differingPixels, iou, writeComparison, scaleBarRegion } from './lib/compare.mjs';
import { comparePictures, backgroundOf, assertNoRequestNoError } from './lib/checks.mjs';
import { writePng } from './lib/png.mjs';

const WINDOW = { width: 800, height: 600 };
let browser, page, inputs, file, scene, background, home;

// Which surface a pixel shows, by hue: each fixture surface has one
// dominant channel (lighting scales it, the grey inside has none).
const HUES = { back: 2, front: 0, side: 1 };
function hueMask(image, channel) {
  const mask = new Uint8Array(image.width * image.height);
  for (let i = 0; i < mask.length; ++i) {
    const c = [image.rgb[i * 3], image.rgb[i * 3 + 1], image.rgb[i * 3 + 2]];
    const others = c.filter((_, k) => k !== channel);
    if (c[channel] > 40 && c[channel] > 1.6 * Math.max(...others)) mask[i] = 1;
  }
  return mask;
}

// The mask's pixels whose whole (2r+1)² neighbourhood is in it: away from
// edges, where the two renderers' rasterisation differs.
function erode(mask, width, r) {
  const height = mask.length / width;
  const out = new Uint8Array(mask.length);
  for (let y = r; y < height - r; ++y)
    for (let x = r; x < width - r; ++x) {
      let all = 1;
      for (let dy = -r; dy <= r && all; ++dy) for (let dx = -r; dx <= r && all; ++dx) all = mask[(y + dy) * width + x + dx];
      out[y * width + x] = all;
    }
  return out;
}

function centroid(mask, width) {
  let sx = 0, sy = 0, n = 0;
  for (let i = 0; i < mask.length; ++i) if (mask[i]) { sx += i % width; sy += Math.floor(i / width); ++n; }
  return n ? { x: Math.round(sx / n), y: Math.round(sy / n), n } : null;
}

function indexOf(name) {
  const i = scene.surfaces.findIndex((s) => s.label.startsWith(name));
  assert.ok(i >= 0, `no surface labelled ${name}... in ${JSON.stringify(scene.surfaces.map((s) => s.label))}`);
  return i;
}
const row = (name) => `#structures .structure[data-index="${indexOf(name)}"]`;

async function click(selector) {
  const before = await frames(page);
  await page.click(selector);
  return before;
}

before(async () => {
  inputs = writeFixture(outPath('fixture'));
  file = share(inputs, outPath('fixture.html'));
  browser = await launch({ browser: BROWSER });
});

beforeEach(async () => {
  page = await openPage(browser, file, WINDOW);
  if (!home) {
    scene = await sceneOf(page);
    background = backgroundOf(scene);
    home = await grab(page);
    writePng(outPath('fixture-home-page.png'), home);
  }
});

afterEach(async () => {
  const tab = page;
  page = null;
  await tab?.close();
  if (tab) assertNoRequestNoError(tab, 'when the test ended');
});

after(async () => { await browser?.close(); });

test('the page opens from file:// with no request and no console error', async () => {
  assertNoRequestNoError(page, 'after the first frame');
  assert.equal(scene.surfaces.length, 3);
  assert.equal(await page.$$eval('#structures .structure', (rows) => rows.length), 3);
});

test('the home view covers the pixels of orn-render\'s picture, in close colours', async () => {
  const reference = render(inputs, home.width, home.height, 'fixture-home');
  comparePictures('fixture-home', home, reference, background);
  for (const [name, channel] of Object.entries(HUES))
    assert.ok(count(hueMask(home, channel)) > 0.5 * count(hueMask(reference, channel)), `${name} is not drawn in its colour`);
});

test('hiding a structure removes its pixels; Hide All and Show All', async () => {
  const w = home.width;
  // Nothing behind the green box: its pixels become background.
  const side = await changeAndGrab(page, `${row('side')} input.show`, false);
  assert.equal(count(hueMask(side, HUES.side)), 0, 'green pixels left after hiding "side"');
  const sideArea = erode(hueMask(home, HUES.side), w, 2);
  const stillSurface = surfaceMask(side, background).filter((v, i) => v && sideArea[i]).length;
  assert.equal(stillSurface, 0, 'where "side" was is not background');
  // The rest of the picture stays: hiding does not move the view.
  const green = hueMask(home, HUES.side);
  const elsewhere = surfaceMask(home, background).map((v, i) => v && !green[i] ? 1 : 0);
  assert.ok(iou(elsewhere, surfaceMask(side, background)) > 0.99, 'hiding "side" changed the rest of the picture');
  await changeAndGrab(page, `${row('side')} input.show`, true);

  // The ball in front of the slab: where it was, the slab shows.
  const ballArea = erode(hueMask(home, HUES.front), w, 2);
  const noBall = await changeAndGrab(page, `${row('front')} input.show`, false);
  assert.equal(count(hueMask(noBall, HUES.front)), 0, 'red pixels left after hiding "front"');
  const slab = hueMask(noBall, HUES.back);
  const ballPixels = count(ballArea);
  assert.ok(ballPixels > 100, 'the ball is too small to judge');
  assert.equal(slab.filter((v, i) => v && ballArea[i]).length, ballPixels, 'the slab does not show where the ball was');
  const shown = await changeAndGrab(page, `${row('front')} input.show`, true);
  assert.ok(differingPixels(shown, home, 2).pixels <= 0.0005 * home.width * home.height, 'showing it again is not the first picture');

  let before = await click('#hide-all');
  await settle(page, before);
  const hidden = await grab(page);
  assert.equal(count(surfaceMask(hidden, background, scaleBarRegion(hidden.width, hidden.height))), 0, 'Hide All leaves surface pixels');
  assert.ok((await page.$$eval('input.show', (boxes) => boxes.every((b) => !b.checked))), 'Hide All leaves boxes ticked');
  before = await click('#show-all');
  await settle(page, before);
  assert.ok(differingPixels(await grab(page), home, 2).pixels <= 0.0005 * home.width * home.height, 'Show All is not the first picture');
});

test('a Transparency change blends the structure with what lies behind it', async () => {
  const w = home.width;
  const ballArea = erode(hueMask(home, HUES.front), w, 3);
  const noBall = await changeAndGrab(page, `${row('front')} input.show`, false);
  await changeAndGrab(page, `${row('front')} input.show`, true);
  const half = await changeAndGrab(page, `${row('front')} input.transparency`, 0.5);
  const reference = render(inputs, w, home.height, 'fixture-transparent', ['--opacity', `${scene.surfaces[indexOf('front')].label.replace(/\.obj$/, '')}=0.5`]);
  // Between the two: each pixel of the ball far from both its opaque colour
  // and the slab's, with something of each (red and blue both present).
  let between = 0, n = 0;
  for (let i = 0; i < ballArea.length; ++i) {
    if (!ballArea[i]) continue;
    ++n;
    const [o, h, b] = [home, noBall, half].map((im) => im.rgb.subarray(i * 3, i * 3 + 3));
    const dist = (a, c) => Math.hypot(a[0] - c[0], a[1] - c[1], a[2] - c[2]);
    if (dist(b, o) > 20 && dist(b, h) > 20 && b[0] > 0.2 * o[0] && b[2] > 0.2 * h[2]) ++between;
  }
  assert.ok(n > 100);
  assert.ok(between >= 0.9 * n, `only ${between} of ${n} ball pixels lie between the ball's and the slab's colours`);
  comparePictures('fixture-transparent', half, reference, background);
});

test('hovering names the structure under the pointer', async () => {
  const rect = await canvasRect(page);
  const w = home.width;
  const toPage = ({ x, y }) => [rect.left + (x + 0.5) * rect.width / rect.pixelWidth, rect.top + (y + 0.5) * rect.height / rect.pixelHeight];
  const ball = centroid(erode(hueMask(home, HUES.front), w, 3), w);
  const side = centroid(erode(hueMask(home, HUES.side), w, 3), w);
  // A slab pixel well left of the ball.
  const slabInside = erode(hueMask(home, HUES.back), w, 6);
  let slab = null;
  for (let i = 0; i < slabInside.length && !slab; ++i) {
    const x = i % w, y = Math.floor(i / w);
    if (slabInside[i] && Math.abs(y - ball.y) < 3 && x < ball.x) slab = { x: x + 4, y };
  }
  assert.ok(ball && side && slab, 'the fixture\'s surfaces are not all in the picture');
  const cases = [
    { at: ball, name: scene.surfaces[indexOf('front')].label },
    { at: slab, name: scene.surfaces[indexOf('back')].label },
    { at: side, name: scene.surfaces[indexOf('side')].label },
    { at: { x: 3, y: 3 }, name: '' },
    { at: ball, name: scene.surfaces[indexOf('front')].label },
  ];
  for (const { at, name } of cases) {
    await page.mouse.move(...toPage(at));
    try {
      await page.waitForFunction((name) => document.querySelector('#hover-name')?.textContent.trim() === name, { timeout: 5000 }, name);
    } catch {
      const shown = await page.$eval('#hover-name', (e) => e.textContent);
      assert.fail(`pointer at pixel ${at.x},${at.y}: #hover-name is "${shown}", not "${name}"`);
    }
  }
  await page.mouse.move(rect.left + 2, rect.top + 2);
});

test('RESET after turning, zooming and panning gives back the first frame', async () => {
  const rect = await canvasRect(page);
  const cx = rect.left + rect.width / 2, cy = rect.top + rect.height / 2;
  const moved = async (what, action) => {
    const before = await frames(page);
    await action();
    await settle(page, before);
    const picture = await grab(page);
    assert.ok(differingPixels(picture, home, 8).pixels > 0.01 * home.width * home.height, `${what} did not change the picture`);
  };
  await moved('a drag', async () => {
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    for (let s = 1; s <= 10; ++s) await page.mouse.move(cx + 12 * s, cy + 5 * s);
    await page.mouse.up();
  });
  await moved('the wheel', async () => {
    await page.mouse.move(cx, cy);
    await page.mouse.wheel({ deltaY: -400 });
  });
  await moved('a right drag', async () => {
    await page.mouse.move(cx, cy);
    await page.mouse.down({ button: 'right' });
    for (let s = 1; s <= 10; ++s) await page.mouse.move(cx - 6 * s, cy + 4 * s);
    await page.mouse.up({ button: 'right' });
  });
  const before = await click('#reset');
  await settle(page, before);
  const reset = await grab(page);
  // Pixel-equal but for rounding: at most 0.05 % of the pixels more than 2 apart.
  const diff = differingPixels(reset, home, 2);
  if (diff.pixels > 0.0005 * home.width * home.height) writeComparison(outPath('fixture-reset-comparison.png'), reset, home);
  assert.ok(diff.pixels <= 0.0005 * home.width * home.height,
    `after RESET ${diff.pixels} pixels differ from the first frame (largest ${diff.largest}); see ${outPath('fixture-reset-comparison.png')}`);
});

// Touches as a touch screen sends them, each step a list of finger
// positions in page pixels (the same fingers throughout); [] lifts them all.
async function touch(steps) {
  // Chromium takes touches only while it acts as a touch device.
  if (BROWSER === 'chromium') {
    const session = await page.createCDPSession();
    await session.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await session.detach();
  }
  let fingers = [];
  for (const step of steps) {
    if (step.length === 0) {
      for (const finger of fingers) await finger.end();
      fingers = [];
    } else if (fingers.length === 0) {
      for (const [x, y] of step) fingers.push(await page.touchscreen.touchStart(x, y));
    } else {
      for (let i = 0; i < step.length; ++i) await fingers[i].move(...step[i]);
    }
  }
}

// Firefox on an X display without a touch device refuses to make touches
// (its input.performActions fails), so this runs in Chromium only.
test('on a touch screen: a tap names the structure, a pinch zooms, a drag turns, RESET goes home',
  { skip: BROWSER === 'firefox' && 'Firefox makes no touches without a touch device' }, async () => {
  const rect = await canvasRect(page);
  const w = home.width;
  const toPage = ({ x, y }) => [rect.left + (x + 0.5) * rect.width / rect.pixelWidth, rect.top + (y + 0.5) * rect.height / rect.pixelHeight];
  const ball = centroid(erode(hueMask(home, HUES.front), w, 3), w);
  const side = centroid(erode(hueMask(home, HUES.side), w, 3), w);
  const named = async (name, what) => {
    try {
      await page.waitForFunction((name) => document.querySelector('#hover-name')?.textContent.trim() === name, { timeout: 5000 }, name);
    } catch {
      assert.fail(`${what}: #hover-name is "${await page.$eval('#hover-name', (e) => e.textContent)}", not "${name}"`);
    }
  };
  await touch([[toPage(ball)], []]);
  await named(scene.surfaces[indexOf('front')].label, 'a tap on the ball');
  await touch([[toPage(side)], []]);
  await named(scene.surfaces[indexOf('side')].label, 'a tap on the box');

  // Two fingers spreading apart about the middle: the ball grows.
  const cx = rect.left + rect.width / 2, cy = rect.top + rect.height / 2;
  let before = await frames(page);
  const pinch = [];
  for (let s = 0; s <= 10; ++s) pinch.push([[cx - 40 - 8 * s, cy], [cx + 40 + 8 * s, cy]]);
  await touch([...pinch, []]);
  await settle(page, before);
  const pinched = await grab(page);
  const ballPixels = count(hueMask(home, HUES.front)), pinchedBall = count(hueMask(pinched, HUES.front));
  assert.ok(pinchedBall > 1.5 * ballPixels, `a pinch outwards drew the ball over ${pinchedBall} pixels, at home ${ballPixels}`);

  before = await frames(page);
  const drag = [];
  for (let s = 0; s <= 10; ++s) drag.push([[cx + 10 * s, cy + 4 * s]]);
  await touch([...drag, []]);
  await settle(page, before);
  const turned = await grab(page);
  assert.ok(differingPixels(turned, pinched, 8).pixels > 0.01 * w * home.height, 'a one-finger drag did not turn the scene');

  before = await frames(page);
  await page.click('#reset');
  await settle(page, before);
  const reset = await grab(page);
  const diff = differingPixels(reset, home, 2);
  assert.ok(diff.pixels <= 0.0005 * w * home.height, `after RESET ${diff.pixels} pixels differ from the first frame`);
});

async function presentation() {
  return page.evaluate(() => {
    const panel = document.querySelector('#panel');
    const r = panel.getBoundingClientRect();
    const style = getComputedStyle(panel);
    const canvas = document.querySelector('#view canvas').getBoundingClientRect();
    return {
      presenting: document.body.classList.contains('presenting'),
      panelHidden: style.display === 'none' || style.visibility === 'hidden' || r.width * r.height === 0 ||
        r.right <= 0 || r.left >= innerWidth || r.bottom <= 0 || r.top >= innerHeight,
      fills: Math.abs(canvas.left) <= 1 && Math.abs(canvas.top) <= 1 &&
        Math.abs(canvas.width - innerWidth) <= 1 && Math.abs(canvas.height - innerHeight) <= 1,
    };
  });
}

async function assertPresentingHome(name) {
  const state = await presentation();
  assert.ok(state.presenting && state.panelHidden && state.fills, `${name}: ${JSON.stringify(state)}`);
  const picture = await grab(page);
  assert.equal(`${picture.width}x${picture.height}`, `${WINDOW.width}x${WINDOW.height}`, `${name}: the canvas is not the window's size`);
  comparePictures(name, picture, render(inputs, picture.width, picture.height, name), background);
}

test('presentation mode: by the button, the key "p", Escape, and #present', async () => {
  let before = await click('#present');
  await settle(page, before);
  await assertPresentingHome('fixture-present-button');

  const press = async (key) => {
    await page.evaluate(() => document.activeElement?.blur());
    const before = await frames(page);
    await page.keyboard.press(key);
    await settle(page, before);
  };
  await press('p');
  let state = await presentation();
  assert.ok(!state.presenting && !state.panelHidden && !state.fills, `"p" does not leave presentation mode: ${JSON.stringify(state)}`);
  const back = await grab(page);
  assert.equal(`${back.width}x${back.height}`, `${home.width}x${home.height}`, 'the view is not its first size after leaving');
  await press('p');
  await assertPresentingHome('fixture-present-key');
  await press('Escape');
  state = await presentation();
  assert.ok(!state.presenting && !state.panelHidden, `Escape does not leave presentation mode: ${JSON.stringify(state)}`);

  const second = await openPage(browser, file, { ...WINDOW, hash: '#present' });
  const first = page;
  page = second;
  try {
    await assertPresentingHome('fixture-present-address');
    assertNoRequestNoError(second, 'the page opened at #present');
  } finally {
    page = first;
    await second.close();
  }
});
