// Page benchmarks, every figure a ratio against a baseline measured in the
// same run, the two measured alternately:
//  - first frame: opening the teaching-set page to data-state=ready, against
//    a bare three.js page that reads the plain .glb of the same surfaces with
//    GLTFLoader (both one file from file://, both bundled by esbuild);
//  - frame time while turning the teaching set (drag steps sent in the page,
//    each timed until its frame is drawn and finished), against the viewer's
//    frame of the same set and against the bare page turning its surfaces
//    (bench_teaching_load's BM_FrameTeachingModel under Xvfb). Both draw in
//    software: the viewer through Mesa's llvmpipe, the page once through
//    Chromium's SwiftShader and once through llvmpipe (ANGLE on EGL);
//  - sizes: the page's bytes against the teaching directory's and against
//    the plain .glb's.
// Usage:
//   node bench/page/bench_page.mjs --orn-share build/share/orn-share \
//     --teaching build/app/Durur_Ozuved --bench-teaching build/bench/bench_teaching_load \
//     [--repeats 7] [--turn-frames 30] [--size 815x835] [--out build/bench/page]
// The default size is the viewer's GL window under Xvfb's 1280x1024 screen
// (its 900x900 window less the panel's margins), so both frames cover as many pixels.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { buildBare } from './build-bare.mjs';
import { launch, openPage, settle } from '../../tests/browser/lib/browser.mjs';

const { values } = parseArgs({
  options: {
    'orn-share': { type: 'string' }, teaching: { type: 'string' }, 'bench-teaching': { type: 'string' },
    repeats: { type: 'string', default: '7' }, 'turn-frames': { type: 'string', default: '30' },
    size: { type: 'string', default: '815x835' }, out: { type: 'string', default: 'build/bench/page' },
  },
});
for (const name of ['orn-share', 'teaching', 'bench-teaching'])
  if (!values[name]) { console.error(`bench_page.mjs: --${name} is required (see the top of the file)`); process.exit(2); }
const repeats = Math.max(1, Math.min(1000, Number(values.repeats)));
const turnFrames = Math.max(1, Math.min(10000, Number(values['turn-frames'])));
const [width, height] = values.size.split('x').map(Number);
const out = resolve(values.out);
mkdirSync(out, { recursive: true });

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)}, n ${xs.length})`;

// The files measured.
const pagePath = join(out, 'teaching.html'), glbPath = join(out, 'teaching.glb'), barePath = join(out, 'bare.html');
execFileSync(values['orn-share'], [values.teaching, '-o', pagePath], { stdio: 'inherit' });
execFileSync(values['orn-share'], [values.teaching, '-o', glbPath], { stdio: 'inherit' });
await buildBare(glbPath, barePath);

const dirBytes = readdirSync(values.teaching).reduce((s, f) => s + statSync(join(values.teaching, f)).size, 0);
const pageBytes = statSync(pagePath).size, glbBytes = statSync(glbPath).size;
console.log(`sizes: page ${pageBytes} B, teaching directory ${dirBytes} B, plain .glb ${glbBytes} B, bare page ${statSync(barePath).size} B`);
console.log(`  page / teaching directory = ${(pageBytes / dirBytes).toFixed(3)}`);
console.log(`  page / plain .glb        = ${(pageBytes / glbBytes).toFixed(3)}`);

const browser = await launch();

// Milliseconds from the start of navigation to data-state=ready, read in the
// page (a MutationObserver set up before any of its scripts run; on the
// document, since the root element does not exist yet then).
async function firstFrame(file) {
  const tab = await browser.newPage();
  await tab.setViewport({ width, height, deviceScaleFactor: 1 });
  await tab.evaluateOnNewDocument(() => {
    new MutationObserver(() => {
      const state = document.documentElement.dataset.state;
      if ((state === 'ready' || state === 'error') && window.__readyAt === undefined) window.__readyAt = performance.now();
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  });
  await tab.goto(`file://${file}`);
  await tab.waitForFunction(() => window.__readyAt !== undefined, { timeout: 300000, polling: 20 });
  const [state, at] = await tab.evaluate(() => [document.documentElement.dataset.state, window.__readyAt]);
  await tab.close();
  if (state !== 'ready') throw new Error(`${file}: the page reports an error`);
  return at;
}

console.log(`\nfirst frame, ${width}x${height}, ${repeats} alternating runs (one warm-up each, not counted):`);
await firstFrame(pagePath); await firstFrame(barePath);
const pageFirst = [], bareFirst = [];
for (let r = 0; r < repeats; ++r) {
  pageFirst.push(await firstFrame(pagePath));
  bareFirst.push(await firstFrame(barePath));
}
console.log(`  orn-share page: ${fmt(pageFirst)}`);
console.log(`  bare three.js page with the plain .glb: ${fmt(bareFirst)}`);
console.log(`  ratio page / bare = ${(median(pageFirst) / median(bareFirst)).toFixed(3)}`);

