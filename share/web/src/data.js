// The scene that orn-share embedded: its description, its surfaces (a .glb)
// and, for a teaching set, its section volume. Everything is checked before
// use: a damaged page says so in one line instead of drawing something wrong.
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { MeshoptDecoder } from 'three/examples/jsm/libs/meshopt_decoder.module.js';

export class PageError extends Error {}

// Beyond these a page is not one orn-share wrote.
const MAX_SURFACES = 10000;
const MAX_DIM = 1 << 15;
const MAX_VOLUME_BYTES = 2 ** 31 - 1;

function fail(message) {
  throw new PageError(message);
}

function isNumber(v) {
  return typeof v === 'number' && Number.isFinite(v);
}

function checkColour(c, what) {
  if (!Array.isArray(c) || c.length !== 3 || !c.every((v) => isNumber(v) && v >= 0 && v <= 1))
    fail(`The page's ${what} is not a colour.`);
  return c.slice();
}

export function readScene() {
  const element = document.getElementById('orn-scene');
  if (!element) fail('The page holds no scene.');
  let scene;
  try {
    scene = JSON.parse(element.textContent);
  } catch {
    fail('The page\'s scene description is damaged.');
  }
  if (!scene || typeof scene !== 'object' || scene.format !== 1)
    fail('The page\'s scene description is not of a format this page reads.');
  const title = typeof scene.title === 'string' ? scene.title : '';
  const background = scene.background;
  if (!background || typeof background !== 'object' || typeof background.gradient !== 'boolean')
    fail('The page\'s background setting is damaged.');
  const colour = checkColour(background.colour, 'background');
  if (!Array.isArray(scene.surfaces) || scene.surfaces.length > MAX_SURFACES)
    fail('The page\'s list of structures is damaged.');
  const surfaces = scene.surfaces.map((s, i) => {
    if (!s || typeof s.label !== 'string' || typeof s.node !== 'string' || typeof s.shown !== 'boolean' ||
        !isNumber(s.opacity) || s.opacity < 0 || s.opacity > 1)
      fail(`The page's structure ${i + 1} is damaged.`);
    return { label: s.label, node: s.node, shown: s.shown, opacity: s.opacity };
  });
  // The panel's rows, top to bottom: a permutation of the structures, or
  // their own order when absent.
  let rows = surfaces.map((_, i) => i);
  if (scene.rows != null) {
    const given = scene.rows;
    if (!Array.isArray(given) || given.length !== surfaces.length ||
        !given.every((r) => Number.isInteger(r) && r >= 0 && r < surfaces.length) ||
        new Set(given).size !== given.length)
      fail('The page\'s order of structures is damaged.');
    rows = given;
  }
  return {
    title,
    scaleLabel: scene.scaleLabel === true,
    background: { gradient: background.gradient, colour },
    surfaces,
    rows,
    volume: scene.volume == null ? null : checkVolume(scene.volume),
  };
}

function checkVolume(v) {
  const bad = () => fail('The page\'s section volume description is damaged.');
  if (typeof v !== 'object') bad();
  const threes = ['dims', 'spacing', 'origin'];
  for (const key of threes) if (!Array.isArray(v[key]) || v[key].length !== 3 || !v[key].every(isNumber)) bad();
  if (!v.dims.every((d) => Number.isInteger(d) && d >= 1 && d <= MAX_DIM)) bad();
  if (!v.spacing.every((s) => s > 0)) bad();
  if (v.dataType !== 0 && v.dataType !== 1) bad();
  const bytes = v.dims[0] * v.dims[1] * v.dims[2] * (v.dataType === 1 ? 3 : 1);
  if (bytes > MAX_VOLUME_BYTES || v.bytes !== bytes) bad();
  if (v.encoding !== 'zlib') bad();
  const numbers = v.sectionNumbers || {};
  const number = (axis, a) => {
    const n = numbers[axis];
    return Number.isInteger(n) && n >= 1 && n <= v.dims[a] ? n : Math.max(1, Math.floor(v.dims[a] / 2));
  };
  return {
    dims: v.dims.slice(),
    spacing: v.spacing.slice(),
    origin: v.origin.slice(),
    dataType: v.dataType,
    bytes,
    sectionNumbers: [number('x', 0), number('y', 1), number('z', 2)],
  };
}

// Standard base64 without line breaks.
export function decodeBase64(text, what) {
  const clean = text.trim();
  if (clean.length % 4 !== 0 || /[^A-Za-z0-9+/=]/.test(clean)) fail(`The page's ${what} are damaged.`);
  let binary;
  try {
    binary = atob(clean);
  } catch {
    fail(`The page's ${what} are damaged.`);
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function loadSurfaces() {
  const element = document.getElementById('orn-surfaces');
  if (!element) fail('The page holds no surfaces.');
  const bytes = decodeBase64(element.textContent, 'surfaces');
  element.textContent = ''; // the decoded copy is enough
  await MeshoptDecoder.ready;
  const loader = new GLTFLoader();
  loader.setMeshoptDecoder(MeshoptDecoder);
  try {
    return await new Promise((resolve, reject) => loader.parse(bytes.buffer, '', resolve, reject));
  } catch {
    fail('The page\'s surfaces are damaged.');
  }
}

// The volume, inflated on first use (never before the first frame).
export async function inflateVolume(volume) {
  // The volume's element comes last in the page, so that the first frame
  // need not wait for the browser to read it: wait for the whole page.
  if (document.readyState === 'loading')
    await new Promise((done) => document.addEventListener('DOMContentLoaded', done, { once: true }));
  const element = document.getElementById('orn-volume');
  if (!element) fail('The page\'s sections are missing.');
  const packed = decodeBase64(element.textContent, 'sections');
  element.textContent = ''; // the decoded copy is enough
  // Read into the announced size and no further: a damaged stream must not
  // grow without bound.
  const raw = new Uint8Array(volume.bytes);
  let filled = 0;
  try {
    const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (filled + value.length > raw.length) {
        await reader.cancel();
        fail('The page\'s sections are damaged.');
      }
      raw.set(value, filled);
      filled += value.length;
    }
  } catch {
    fail('The page\'s sections are damaged.');
  }
  if (filled !== volume.bytes) fail('The page\'s sections are damaged.');
  return raw;
}
