// Development only (not shipped): fills a page template the way orn-share
// does, from a teaching-model directory, so that the page can be worked on
// before the program exists.
// Usage: node make-page.mjs TEMPLATE.html TEACHING_DIR OUT.html [--compress] [--glb OUT.glb]
//        [--hide N] [--opacity N=V] [--background black|blue|gradient|R,G,B] [--no-volume]
import { readFileSync, writeFileSync, existsSync, mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { execFileSync } from 'node:child_process';
import { deflateSync } from 'node:zlib';

// In the order the viewer loads them (its model list and drawing order).
const TEACHING = [
  ['Scala Media', 'Scala_media_new.orn', 0],
  ['Basilar Membrane', 'Basilar_membrane.orn', 0],
  ['Scala Tympani', 'Scala_tympani_new.orn', 0.3],
  ['Scala Vestibuli', 'Scala_vestibuli_new.orn', 0.3],
  ['Durur Ozuved Membrane', 'RWM.orn', 0],
  ['Cochlear Aqueduct', 'CA.orn', 0],
  ['Primary Osseous Spiral Lamina', 'OS_SP_Lam1.orn', 0],
  ['Secondary Osseous Spiral Lamina', 'OS_SP_Lam2.orn', 0],
  ['Spiral Ligament', 'SP_Lig.orn', 0],
  ['Inferior Cochlear Vein', 'vein.orn', 0],
  ['Venous System', 'venous_system.orn', 0],
  ['Bone', 'bone.orn', 0.5],
];

const args = process.argv.slice(2);
const [templatePath, dir, outPath] = args;
const opt = { compress: false, hide: new Set(), opacity: new Map(), background: 'black', volume: true, glb: null };
for (let i = 3; i < args.length; ++i) {
  const a = args[i];
  if (a === '--compress') opt.compress = true;
  else if (a === '--no-volume') opt.volume = false;
  else if (a === '--glb') opt.glb = args[++i];
  else if (a === '--hide') opt.hide.add(Number(args[++i]));
  else if (a === '--opacity') {
    const [n, v] = args[++i].split('=');
    opt.opacity.set(Number(n), Number(v));
  } else if (a === '--background') opt.background = args[++i];
  else throw new Error(`unknown option ${a}`);
}

function readOrn(path) {
  const b = readFileSync(path);
  const dv = new DataView(b.buffer, b.byteOffset, b.byteLength);
  const n = dv.getInt32(0, true), m = dv.getInt32(4, true);
  const counts = [], colours = [];
  for (let g = 0; g < m; ++g) counts.push(dv.getInt32(8 + 4 * g, true));
  for (let g = 0; g < m; ++g)
    colours.push([0, 1, 2].map((k) => dv.getFloat32(8 + 4 * m + 12 * g + 4 * k, true)));
  let off = 32 + 16 * m;
  const positions = new Float32Array(b.buffer.slice(b.byteOffset + off, b.byteOffset + off + 12 * n));
  off += 12 * n;
  const normals = new Float32Array(b.buffer.slice(b.byteOffset + off, b.byteOffset + off + 12 * n));
  off += 24 * n;
  const groups = [];
  for (let g = 0; g < m; ++g) {
    groups.push(new Uint32Array(b.buffer.slice(b.byteOffset + off, b.byteOffset + off + 12 * counts[g])));
    off += 12 * counts[g];
  }
  return { n, positions, normals, groups: groups.slice(0, m - 1), colours: colours.slice(0, m - 1) };
}

const surfaces = [];
const chunks = [];
let binLength = 0;
const gltf = {
  asset: { version: '2.0', generator: 'orn-share' },
  scene: 0,
  scenes: [{ nodes: [0] }],
  nodes: [{ name: 'Durur Ozuved teaching model', scale: [0.001, 0.001, 0.001], children: [] }],
  meshes: [], materials: [], accessors: [], bufferViews: [], buffers: [],
};
function addView(typed, target) {
  const bytes = Buffer.from(typed.buffer, typed.byteOffset, typed.byteLength);
  const pad = (4 - (binLength % 4)) % 4;
  if (pad) { chunks.push(Buffer.alloc(pad)); binLength += pad; }
  gltf.bufferViews.push({ buffer: 0, byteOffset: binLength, byteLength: bytes.length, target });
  chunks.push(bytes);
  binLength += bytes.length;
  return gltf.bufferViews.length - 1;
}
TEACHING.forEach(([label, file, transparency], i) => {
  const orn = readOrn(join(dir, file));
  const opacity = opt.opacity.has(i) ? opt.opacity.get(i) : 1 - transparency;
  const shown = !opt.hide.has(i);
  surfaces.push({ label, node: label, opacity, shown });
  const min = [Infinity, Infinity, Infinity], max = [-Infinity, -Infinity, -Infinity];
  for (let v = 0; v < orn.n; ++v)
    for (let k = 0; k < 3; ++k) {
      min[k] = Math.min(min[k], orn.positions[3 * v + k]);
      max[k] = Math.max(max[k], orn.positions[3 * v + k]);
    }
  gltf.accessors.push({ bufferView: addView(orn.positions, 34962), componentType: 5126, count: orn.n, type: 'VEC3', min, max });
  const pos = gltf.accessors.length - 1;
  gltf.accessors.push({ bufferView: addView(orn.normals, 34962), componentType: 5126, count: orn.n, type: 'VEC3' });
  const nor = gltf.accessors.length - 1;
  const primitives = [];
  orn.groups.forEach((idx, g) => {
    if (idx.length === 0) return;
    gltf.accessors.push({ bufferView: addView(idx, 34963), componentType: 5125, count: idx.length, type: 'SCALAR' });
    gltf.materials.push({
      name: `${label} ${g + 1}`,
      pbrMetallicRoughness: { baseColorFactor: [...orn.colours[g], opacity], metallicFactor: 0, roughnessFactor: 1 },
      doubleSided: true,
      alphaMode: opacity < 1 ? 'BLEND' : 'OPAQUE',
    });
    primitives.push({ attributes: { POSITION: pos, NORMAL: nor }, indices: gltf.accessors.length - 1, material: gltf.materials.length - 1, mode: 4 });
  });
  gltf.meshes.push({ name: label, primitives });
  gltf.nodes.push({ name: label, mesh: gltf.meshes.length - 1, ...(shown ? {} : { extras: { shown: false } }) });
  gltf.nodes[0].children.push(gltf.nodes.length - 1);
});
const pad = (4 - (binLength % 4)) % 4;
if (pad) { chunks.push(Buffer.alloc(pad)); binLength += pad; }
gltf.buffers.push({ byteLength: binLength });
let json = Buffer.from(JSON.stringify(gltf));
json = Buffer.concat([json, Buffer.alloc((4 - (json.length % 4)) % 4, 0x20)]);
const header = Buffer.alloc(20);
header.writeUInt32LE(0x46546c67, 0); header.writeUInt32LE(2, 4);
header.writeUInt32LE(12 + 8 + json.length + 8 + binLength, 8);
header.writeUInt32LE(json.length, 12); header.writeUInt32LE(0x4e4f534a, 16);
const binHeader = Buffer.alloc(8);
binHeader.writeUInt32LE(binLength, 0); binHeader.writeUInt32LE(0x004e4942, 4);
let glb = Buffer.concat([header, json, binHeader, ...chunks]);
if (opt.compress) {
  const tmp = mkdtempSync(join(tmpdir(), 'make-page-'));
  writeFileSync(join(tmp, 'plain.glb'), glb);
  execFileSync('gltfpack', ['-i', join(tmp, 'plain.glb'), '-o', join(tmp, 'packed.glb'), '-cc', '-kn', '-km'], { stdio: 'inherit' });
  glb = readFileSync(join(tmp, 'packed.glb'));
}
if (opt.glb) writeFileSync(opt.glb, glb);

const bg = { black: [0, 0, 0], blue: [0.612, 0.624, 0.737] };
const background = opt.background === 'gradient' ? { gradient: true, colour: [0, 0, 0] }
  : { gradient: false, colour: bg[opt.background] || opt.background.split(',').map(Number) };
const rawPath = join(dir, 'RW-sections.raw');
const withVolume = opt.volume && existsSync(rawPath);
const scene = {
  format: 1,
  title: 'Durur Ozuved teaching model',
  scaleLabel: true,
  background,
  surfaces,
  volume: withVolume ? {
    dims: [781, 448, 101], spacing: [0.0253, 0.0253, 0.04], origin: [0, 0, 0], dataType: 0,
    bytes: 781 * 448 * 101, encoding: 'zlib', sectionNumbers: { x: 380, y: 214, z: 50 },
  } : null,
};
let inserted = `<script type="application/json" id="orn-scene">${JSON.stringify(scene).replace(/<\//g, '<\\/')}</script>` +
  `<script type="application/octet-stream" id="orn-surfaces">${glb.toString('base64')}</script>`;
let volume = '';
if (withVolume) {
  const raw = readFileSync(rawPath).subarray(0, 781 * 448 * 101);
  volume = `<script type="application/octet-stream" id="orn-volume">${deflateSync(raw).toString('base64')}</script>`;
}
const template = readFileSync(templatePath, 'utf8');
const page = template.replace('<!--ORN-SCENE-->', () => inserted).replace('<!--ORN-VOLUME-->', () => volume)
  .replace(/<title>[^<]*<\/title>/, `<title>${scene.title}</title>`);
writeFileSync(outPath, page);