// Median frame time over `turnFrames` steps, measured inside the page the
// same way for both pages: a step (a drag step for the orn-share page, a
// turn of the scene for the bare page) asks for a frame, the page draws it on
// the next display frame, and the time runs until gl.finish() after it (so
// it includes the wait for that display frame, at most 16.7 ms).
async function turnTime(tab, bare) {
  // A tab in the background gets no display frames.
  await tab.bringToFront();
  return tab.evaluate(async (steps, bare) => {
    const canvas = document.querySelector('canvas');
    const gl = canvas.getContext('webgl2');
    const rect = canvas.getBoundingClientRect();
    const cx = rect.left + rect.width / 2, cy = rect.top + rect.height / 2;
    const pointer = (type, x, y) => canvas.dispatchEvent(new PointerEvent(type, {
      pointerId: 7, clientX: x, clientY: y, pointerType: 'mouse', button: 0, buttons: 1, bubbles: true }));
    if (!bare) pointer('pointerdown', cx, cy);
    const times = [];
    for (let i = 1; i <= steps; ++i) {
      const start = performance.now();
      if (bare) window.turnOnNextFrame(0.02);
      else pointer('pointermove', cx + 4 * i, cy + i);
      await new Promise((done) => requestAnimationFrame(() => { gl.finish(); done(); }));
      times.push(performance.now() - start);
    }
    if (!bare) pointer('pointerup', cx + 4 * steps, cy + steps);
    times.sort((x, y) => x - y);
    return times[times.length >> 1];
  }, turnFrames, bare);
}

function viewerFrame() {
  const json = execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24 -nolisten tcp -noreset', values['bench-teaching'],
    '--benchmark_filter=BM_FrameTeachingModel', '--benchmark_format=json', '--benchmark_min_time=0.5'],
  { encoding: 'utf8', maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, TEACHING_MODEL_DIR: resolve(values.teaching) } });
  const result = JSON.parse(json).benchmarks.find((b) => b.name.startsWith('BM_FrameTeachingModel'));
  const perUnit = { ns: 1e-6, us: 1e-3, ms: 1, s: 1000 }[result.time_unit];
  return { real: result.real_time * perUnit, cpu: result.cpu_time * perUnit };
}

// Which rasterizer a tab's WebGL runs on, as the browser names it.
const rendererOf = (tab) => tab.evaluate(() => {
  const gl = document.createElement('canvas').getContext('webgl2');
  const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
  return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
});

console.log(`\nframe while turning the teaching set, ${width}x${height}, ${turnFrames} frames a run, ${repeats} runs alternating with the viewer's benchmark:`);
// The page in the browser's usual software GL (SwiftShader) and on Mesa's
// llvmpipe, which the viewer draws with here: the second pair compares the
// programs on the same rasterizer.
// In presentation mode the canvas is the whole window, as the viewer's GL
// window is its whole drawing.
const llvmpipeBrowser = await launch({ gl: 'llvmpipe' });
const browsers = { swiftshader: browser, llvmpipe: llvmpipeBrowser };
const tabs = {};
for (const [gl, b] of Object.entries(browsers)) {
  tabs[`${gl} page`] = await openPage(b, pagePath, { width, height, hash: '#present' });
  tabs[`${gl} bare`] = await openPage(b, barePath, { width, height });
}
const pageFrames = {};
for (const [name, tab] of Object.entries(tabs)) {
  await settle(tab, 0);
  if (name.endsWith('page')) console.log(`  ${name.split(' ')[0]}: ${await rendererOf(tab)}`);
  await turnTime(tab, name.endsWith('bare')); // warm-up
  pageFrames[name] = [];
}
const viewerFrames = [], viewerCpu = [];
for (let r = 0; r < repeats; ++r) {
  for (const [name, tab] of Object.entries(tabs)) pageFrames[name].push(await turnTime(tab, name.endsWith('bare')));
  const v = viewerFrame();
  viewerFrames.push(v.real); viewerCpu.push(v.cpu);
}
for (const [name, tab] of Object.entries(tabs))
  if (tab.log.requests.length || tab.log.errors.length) console.log(`  (the ${name} tab asked for ${tab.log.requests.length} addresses and logged ${tab.log.errors.length} errors)`);
console.log(`  viewer, BM_FrameTeachingModel (llvmpipe under Xvfb): real ${fmt(viewerFrames)}; cpu median ${median(viewerCpu).toFixed(1)} ms`);
for (const gl of Object.keys(browsers)) {
  const page = pageFrames[`${gl} page`], bare = pageFrames[`${gl} bare`];
  console.log(`  orn-share page (${gl}): ${fmt(page)}`);
  console.log(`  bare three.js page (${gl}): ${fmt(bare)}`);
  console.log(`    ratio page / viewer = ${(median(page) / median(viewerFrames)).toFixed(3)}; page / bare page = ${(median(page) / median(bare)).toFixed(3)}`);
}
await browser.close();
await llvmpipeBrowser.close();
