// Development only: opens a page in headless Chromium, waits for its first
// frame, runs optional steps and saves a screenshot of the page.
// Usage: node shot.mjs PAGE.html OUT.png [WIDTHxHEIGHT] [--present] [--eval JS]...
import puppeteer from 'puppeteer-core';
import { resolve } from 'node:path';

const [page_, out, size = '1100x600', ...rest] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
const steps = [];
let hash = '';
for (let i = 0; i < rest.length; ++i) {
  if (rest[i] === '--present') hash = '#present';
  else if (rest[i] === '--eval') steps.push(rest[++i]);
}
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  page.on('console', (m) => console.log('console:', m.type(), m.text()));
  page.on('pageerror', (e) => console.log('pageerror:', e.message));
  page.on('request', (r) => { if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) console.log('request:', r.url()); });
  await page.setViewport({ width, height });
  const t0 = Date.now();
  await page.goto('file://' + resolve(page_) + hash);
  await page.waitForFunction(() => ['ready', 'error'].includes(document.documentElement.dataset.state), { timeout: 120000 });
  console.log('state', await page.evaluate(() => document.documentElement.dataset.state), 'after', Date.now() - t0, 'ms');
  for (const s of steps) {
    const r = await page.evaluate(s);
    if (r !== undefined) console.log('eval:', JSON.stringify(r));
    await new Promise((r) => setTimeout(r, 300));
  }
  console.log('frames', await page.evaluate(() => document.documentElement.dataset.frames), 'error', await page.evaluate(() => document.getElementById('error').textContent));
  await page.screenshot({ path: out });
} finally {
  await browser.close();
}
