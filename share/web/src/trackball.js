// The viewer's trackball: window points on a ball of radius 0.8 that turns
// into a hyperbolic sheet away from the centre, and rotations composed onto
// the orientation (a quaternion x, y, z, w). Single precision as the viewer.
const f = Math.fround;
export const RADIUS = f(0.8);
let composeCount = 0;
// Compositions between two rescales; rounding drifts the norm away from 1.
const RESCALE_AFTER = 97;

export function sphereHeight(x, y) {
  const d = f(Math.sqrt(f(f(x * x) + f(y * y))));
  if (d < f(RADIUS * f(0.70710678118654752440))) return f(Math.sqrt(f(f(RADIUS * RADIUS) - f(d * d))));
  const t = f(RADIUS / f(1.41421356237309504880));
  return f(f(t * t) / d);
}

function cross(a, b) {
  return [f(a[1] * b[2] - a[2] * b[1]), f(a[2] * b[0] - a[0] * b[2]), f(a[0] * b[1] - a[1] * b[0])];
}

// The rotation that carries window point 1 to point 2 (both in -1..1, y up).
export function dragRotation(p1x, p1y, p2x, p2y) {
  if (p1x === p2x && p1y === p2y) return [0, 0, 0, 1];
  const p1 = [f(p1x), f(p1y), sphereHeight(p1x, p1y)];
  const p2 = [f(p2x), f(p2y), sphereHeight(p2x, p2y)];
  const axis = cross(p2, p1);
  const d = [p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]];
  let s = f(Math.sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / f(2 * RADIUS));
  s = Math.min(1, Math.max(-1, s));
  const phi = f(2 * Math.asin(s));
  const length = Math.hypot(axis[0], axis[1], axis[2]);
  // Points so close that the axis vanishes: no turn rather than a NaN.
  if (!(length > 0) || !Number.isFinite(length)) return [0, 0, 0, 1];
  const sinHalf = f(Math.sin(phi / 2));
  return [f((axis[0] / length) * sinHalf), f((axis[1] / length) * sinHalf), f((axis[2] / length) * sinHalf), f(Math.cos(phi / 2))];
}

// q1 applied after q2.
export function composeRotation(q1, q2) {
  const a = [q1[0], q1[1], q1[2]], b = [q2[0], q2[1], q2[2]];
  const c = cross(b, a);
  const out = [
    f(a[0] * q2[3] + b[0] * q1[3] + c[0]),
    f(a[1] * q2[3] + b[1] * q1[3] + c[1]),
    f(a[2] * q2[3] + b[2] * q1[3] + c[2]),
    f(q1[3] * q2[3] - (a[0] * b[0] + a[1] * b[1] + a[2] * b[2])),
  ];
  if (++composeCount > RESCALE_AFTER) {
    composeCount = 0;
    // The squared norm is enough to pull a drifted quaternion back.
    const sum = out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3];
    for (let i = 0; i < 4; ++i) out[i] = f(out[i] / sum);
  }
  return out;
}

// Sixteen values in the order GL reads as columns.
export function rotationMatrix(q) {
  const [x, y, z, w] = q;
  return [
    1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (z * x + y * w), 0,
    2 * (x * y + z * w), 1 - 2 * (z * z + x * x), 2 * (y * z - x * w), 0,
    2 * (z * x - y * w), 2 * (y * z + x * w), 1 - 2 * (y * y + x * x), 0,
    0, 0, 0, 1,
  ].map(f);
}

export function homeOrientation() {
  return dragRotation(0, 180, 0, 0);
}
