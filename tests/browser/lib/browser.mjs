// The browsers of the page tests: headless Chromium with SwiftShader WebGL,
// or Firefox (`--browser firefox` on the test's command line) on the test's
// X display, whose WebGL is Mesa's; a fresh profile, and no network. Every request that is not the page's own file or a
// data:/blob: URL is refused and recorded, and so is every console error and
// uncaught exception, so a test can fail on either.
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { decodePng } from './png.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = join(here, '..', '..', '..', 'share', 'web');
const require = createRequire(join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');

export const CHROMIUM = process.env.ORN_CHROMIUM || '/usr/bin/chromium';
export const FIREFOX = process.env.ORN_FIREFOX || '/usr/bin/firefox-esr';

// WebGL drawn by SwiftShader (the default: there on every machine), or by
// Mesa's llvmpipe through EGL (`gl: 'llvmpipe'`), the rasterizer the viewer
// itself draws with here, for benchmarks that compare the two.
const GL_ARGS = {
  swiftshader: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  llvmpipe: ['--use-angle=gl-egl', '--ignore-gpu-blocklist'],
};

// Firefox's settings for a test run: WebGL on Mesa's software driver, no
// updates, no reports, no first-run pages.
const FIREFOX_PREFS = {
  'webgl.force-enabled': true,
  'app.update.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'browser.shell.checkDefaultBrowser': false,
  'layout.css.devPixelsPerPx': '1.0',
};

export async function launch({ gl = 'swiftshader', browser: kind = 'chromium' } = {}) {
  if (!GL_ARGS[gl]) throw new Error(`launch: unknown gl ${gl}`);
  const profile = mkdtempSync(join(tmpdir(), 'orn-browser-'));
  // Headless Firefox finds no GL driver here; on an X display (Xvfb) it draws
  // with Mesa, so it runs in a window there.
  const browser = kind === 'firefox'
    ? await puppeteer.launch({
      browser: 'firefox', executablePath: FIREFOX, headless: false, userDataDir: profile,
      extraPrefsFirefox: FIREFOX_PREFS,
    })
    : await puppeteer.launch({
      executablePath: CHROMIUM,
      headless: true,
      userDataDir: profile,
      args: ['--no-sandbox', ...GL_ARGS[gl],
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--no-first-run', '--hide-scrollbars', '--force-device-scale-factor=1'],
    });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

// Opens `file` (a path) in a new tab of `width` × `height` CSS pixels at one
// device pixel per CSS pixel; `hash` is appended to the address. Returns the
// tab with `.log` = {requests: [...refused addresses], errors: [...]}.
export async function openPage(browser, file, { width = 800, height = 600, hash = '', waitReady = true } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  const url = pathToFileURL(file).href;
  const log = { requests: [], errors: [] };
  page.log = log;
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const address = request.url();
    const own = address.split('#')[0] === url;
    if (own || address.startsWith('data:') || address.startsWith('blob:')) request.continue();
    else {
      log.requests.push(address);
      request.abort('blockedbyclient');
    }
  });
  page.on('console', (message) => { if (message.type() === 'error') log.errors.push(`console: ${message.text()}`); });
  page.on('pageerror', (error) => log.errors.push(`exception: ${error.message}`));
  await page.goto(url + hash, { waitUntil: 'load' });
  if (waitReady) await waitForReady(page);
  return page;
}

export async function waitForReady(page, timeout = 120000) {
  await page.waitForFunction(() => ['ready', 'error'].includes(document.documentElement.dataset.state), { timeout, polling: 50 });
  const state = await page.evaluate(() => ({
    state: document.documentElement.dataset.state,
    error: document.querySelector('#error')?.textContent ?? '',
  }));
  if (state.state !== 'ready') throw new Error(`the page reports an error: ${state.error}`);
}

export function frames(page) {
  return page.evaluate(() => Number(document.documentElement.dataset.frames || 0));
}

// Waits until the page has drawn a frame after `before` (a frame count) and
// then none for `quiet` ms: the page draws on demand, so that is the picture
// an action leads to, including work it finishes later (a decoded volume).
// While the page says it is unpacking the volume (data-volume="loading"),
// the frame to come is not drawn yet, however long that takes.
export async function settle(page, before, { quiet = 400, timeout = 60000 } = {}) {
  const start = Date.now();
  let last = await frames(page), lastChange = Date.now();
  for (;;) {
    await new Promise((r) => setTimeout(r, 50));
    const [now, loading] = await page.evaluate(() => [Number(document.documentElement.dataset.frames || 0),
      document.documentElement.dataset.volume === 'loading']);
    if (now !== last || loading) { last = now; lastChange = Date.now(); }
    if (last > before && Date.now() - lastChange >= quiet) return last;
    if (Date.now() - start > timeout) throw new Error(`no settled frame after ${timeout} ms (frames ${before} -> ${last})`);
  }
}

// The canvas's pixels as the page last drew them (the page keeps its
// drawing buffer), as {width, height, rgb}.
export async function grab(page) {
  const url = await page.evaluate(() => document.querySelector('#view canvas').toDataURL('image/png'));
  return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

export function canvasRect(page) {
  return page.evaluate(() => {
    const c = document.querySelector('#view canvas');
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, pixelWidth: c.width, pixelHeight: c.height };
  });
}

// Sets a widget's value (or checked) as a user would, with its events.
export async function setWidget(page, selector, value) {
  const found = await page.evaluate((selector, value) => {
    const input = document.querySelector(selector);
    if (!input) return false;
    if (input.type === 'checkbox') input.checked = value;
    else input.value = String(value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
    return true;
  }, selector, value);
  if (!found) throw new Error(`no ${selector} on the page`);
}

// Sets a widget and returns the settled picture.
export async function changeAndGrab(page, selector, value) {
  const before = await frames(page);
  await setWidget(page, selector, value);
  await settle(page, before);
  return grab(page);
}

export function sceneOf(page) {
  return page.evaluate(() => JSON.parse(document.querySelector('#orn-scene').textContent));
}
