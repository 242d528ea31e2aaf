// The 3-D view: the viewer's scene box, camera, trackball orientation, clip
// planes, section planes, surfaces in its drawing order and its scale bar.
import * as THREE from 'three';
import { surfaceMaterial, INSIDE, OUTSIDE, BOTH, sectionMaterial, flatMaterial, backgroundColours, SCALE_LABEL } from './look.js';
import { homeOrientation, rotationMatrix } from './trackball.js';
import { PageError } from './data.js';
import { PickTree } from './pick.js';

const FIELD_OF_VIEW = 45;
const TAN_HALF_FOV = Math.tan((FIELD_OF_VIEW * Math.PI) / 360);
// Own planes stand this far outside the scene's sphere; the near one never
// comes nearer than this share of the far one (depth resolution).
const PLANE_MARGIN = 0.01;
const NEAREST_SHARE_OF_FAR = 1e-4;
// Cached section images per axis; older ones are released beyond this.
const TEXTURES_PER_AXIS = 64;

function checkIndices(index, count) {
  const a = index.array;
  for (let i = 0; i < a.length; ++i) if (a[i] >= count) return false;
  return a.length % 3 === 0;
}

function reversedIndex(index) {
  // Triangles last to first, each keeping its corner order (and so its side).
  const a = index.array;
  const out = new a.constructor(a.length);
  const n = a.length / 3;
  for (let t = 0; t < n; ++t) {
    const from = 3 * (n - 1 - t);
    out[3 * t] = a[from];
    out[3 * t + 1] = a[from + 1];
    out[3 * t + 2] = a[from + 2];
  }
  return new THREE.BufferAttribute(out, 1);
}

// Positions moved into model units by the surface's own transform (the
// dequantisation of a compressed file), normals turned with it, as floats.
// An attribute's numbers as they are stored, with what turns them into
// values: (array, stride, offset, scale, floor) where value = max(raw ×
// scale, floor).
function layout(attribute) {
  const array = attribute.isInterleavedBufferAttribute ? attribute.data.array : attribute.array;
  const stride = attribute.isInterleavedBufferAttribute ? attribute.data.stride : attribute.itemSize;
  const offset = attribute.isInterleavedBufferAttribute ? attribute.offset : 0;
  let scale = 1, floor = -Infinity;
  if (attribute.normalized) {
    if (array instanceof Int8Array) { scale = 1 / 127; floor = -1; }
    else if (array instanceof Int16Array) { scale = 1 / 32767; floor = -1; }
    else if (array instanceof Uint8Array) scale = 1 / 255;
    else if (array instanceof Uint16Array) scale = 1 / 65535;
  }
  return { array, stride, offset, scale, floor };
}

function toModel(position, normal, matrix) {
  const count = position.count;
  const P = layout(position), N = layout(normal);
  if (P.array.length < (count - 1) * P.stride + P.offset + 3 || N.array.length < (count - 1) * N.stride + N.offset + 3)
    return { finite: false };
  const p = new Float32Array(3 * count), n = new Float32Array(3 * count);
  const e = matrix.elements;
  const m = new THREE.Matrix3().getNormalMatrix(matrix).elements;
  const min = [Infinity, Infinity, Infinity], max = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < count; ++i) {
    const j = i * P.stride + P.offset, k = i * N.stride + N.offset;
    const x = Math.max(P.array[j] * P.scale, P.floor), y = Math.max(P.array[j + 1] * P.scale, P.floor);
    const z = Math.max(P.array[j + 2] * P.scale, P.floor);
    const px = e[0] * x + e[4] * y + e[8] * z + e[12];
    const py = e[1] * x + e[5] * y + e[9] * z + e[13];
    const pz = e[2] * x + e[6] * y + e[10] * z + e[14];
    p[3 * i] = px; p[3 * i + 1] = py; p[3 * i + 2] = pz;
    if (px < min[0]) min[0] = px; if (px > max[0]) max[0] = px;
    if (py < min[1]) min[1] = py; if (py > max[1]) max[1] = py;
    if (pz < min[2]) min[2] = pz; if (pz > max[2]) max[2] = pz;
    const a = Math.max(N.array[k] * N.scale, N.floor), b = Math.max(N.array[k + 1] * N.scale, N.floor);
    const c = Math.max(N.array[k + 2] * N.scale, N.floor);
    let nx = m[0] * a + m[3] * b + m[6] * c, ny = m[1] * a + m[4] * b + m[7] * c, nz = m[2] * a + m[5] * b + m[8] * c;
    const length = Math.hypot(nx, ny, nz);
    if (length > 0) { nx /= length; ny /= length; nz /= length; }
    n[3 * i] = nx; n[3 * i + 1] = ny; n[3 * i + 2] = nz;
  }
  const finite = count > 0 && Number.isFinite(min[0] + min[1] + min[2] + max[0] + max[1] + max[2]);
  return {
    from: normal, matrix: matrix.clone(), min, max, finite,
    position: new THREE.BufferAttribute(p, 3), normal: new THREE.BufferAttribute(n, 3),
  };
}

