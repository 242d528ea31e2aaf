// Finding the structure under the pointer: the triangles of each colour
// group sorted into a tree of boxes, so that a pick tests a few hundred
// triangles instead of every one of the scene's.
const LEAF = 16;

export class PickTree {
  constructor(positions, index) {
    const n = Math.floor(index.length / 3);
    this.positions = positions;
    this.index = index;
    const centre = new Float32Array(3 * n);
    for (let t = 0; t < n; ++t)
      for (let k = 0; k < 3; ++k)
        centre[3 * t + k] = (positions[3 * index[3 * t] + k] + positions[3 * index[3 * t + 1] + k] + positions[3 * index[3 * t + 2] + k]) / 3;
    this.order = new Uint32Array(n);
    for (let t = 0; t < n; ++t) this.order[t] = t;
    // Nodes: box (6 floats), then first/count for a leaf or -1/right child.
    const boxes = [], first = [], count = [], right = [];
    const stack = [[0, n, -1]];
    while (stack.length) {
      const [start, end, parent] = stack.pop();
      const node = first.length;
      if (parent >= 0) right[parent] = node; // the left child follows its parent
      const box = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
      const cmin = [Infinity, Infinity, Infinity], cmax = [-Infinity, -Infinity, -Infinity];
      for (let i = start; i < end; ++i) {
        const t = this.order[i];
        for (let c = 0; c < 3; ++c) {
          const v = index[3 * t + c];
          for (let k = 0; k < 3; ++k) {
            const p = positions[3 * v + k];
            if (p < box[k]) box[k] = p;
            if (p > box[3 + k]) box[3 + k] = p;
          }
        }
        for (let k = 0; k < 3; ++k) {
          const c = centre[3 * t + k];
          if (c < cmin[k]) cmin[k] = c;
          if (c > cmax[k]) cmax[k] = c;
        }
      }
      boxes.push(...box);
      if (end - start <= LEAF) {
        first.push(start); count.push(end - start); right.push(-1);
        continue;
      }
      let axis = 0;
      for (let k = 1; k < 3; ++k) if (cmax[k] - cmin[k] > cmax[axis] - cmin[axis]) axis = k;
      const split = (cmin[axis] + cmax[axis]) / 2;
      let i = start, j = end - 1;
      while (i <= j) {
        if (centre[3 * this.order[i] + axis] < split) ++i;
        else { const s = this.order[i]; this.order[i] = this.order[j]; this.order[j] = s; --j; }
      }
      let middle = i;
      if (middle === start || middle === end) middle = (start + end) >> 1; // all centres alike
      first.push(-1); count.push(0); right.push(-1);
      // Right pushed first so that the left child is built next, right after its parent.
      stack.push([middle, end, node]);
      stack.push([start, middle, -1]);
    }
    this.boxes = new Float32Array(boxes);
    this.first = Int32Array.from(first);
    this.count = Int32Array.from(count);
    this.right = Int32Array.from(right);
  }

  // The nearest t (> 0, below `best`) where the ray meets a triangle, on
  // either side, at a point `keep` accepts; `best` if none.
  nearest(o, d, best, keep) {
    const inv = [1 / d[0], 1 / d[1], 1 / d[2]];
    const { boxes, first, count, right, order, index, positions } = this;
    const stack = [0];
    while (stack.length) {
      const node = stack.pop();
      let t0 = 0, t1 = best;
      for (let k = 0; k < 3 && t0 <= t1; ++k) {
        let a = (boxes[6 * node + k] - o[k]) * inv[k], b = (boxes[6 * node + 3 + k] - o[k]) * inv[k];
        if (a > b) { const s = a; a = b; b = s; }
        if (a > t0) t0 = a;
        if (b < t1) t1 = b;
      }
      if (!(t0 <= t1)) continue;
      if (first[node] < 0) {
        stack.push(right[node], node + 1);
        continue;
      }
      for (let i = first[node]; i < first[node] + count[node]; ++i) {
        const t = order[i];
        const t_ = hitTriangle(o, d, positions, index[3 * t], index[3 * t + 1], index[3 * t + 2]);
        if (t_ > 0 && t_ < best && keep(t_)) best = t_;
      }
    }
    return best;
  }
}

function hitTriangle(o, d, p, a, b, c) {
  const ax = p[3 * a], ay = p[3 * a + 1], az = p[3 * a + 2];
  const e1x = p[3 * b] - ax, e1y = p[3 * b + 1] - ay, e1z = p[3 * b + 2] - az;
  const e2x = p[3 * c] - ax, e2y = p[3 * c + 1] - ay, e2z = p[3 * c + 2] - az;
  const px = d[1] * e2z - d[2] * e2y, py = d[2] * e2x - d[0] * e2z, pz = d[0] * e2y - d[1] * e2x;
  const det = e1x * px + e1y * py + e1z * pz;
  if (det === 0) return -1;
  const inv = 1 / det;
  const tx = o[0] - ax, ty = o[1] - ay, tz = o[2] - az;
  const u = (tx * px + ty * py + tz * pz) * inv;
  if (u < 0 || u > 1) return -1;
  const qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
  const v = (d[0] * qx + d[1] * qy + d[2] * qz) * inv;
  if (v < 0 || u + v > 1) return -1;
  return (e2x * qx + e2y * qy + e2z * qz) * inv;
}
