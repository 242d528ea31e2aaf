// Page benchmarks, every figure a ratio against a baseline measured in the
// same run, the two measured alternately:
//  - first frame: opening the teaching-set page to data-state=ready, against
//    a bare three.js page that reads the plain .glb of the same surfaces with
//    GLTFLoader (both one file from file://, both bundled by esbuild);
//  - frame time while turning the teaching set (pointer drags, each waited
//    for until drawn), against the viewer's frame of the same set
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
import { launch, openPage, frames, settle } from '../../tests/browser/lib/browser.mjs';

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

// Mean frame time over `turnFrames` drag steps across the view, each waited
// for until the page has drawn it; the GPU work finished by a pixel read at
// the end.
async function turnTime(tab) {
  const r = await tab.evaluate(() => { const b = document.querySelector('#view canvas').getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; });
  const cx = r[0] + r[2] / 2, cy = r[1] + r[3] / 2, step = Math.min(r[2], r[3]) / (2 * turnFrames);
  await tab.mouse.move(cx, cy);
  await tab.mouse.down();
  const start = performance.now();
  for (let i = 1; i <= turnFrames; ++i) {
    const before = await frames(tab);
    await tab.mouse.move(cx + step * i - turnFrames * step / 2, cy + 0.3 * step * i);
    await tab.waitForFunction((n) => Number(document.documentElement.dataset.frames) > n, { polling: 'raf', timeout: 60000 }, before);
  }
  await tab.evaluate(() => {
    const gl = document.querySelector('#view canvas').getContext('webgl2');
    if (gl) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  });
  const total = performance.now() - start;
  await tab.mouse.up();
  return total / turnFrames;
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
const tabs = {
  swiftshader: await openPage(browser, pagePath, { width, height, hash: '#present' }),
  llvmpipe: await openPage(llvmpipeBrowser, pagePath, { width, height, hash: '#present' }),
};
const pageFrames = { swiftshader: [], llvmpipe: [] };
for (const [name, tab] of Object.entries(tabs)) {
  await settle(tab, 0);
  console.log(`  ${name}: ${await rendererOf(tab)}`);
  await turnTime(tab); // warm-up
}
const viewerFrames = [], viewerCpu = [];
for (let r = 0; r < repeats; ++r) {
  for (const [name, tab] of Object.entries(tabs)) pageFrames[name].push(await turnTime(tab));
  const v = viewerFrame();
  viewerFrames.push(v.real); viewerCpu.push(v.cpu);
}
for (const [name, tab] of Object.entries(tabs))
  if (tab.log.requests.length || tab.log.errors.length) console.log(`  (the ${name} page asked for ${tab.log.requests.length} addresses and logged ${tab.log.errors.length} errors)`);
console.log(`  viewer, BM_FrameTeachingModel (llvmpipe under Xvfb): real ${fmt(viewerFrames)}; cpu median ${median(viewerCpu).toFixed(1)} ms`);
for (const name of Object.keys(tabs)) {
  console.log(`  orn-share page (${name}): ${fmt(pageFrames[name])}`);
  console.log(`    ratio page / viewer = ${(median(pageFrames[name]) / median(viewerFrames)).toFixed(3)}`);
}
await browser.close();
await llvmpipeBrowser.close();