export class View {
  constructor(canvas, scene, gltf) {
    this.canvas = canvas;
    this.info = scene;
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: false, alpha: false, preserveDrawingBuffer: true });
    this.renderer.autoClear = false;
    this.renderer.sortObjects = false;
    this.renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
    this.renderer.setPixelRatio(window.devicePixelRatio || 1);

    this.scene = new THREE.Scene();
    this.scene.matrixWorldAutoUpdate = true;
    this.world = new THREE.Group();
    this.world.matrixAutoUpdate = false;
    this.scene.add(this.world);
    this.camera = new THREE.PerspectiveCamera(FIELD_OF_VIEW, 1, 1, 1e6);

    this.background = { gradient: scene.background.gradient, colour: scene.background.colour };
    this.volume = scene.volume;
    this.showSection = [false, false, false];
    this.sectionIndex = this.volume ? this.volume.sectionNumbers.map((n) => n - 1) : [0, 0, 0];
    this.clipSide = [0, 0, 0];
    this.sceneMin = [1e38, 1e38, 1e38];
    this.sceneMax = [-1e38, -1e38, -1e38];
    this.distance = 8;
    this.homeDistance = 8;
    this.rotation = homeOrientation();
    this.panX = 0;
    this.panY = 0;
    this.frames = 0;
    this.onFrame = null;
    this.pending = false;

    this.sectionPlanes = [];
    this.textures = [new Map(), new Map(), new Map()];
    this.voxels = null;
    this.buildSections();
    this.surfaces = [];
    this.buildSurfaces(gltf);
    this.buildBackground();
    this.buildOverlay();
  }

  get anySectionShown() {
    return this.showSection.some((s) => s);
  }

  buildSurfaces(gltf) {
    const root = gltf.scene && gltf.scene.children[0];
    if (!root) throw new PageError('The page\'s surfaces hold no scene.');
    // The file is in metres; the page works in millimetres, as the volume.
    root.position.set(0, 0, 0);
    root.quaternion.identity();
    root.scale.set(1, 1, 1);
    gltf.scene.updateMatrixWorld(true);
    const rootInverse = root.matrixWorld.clone().invert();
    if (root.children.length !== this.info.surfaces.length)
      throw new PageError('The page\'s surfaces do not match its list of structures.');
    // Each structure's node by its name in the file (the loader's own names
    // are altered), else in list order.
    const byName = new Map();
    const json = gltf.parser && gltf.parser.json;
    for (const child of root.children) {
      const found = gltf.parser && gltf.parser.associations.get(child);
      const raw = found && json && json.nodes && json.nodes[found.nodes];
      if (raw && typeof raw.name === 'string') byName.set(raw.name, child);
    }
    const named = this.info.surfaces.every((s) => byName.has(s.node)) && byName.size === root.children.length;
    const nodes = named ? this.info.surfaces.map((s) => byName.get(s.node)) : root.children.slice();
    const converted = new Map();
    nodes.forEach((node, i) => {
      const info = this.info.surfaces[i];
      const surface = {
        index: i, label: info.label, shown: info.shown, opacity: info.opacity,
        opacityUniform: { value: info.opacity },
        boundsMin: [Infinity, Infinity, Infinity], boundsMax: [-Infinity, -Infinity, -Infinity],
        groups: [],
      };
      const meshes = [];
      node.traverse((o) => { if (o.isMesh) meshes.push(o); });
      for (const mesh of meshes) {
        const geometry = mesh.geometry;
        const position = geometry.getAttribute('position');
        const normal = geometry.getAttribute('normal');
        const index = geometry.getIndex();
        if (!position || !normal || !index || normal.count !== position.count || !checkIndices(index, position.count) ||
            mesh.isSkinnedMesh || (geometry.morphAttributes && Object.keys(geometry.morphAttributes).length))
          throw new PageError(`The page's surface "${info.label}" is damaged.`);
        const matrix = new THREE.Matrix4().multiplyMatrices(rootInverse, mesh.matrixWorld);
        // Surfaces in model units with plain float attributes: quantised
        // ones would cost every frame (and every pick) their conversion.
        let model = converted.get(position);
        if (!model || model.from !== normal || !model.matrix.equals(matrix)) {
          model = toModel(position, normal, matrix);
          converted.set(position, model);
        }
        if (!model.finite) throw new PageError(`The page's surface "${info.label}" is damaged.`);
        for (let a = 0; a < 3; ++a) {
          surface.boundsMin[a] = Math.min(surface.boundsMin[a], model.min[a]);
          surface.boundsMax[a] = Math.max(surface.boundsMax[a], model.max[a]);
        }
        const c = mesh.material && mesh.material.color ? mesh.material.color : new THREE.Color(1, 1, 1);
        const colour = [c.r, c.g, c.b];
        const forward = new THREE.BufferGeometry();
        forward.setAttribute('position', model.position);
        forward.setAttribute('normal', model.normal);
        forward.setIndex(index);
        const group = { forward, reverse: null, inside: null, outside: null, both: null, tree: null };
        const make = (part) => {
          const m = new THREE.Mesh(forward, surfaceMaterial(colour, part, surface.opacityUniform));
          m.matrixAutoUpdate = false;
          m.frustumCulled = false;
          return m;
        };
        group.inside = make(INSIDE);
        group.outside = make(OUTSIDE);
        group.both = make(BOTH);
        surface.groups.push(group);
      }
      // The inside of every group first, then the outside, as the viewer;
      // an opaque surface draws both in one pass.
      for (const g of surface.groups) this.world.add(g.inside);
      for (const g of surface.groups) this.world.add(g.outside);
      for (const g of surface.groups) this.world.add(g.both);
      this.surfaces.push(surface);
    });
  }

  buildSections() {
    if (!this.volume) return;
    const grey = this.volume.dataType === 0;
    // Drawn in the order z, x, y, before the surfaces.
    for (const axis of [2, 0, 1]) {
      const geometry = new THREE.BufferGeometry();
      geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(12), 3));
      geometry.setAttribute('uv', new THREE.BufferAttribute(new Float32Array([0, 0, 1, 0, 1, 1, 0, 1]), 2));
      geometry.setIndex([0, 1, 2, 0, 2, 3]);
      const mesh = new THREE.Mesh(geometry, sectionMaterial(grey));
      mesh.matrixAutoUpdate = false;
      mesh.frustumCulled = false;
      mesh.visible = false;
      mesh.userData.axis = axis;
      this.sectionPlanes[axis] = mesh;
      this.world.add(mesh);
    }
  }

  setVoxels(voxels) {
    this.voxels = voxels;
  }

  sectionTexture(axis, k) {
    const cache = this.textures[axis];
    if (cache.has(k)) return cache.get(k);
    const [dx, dy, dz] = this.volume.dims;
    const rgb = this.volume.dataType === 1;
    const bpv = rgb ? 3 : 1;
    const out = rgb ? 4 : 1;
    const v = this.voxels;
    const [w, h] = axis === 2 ? [dx, dy] : axis === 0 ? [dz, dy] : [dx, dz];
    const image = new Uint8Array(w * h * out);
    // Texel (c, r), row 0 first: z plane (c, r, k), x plane (k, r, c), y plane (c, k, r).
    for (let r = 0; r < h; ++r)
      for (let c = 0; c < w; ++c) {
        const voxel = axis === 2 ? (k * dy + r) * dx + c : axis === 0 ? (c * dy + r) * dx + k : (r * dy + k) * dx + c;
        const from = voxel * bpv, to = (r * w + c) * out;
        if (rgb) {
          image[to] = v[from]; image[to + 1] = v[from + 1]; image[to + 2] = v[from + 2]; image[to + 3] = 255;
        } else {
          image[to] = v[from];
        }
      }
    const texture = new THREE.DataTexture(image, w, h, rgb ? THREE.RGBAFormat : THREE.RedFormat, THREE.UnsignedByteType);
    texture.minFilter = THREE.NearestFilter;
    texture.magFilter = THREE.NearestFilter;
    texture.generateMipmaps = false;
    texture.unpackAlignment = 1;
    texture.flipY = false;
    texture.needsUpdate = true;
    cache.set(k, texture);
    if (cache.size > TEXTURES_PER_AXIS) {
      const [oldest, old] = cache.entries().next().value;
      cache.delete(oldest);
      old.dispose();
    }
    return texture;
  }

  sectionPosition(a) {
    return this.sectionIndex[a] * this.volume.spacing[a] + this.volume.origin[a];
  }

  updateSectionPlanes() {
    if (!this.volume) return;
    const { dims, spacing, origin } = this.volume;
    const lo = origin, hi = [0, 1, 2].map((a) => dims[a] * spacing[a] + origin[a]);
    for (const axis of [0, 1, 2]) {
      const mesh = this.sectionPlanes[axis];
      mesh.visible = this.showSection[axis] && this.voxels !== null;
      if (!mesh.visible) continue;
      const p = this.sectionPosition(axis);
      const [x0, y0, z0] = lo, [x1, y1, z1] = hi;
      const corners = axis === 2 ? [x0, y0, p, x1, y0, p, x1, y1, p, x0, y1, p]
        : axis === 0 ? [p, y0, z0, p, y0, z1, p, y1, z1, p, y1, z0]
          : [x0, p, z0, x1, p, z0, x1, p, z1, x0, p, z1];
      const attribute = mesh.geometry.getAttribute('position');
      attribute.array.set(corners);
      attribute.needsUpdate = true;
      mesh.material.uniforms.map.value = this.sectionTexture(axis, this.sectionIndex[axis]);
    }
  }

  // The viewer's fitView: the box of the shown surfaces, or the volume's
  // while a plane is shown, narrowed to the kept side of each cut.
  fitView() {
    const min = [1e38, 1e38, 1e38], max = [-1e38, -1e38, -1e38];
    const widen = (s) => {
      for (let a = 0; a < 3; ++a) {
        if (s.boundsMin[a] < min[a]) min[a] = s.boundsMin[a];
        if (s.boundsMax[a] > max[a]) max[a] = s.boundsMax[a];
      }
    };
    this.surfaces.filter((s) => s.shown).forEach(widen);
    // Nothing shown: frame every structure, so that showing one later
    // finds it in view.
    if (min[0] > max[0] && !this.anySectionShown) this.surfaces.forEach(widen);
    if (this.volume && this.anySectionShown) {
      for (let a = 0; a < 3; ++a) {
        min[a] = this.volume.origin[a];
        max[a] = this.volume.dims[a] * this.volume.spacing[a] + this.volume.origin[a];
      }
    }
    if (this.volume) {
      for (let a = 0; a < 3; ++a) {
        if (this.clipSide[a] < 0) min[a] = this.sectionPosition(a);
        else if (this.clipSide[a] > 0) max[a] = this.sectionPosition(a);
      }
    }
    this.sceneMin = min;
    this.sceneMax = max;
    let extent = max[0] - min[0];
    if (max[1] - min[1] > extent) extent = max[1] - min[1];
    if (max[2] - min[2] > extent) extent = max[2] - min[2];
    if (!(extent > 0) || !Number.isFinite(extent)) extent = 1;
    this.distance = this.homeDistance = -1.6 * extent;
  }

  home() {
    this.fitView();
    this.rotation = homeOrientation();
    this.panX = 0;
    this.panY = 0;
    this.distance = this.homeDistance;
    this.requestRender();
  }

  // The drag zoom's extent: the z extent of the last structure.
  zoomExtent() {
    const last = this.surfaces[this.surfaces.length - 1];
    if (last && last.boundsMax[2] > last.boundsMin[2]) return last.boundsMax[2] - last.boundsMin[2];
    if (this.volume) return this.volume.dims[2] * this.volume.spacing[2];
    return Math.abs(this.homeDistance) / 1.6 || 1;
  }

  // Model units per CSS pixel at the depth of the rotation centre.
  unitsPerPixel() {
    const h = Math.max(1, this.canvas.clientHeight);
    return (2 * Math.max(-this.distance, 1e-6) * TAN_HALF_FOV) / h;
  }

  centre() {
    return [0, 1, 2].map((a) => (this.sceneMin[a] + this.sceneMax[a]) / 2);
  }

  isDrawn(s) {
    return s.shown && (s.opacity === 1 || s.opacity > 0);
  }

  // Where the cuts keep the scene, in the view's (eye) coordinates.
  clipPlanes() {
    const planes = [];
    if (!this.volume) return planes;
    for (let a = 0; a < 3; ++a) {
      const side = this.clipSide[a];
      if (side === 0) continue;
      const normal = new THREE.Vector3();
      normal.setComponent(a, -side);
      const plane = new THREE.Plane(normal, side * this.sectionPosition(a) + 0.001);
      planes.push(plane.applyMatrix4(this.world.matrix));
    }
    return planes;
  }

  drawnRadius(c) {
    let squared = 0;
    const hold = (lo, hi) => {
      let corner = 0;
      for (let a = 0; a < 3; ++a) {
        if (!(lo[a] <= hi[a])) return;
        const reach = Math.max(Math.abs(lo[a] - c[a]), Math.abs(hi[a] - c[a]));
        corner += reach * reach;
      }
      squared = Math.max(squared, corner);
    };
    for (const s of this.surfaces) if (this.isDrawn(s)) hold(s.boundsMin, s.boundsMax);
    if (this.volume && this.anySectionShown) {
      const { dims, spacing, origin } = this.volume;
      hold(origin, [0, 1, 2].map((a) => dims[a] * spacing[a] + origin[a]));
    }
    return Math.sqrt(squared);
  }

  updateWorld() {
    const c = this.centre();
    const r = new THREE.Matrix4().fromArray(rotationMatrix(this.rotation));
    const m = new THREE.Matrix4().makeTranslation(this.panX, this.panY, this.distance);
    m.multiply(r).multiply(new THREE.Matrix4().makeTranslation(-c[0], -c[1], -c[2]));
    this.world.matrix.copy(m);
    this.world.matrixWorldNeedsUpdate = true;
    this.world.updateMatrixWorld(true);
    return r.elements[10];
  }

  resize() {
    const w = Math.max(1, this.canvas.clientWidth), h = Math.max(1, this.canvas.clientHeight);
    const ratio = window.devicePixelRatio || 1;
    if (this.renderer.getPixelRatio() !== ratio) this.renderer.setPixelRatio(ratio);
    const size = this.renderer.getSize(new THREE.Vector2());
    if (size.x !== w || size.y !== h) this.renderer.setSize(w, h, false);
    return [w, h];
  }

  requestRender() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => {
      this.pending = false;
      this.render();
    });
  }

  render() {
    const [w, h] = this.resize();
    const zTowardViewer = this.updateWorld() > 0;
    this.updateSectionPlanes();
    for (const s of this.surfaces) {
      const drawn = this.isDrawn(s);
      const transparent = s.opacity !== 1;
      s.opacityUniform.value = s.opacity;
      for (const g of s.groups) {
        let geometry = g.forward;
        // Blended surfaces go unsorted; the triangle order follows which
        // way the scene's z axis points.
        if (transparent && !zTowardViewer) {
          if (!g.reverse) {
            g.reverse = new THREE.BufferGeometry();
            g.reverse.setAttribute('position', g.forward.getAttribute('position'));
            g.reverse.setAttribute('normal', g.forward.getAttribute('normal'));
            g.reverse.setIndex(reversedIndex(g.forward.getIndex()));
          }
          geometry = g.reverse;
        }
        for (const m of [g.inside, g.outside]) {
          m.visible = drawn && transparent;
          m.geometry = geometry;
          m.material.transparent = true;
        }
        g.both.visible = drawn && !transparent;
      }
    }

    // Planes that never cut the scene.
    const c = this.centre();
    const radius = this.drawnRadius(c);
    const depth = -this.distance;
    let near = 1, far = 1e6;
    const back = depth + radius, front = depth - radius;
    if (radius > 0 && Number.isFinite(back) && back > 0) {
      far = back * (1 + PLANE_MARGIN);
      near = Math.max(front * (1 - PLANE_MARGIN), far * NEAREST_SHARE_OF_FAR);
    }
    this.camera.aspect = w / h;
    this.camera.near = near;
    this.camera.far = far;
    this.camera.updateProjectionMatrix();
    this.camera.updateMatrixWorld();

    const renderer = this.renderer;
    renderer.clippingPlanes = [];
    renderer.clear(true, true, true);
    this.updateBackground();
    renderer.render(this.backgroundScene, this.flatCamera);
    renderer.clearDepth();
    renderer.clippingPlanes = this.clipPlanes();
    renderer.render(this.scene, this.camera);
    renderer.clippingPlanes = [];
    if (this.surfaces.length > 0 && this.updateScaleBar(w, h)) renderer.render(this.overlay, this.overlayCamera);
    this.frames += 1;
    if (this.onFrame) this.onFrame(this.frames);
  }

  buildBackground() {
    this.backgroundScene = new THREE.Scene();
    this.flatCamera = new THREE.OrthographicCamera(-1, 1, 1, -1, -1, 1);
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array([-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0]), 3));
    geometry.setAttribute('colour', new THREE.BufferAttribute(new Float32Array(12), 3));
    geometry.setIndex([0, 1, 2, 0, 2, 3]);
    this.backgroundQuad = new THREE.Mesh(geometry, flatMaterial());
    this.backgroundQuad.frustumCulled = false;
    this.backgroundScene.add(this.backgroundQuad);
  }

  updateBackground() {
    const [bottom, top] = backgroundColours(this.background);
    const colour = this.backgroundQuad.geometry.getAttribute('colour');
    colour.array.set([...bottom, ...bottom, ...top, ...top]);
    colour.needsUpdate = true;
  }

  buildOverlay() {
    this.overlay = new THREE.Scene();
    this.overlayCamera = new THREE.OrthographicCamera(0, 1, 1, 0, -1, 1);
    const lines = new THREE.BufferGeometry();
    lines.setAttribute('position', new THREE.BufferAttribute(new Float32Array(18), 3));
    lines.setAttribute('colour', new THREE.BufferAttribute(new Float32Array(18).fill(1), 3));
    this.barLines = new THREE.LineSegments(lines, flatMaterial());
    this.barLines.frustumCulled = false;
    this.overlay.add(this.barLines);
    // The label's set pixels as unit squares.
    const squares = [];
    for (let row = 0; row < 8; ++row)
      for (let column = 0; column < 24; ++column)
        if (SCALE_LABEL[row * 3 + (column >> 3)] & (0x80 >> (column & 7)))
          squares.push([column, row, column + 1, row, column + 1, row + 1, column, row, column + 1, row + 1, column, row + 1]);
    const label = new THREE.BufferGeometry();
    label.setAttribute('position', new THREE.BufferAttribute(new Float32Array(squares.flat().flatMap((v, i) => (i % 2 === 1 ? [v, 0] : [v]))), 3));
    label.setAttribute('colour', new THREE.BufferAttribute(new Float32Array(squares.length * 18).fill(1), 3));
    this.barLabel = new THREE.Mesh(label, flatMaterial());
    this.barLabel.frustumCulled = false;
    this.barLabel.matrixAutoUpdate = false;
    this.overlay.add(this.barLabel);
  }

  // The viewer's bar: one model unit at the depth of the rotation centre,
  // from the horizontal centre, 50 pixels above the bottom, in a strip 100
  // pixels high that squeezes the ticks by 100 / height.
  updateScaleBar(w, h) {
    const depth = -this.distance;
    if (!(depth > 0)) return false;
    const unit = h / (2 * depth * TAN_HALF_FOV);
    if (!Number.isFinite(unit)) return false;
    const cx = w / 2, cy = 50.5, tick = 0.5 * unit * (100 / h);
    const x0 = Math.floor(cx) + 0.5, x1 = Math.floor(cx + unit) + 0.5;
    this.barLines.geometry.getAttribute('position').array.set([
      x0, cy, 0, x1, cy, 0, x0, cy - tick, 0, x0, cy + tick, 0, x1, cy - tick, 0, x1, cy + tick, 0,
    ]);
    this.barLines.geometry.getAttribute('position').needsUpdate = true;
    this.barLabel.visible = this.info.scaleLabel;
    const lx = Math.round(cx + 1.1 * unit), ly = Math.round(50 - tick);
    this.barLabel.matrix.makeTranslation(lx, ly, 0);
    this.barLabel.matrixWorldNeedsUpdate = true;
    this.overlayCamera.right = w;
    this.overlayCamera.top = h;
    this.overlayCamera.updateProjectionMatrix();
    return true;
  }

  // Builds the picking trees one group at a time while the page is idle,
  // so that the first hover finds them made.
  preparePicking() {
    const groups = this.surfaces.flatMap((s) => s.groups).filter((g) => !g.tree);
    const next = () => {
      const g = groups.shift();
      if (!g) return;
      if (!g.tree) g.tree = new PickTree(g.forward.getAttribute('position').array, g.forward.getIndex().array);
      setTimeout(next, 0);
    };
    setTimeout(next, 0);
  }

  // The structure under a view point (CSS pixels), or -1. Hits that a cut
  // has taken away do not count.
  pick(x, y) {
    const w = Math.max(1, this.canvas.clientWidth), h = Math.max(1, this.canvas.clientHeight);
    this.updateWorld();
    const toModel = this.world.matrix.clone().invert().elements;
    // The ray from the eye through the point, in model units (the view's
    // transform is a turn and a shift, so lengths stay).
    const e = [((2 * x) / w - 1) * TAN_HALF_FOV * (w / h), (1 - (2 * y) / h) * TAN_HALF_FOV, -1];
    const length = Math.hypot(e[0], e[1], e[2]);
    const o = [toModel[12], toModel[13], toModel[14]];
    const d = [0, 1, 2].map((k) => (toModel[k] * e[0] + toModel[4 + k] * e[1] + toModel[8 + k] * e[2]) / length);
    const cuts = [];
    if (this.volume) for (let a = 0; a < 3; ++a) if (this.clipSide[a]) cuts.push([a, this.clipSide[a], this.sectionPosition(a)]);
    const keep = (t) => cuts.every(([a, side, p]) => -side * (o[a] + t * d[a]) + side * p + 0.001 >= 0);
    // A section plane in front hides what lies behind it.
    let planeAt = Infinity;
    if (this.volume && this.voxels) {
      const { dims, spacing, origin } = this.volume;
      for (let a = 0; a < 3; ++a) {
        if (!this.showSection[a] || d[a] === 0) continue;
        const t = (this.sectionPosition(a) - o[a]) / d[a];
        if (!(t > 0) || !keep(t)) continue;
        const inside = [0, 1, 2].every((k) => {
          if (k === a) return true;
          const v = o[k] + t * d[k];
          return v >= origin[k] && v <= dims[k] * spacing[k] + origin[k];
        });
        if (inside && t < planeAt) planeAt = t;
      }
    }
    let best = planeAt, found = -1;
    for (const s of this.surfaces) {
      if (!this.isDrawn(s)) continue;
      for (const g of s.groups) {
        if (!g.tree) g.tree = new PickTree(g.forward.getAttribute('position').array, g.forward.getIndex().array);
        const t = g.tree.nearest(o, d, best, keep);
        if (t < best) { best = t; found = s.index; }
      }
    }
    return found;
  }
}
