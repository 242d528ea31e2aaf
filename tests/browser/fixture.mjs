// The small test scene: three surfaces whose pixels tell them apart by hue.
// "back" is a blue slab; "front" a red ball in front of its middle, wholly
// inside its outline, so that hiding or thinning the ball shows the slab
// behind it; "side" a green box beside the slab with nothing behind it, so
// that hiding it leaves background; it lies off the middle row, so that a
// picture or a pick turned upside down misses it. Written as OBJ with a
// material each, the way orn-convert reads mesh files with their colours.
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';

function box([x0, y0, z0], [x1, y1, z1]) {
  const v = [];
  for (const z of [z0, z1]) for (const y of [y0, y1]) for (const x of [x0, x1]) v.push([x, y, z]);
  // Corners i = x + 2y + 4z; outward, counter-clockwise faces.
  const quads = [[0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4], [2, 6, 7, 3], [0, 4, 6, 2], [1, 3, 7, 5]];
  const f = [];
  for (const [a, b, c, d] of quads) f.push([a, b, c], [a, c, d]);
  return { v, f };
}

function ball([cx, cy, cz], r, rings = 24, segments = 48) {
  const v = [[cx, cy, cz - r]];
  for (let i = 1; i < rings; ++i) {
    const t = (Math.PI * i) / rings;
    for (let j = 0; j < segments; ++j) {
      const p = (2 * Math.PI * j) / segments;
      v.push([cx + r * Math.sin(t) * Math.cos(p), cy + r * Math.sin(t) * Math.sin(p), cz - r * Math.cos(t)]);
    }
  }
  v.push([cx, cy, cz + r]);
  const at = (i, j) => 1 + (i - 1) * segments + (j % segments);
  const f = [];
  for (let j = 0; j < segments; ++j) f.push([0, at(1, j + 1), at(1, j)]);
  for (let i = 1; i < rings - 1; ++i)
    for (let j = 0; j < segments; ++j) f.push([at(i, j), at(i, j + 1), at(i + 1, j + 1)], [at(i, j), at(i + 1, j + 1), at(i + 1, j)]);
  const last = v.length - 1;
  for (let j = 0; j < segments; ++j) f.push([last, at(rings - 1, j), at(rings - 1, j + 1)]);
  return { v, f };
}

export const FIXTURE_SURFACES = [
  { file: 'back.obj', colour: [0.2, 0.3, 0.85], mesh: box([-2, -1.5, 0], [2, 1.5, 0.5]) },
  { file: 'front.obj', colour: [0.85, 0.2, 0.15], mesh: ball([0, 0, -1], 0.9) },
  { file: 'side.obj', colour: [0.2, 0.8, 0.25], mesh: box([2.6, 0.2, -0.2], [3.6, 1.4, 0.6]) },
];

// Writes the OBJ and MTL files into `dir`; returns the OBJ paths in scene order.
export function writeFixture(dir) {
  mkdirSync(dir, { recursive: true });
  return FIXTURE_SURFACES.map(({ file, colour, mesh }) => {
    const name = file.replace(/\.obj$/, '');
    writeFileSync(join(dir, `${name}.mtl`), `newmtl ${name}\nKd ${colour.join(' ')}\n`);
    const lines = [`mtllib ${name}.mtl`, `usemtl ${name}`];
    for (const p of mesh.v) lines.push(`v ${p.map((c) => c.toFixed(6)).join(' ')}`);
    for (const t of mesh.f) lines.push(`f ${t.map((i) => i + 1).join(' ')}`);
    writeFileSync(join(dir, file), lines.join('\n') + '\n');
    return join(dir, file);
  });
}

if (import.meta.url === `file://${process.argv[1]}`) console.log(writeFixture(process.argv[2]).join('\n'));
