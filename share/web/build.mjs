// Builds the page template that orn-share fills: the page's HTML with its
// style and the whole script (three.js and the page's own code, bundled by
// esbuild) inline, so that the written page needs no other file.
// Usage: node build.mjs OUT.html
import { build } from 'esbuild';
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error('usage: node build.mjs OUT.html');
  process.exit(2);
}
const result = await build({
  entryPoints: [join(here, 'src', 'main.js')],
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['chrome110', 'firefox115', 'safari16'],
  write: false,
  legalComments: 'none',
});
// "</script" inside the bundle would end the inline script early.
const script = result.outputFiles[0].text.replace(/<\/(script)/gi, '<\\/$1');
const html = readFileSync(join(here, 'src', 'page.html'), 'utf8');
if (!['<!--ORN-SCENE-->', '<!--ORN-SCRIPT-->', '<!--ORN-VOLUME-->'].every((m) => html.includes(m))) {
  console.error('build.mjs: src/page.html lacks a marker');
  process.exit(1);
}
const page = html.replace('<!--ORN-SCRIPT-->', () => `<script>${script}</script>`);
writeFileSync(out + '.tmp', page);
renameSync(out + '.tmp', out);
