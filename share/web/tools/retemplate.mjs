// Development only: moves the scene of a page that orn-share wrote into
// another page template (e.g. one just built from src/), so that a page can
// be tried without rebuilding the program.
// Usage: node retemplate.mjs TEMPLATE.html WRITTEN.html OUT.html
import { readFileSync, writeFileSync } from 'node:fs';

const [templatePath, writtenPath, outPath] = process.argv.slice(2);
const written = readFileSync(writtenPath, 'utf8');
const parts = [];
for (const id of ['orn-scene', 'orn-surfaces']) {
  const m = new RegExp(`<script type="application/[a-z-]+" id="${id}">[\\s\\S]*?</script>`).exec(written);
  if (m) parts.push(m[0]);
}
const volume = /<script type="application\/octet-stream" id="orn-volume">[\s\S]*?<\/script>/.exec(written);
if (parts.length < 2) throw new Error(`${writtenPath} holds no scene`);
const title = /<title>[\s\S]*?<\/title>/.exec(written)[0];
const page = readFileSync(templatePath, 'utf8')
  .replace('<!--ORN-SCENE-->', () => parts.join('\n'))
  .replace('<!--ORN-VOLUME-->', () => (volume ? volume[0] : ''))
  .replace(/<title>[\s\S]*?<\/title>/, () => title);
writeFileSync(outPath, page);
