// The programs and folders a browser test is given on its command line:
//   --orn-share PATH --orn-render PATH --teaching DIR --out DIR
// and running them the way a user would.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { readPng } from './png.mjs';

const { values } = parseArgs({
  options: {
    'orn-share': { type: 'string' }, 'orn-render': { type: 'string' },
    teaching: { type: 'string' }, out: { type: 'string' }, browser: { type: 'string', default: 'chromium' },
  },
  strict: false,
});
for (const name of ['orn-share', 'orn-render', 'out'])
  if (!values[name]) throw new Error(`usage: node TEST.mjs --orn-share PATH --orn-render PATH --teaching DIR --out DIR (no --${name})`);
export const ORN_SHARE = values['orn-share'];
export const ORN_RENDER = values['orn-render'];
export const TEACHING_DIR = values.teaching;
export const OUT_DIR = values.out;
// The browser the tests open pages in: chromium (headless) or firefox.
export const BROWSER = values.browser;
if (!['chromium', 'firefox'].includes(BROWSER)) throw new Error(`--browser ${BROWSER}: chromium or firefox`);
if (BROWSER === 'firefox' && !process.env.DISPLAY) {
  console.log('# skipped: Firefox draws WebGL only on an X display, and there is none (run the suite under Xvfb)');
  process.exit(77);
}
mkdirSync(OUT_DIR, { recursive: true });

export function outPath(name) { return join(OUT_DIR, name); }

function run(program, args) {
  try {
    execFileSync(program, args, { stdio: ['ignore', 'pipe', 'pipe'], timeout: 300000 });
  } catch (error) {
    throw new Error(`${program} ${args.join(' ')} failed: ${error.stderr || error.message}`);
  }
}

export function share(inputs, output, options = []) {
  run(ORN_SHARE, [...inputs, '-o', output, ...options]);
  return output;
}

// orn-render's picture of `inputs` at width × height, read back.
export function render(inputs, width, height, name, options = []) {
  const path = outPath(`${name}-orn-render.png`);
  run(ORN_RENDER, [...inputs, '-o', path, '--size', `${width}x${height}`, ...options]);
  return readPng(path);
}
