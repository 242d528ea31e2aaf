// Builds the baseline page: bare/main.js bundled by esbuild (as the viewer's
// page is) and the plain .glb inline as base64, in one file that opens from
// file:// like the viewer's page.
// Usage: node bench/page/build-bare.mjs PLAIN.glb OUT.html
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = join(here, '..', '..', 'share', 'web');
const { build } = createRequire(join(webDir, 'package.json'))('esbuild');

export async function buildBare(glbPath, out) {
  const result = await build({
    entryPoints: [join(here, 'bare', 'main.js')],
    bundle: true, minify: true, format: 'iife', write: false, legalComments: 'none',
    target: ['chrome110'],
    nodePaths: [join(webDir, 'node_modules')],
  });
  const script = result.outputFiles[0].text.replace(/<\/(script)/gi, '<\\/$1');
  const glb = readFileSync(glbPath).toString('base64');
  writeFileSync(out, `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>bare</title>
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}canvas{display:block}</style></head>
<body>
<script type="application/octet-stream" id="glb">${glb}</script>
<script>${script}</script>
</body></html>
`);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  if (process.argv.length !== 4) {
    console.error('usage: node build-bare.mjs PLAIN.glb OUT.html');
    process.exit(2);
  }
  await buildBare(process.argv[2], process.argv[3]);
}
