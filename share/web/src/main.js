// The page's script: reads the scene that orn-share embedded, draws it as
// the viewer does and lets the reader turn it, cut it and name its parts.
import { readScene, loadSurfaces, inflateVolume, PageError } from './data.js';
import { View } from './view.js';
import { buildPanel } from './panel.js';
import { dragRotation, composeRotation } from './trackball.js';

const html = document.documentElement;
// A press that moves less than this (CSS pixels) is a tap.
const TAP_SLOP = 6;
const WHEEL_ZOOM_PER_PIXEL = 0.001;

html.dataset.frames = '0';
let failed = false;
function showError(error) {
  if (failed) return;
  failed = true;
  const message = error instanceof PageError ? error.message
    : `This page cannot show its model: ${(error && error.message) || 'unknown fault'}.`;
  const box = document.getElementById('error');
  box.textContent = message.split('\n')[0];
  box.hidden = false;
  html.dataset.state = 'error';
}
window.addEventListener('error', (e) => { e.preventDefault(); showError(e.error || new Error(e.message)); });
window.addEventListener('unhandledrejection', (e) => { e.preventDefault(); showError(e.reason); });

function setPresenting(on) {
  document.body.classList.toggle('presenting', on);
  document.getElementById('present').setAttribute('aria-pressed', on ? 'true' : 'false');
}

function attachPointer(view, canvas, hoverName) {
  const pointers = new Map();
  let mode = null;
  let tap = null;
  let hoverPending = null;

  const name = (i) => (i >= 0 ? view.surfaces[i].label : '');
  const hoverAt = (x, y) => {
    hoverPending = [x, y];
    requestAnimationFrame(() => {
      if (!hoverPending) return;
      const [hx, hy] = hoverPending;
      hoverPending = null;
      hoverName.textContent = name(view.pick(hx, hy));
    });
  };
  const local = (e) => {
    const r = canvas.getBoundingClientRect();
    return [e.clientX - r.left, e.clientY - r.top];
  };
  const spread = () => {
    const [a, b] = [...pointers.values()];
    return Math.hypot(a[0] - b[0], a[1] - b[1]);
  };
  const middle = () => {
    const [a, b] = [...pointers.values()];
    return [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
  };

  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('pointerdown', (e) => {
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch {
      // a pointer the browser no longer knows: the drag still works inside the view
    }
    pointers.set(e.pointerId, local(e));
    if (pointers.size === 1) {
      if (e.pointerType === 'mouse' && e.button !== 0) mode = 'pan';
      else if (e.pointerType === 'mouse' && e.shiftKey && !e.ctrlKey && !e.altKey) mode = 'zoom';
      else mode = 'rotate';
      tap = e.pointerType !== 'mouse' ? { start: local(e), moved: false } : null;
    } else if (pointers.size === 2) {
      mode = 'pinch';
      tap = null;
    }
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', (e) => {
    const now = local(e);
    if (!pointers.has(e.pointerId)) {
      if (e.pointerType === 'mouse') hoverAt(now[0], now[1]);
      return;
    }
    if (tap && Math.hypot(now[0] - tap.start[0], now[1] - tap.start[1]) > TAP_SLOP) tap.moved = true;
    const before = pointers.get(e.pointerId);
    if (mode === 'pinch' && pointers.size === 2) {
      const s0 = spread(), m0 = middle();
      pointers.set(e.pointerId, now);
      const s1 = spread(), m1 = middle();
      const upp = view.unitsPerPixel();
      view.panX += (m1[0] - m0[0]) * upp;
      view.panY -= (m1[1] - m0[1]) * upp;
      if (s0 > 0 && s1 > 0) view.distance *= s0 / s1;
      view.requestRender();
      return;
    }
    pointers.set(e.pointerId, now);
    if (pointers.size !== 1) return;
    const [x0, y0] = before, [x1, y1] = now;
    if (mode === 'rotate') {
      const w = Math.max(1, canvas.clientWidth), h = Math.max(1, canvas.clientHeight);
      const delta = dragRotation((2 * x0 - w) / w, (h - 2 * y0) / h, (2 * x1 - w) / w, (h - 2 * y1) / h);
      view.rotation = composeRotation(delta, view.rotation);
    } else if (mode === 'zoom') {
      // The viewer's drag zoom: down brings the scene nearer.
      view.distance += (y1 - y0) * view.zoomExtent() * 0.1;
    } else if (mode === 'pan') {
      const upp = view.unitsPerPixel();
      view.panX += (x1 - x0) * upp;
      view.panY -= (y1 - y0) * upp;
    }
    view.requestRender();
  });
  const end = (e) => {
    if (!pointers.has(e.pointerId)) return;
    pointers.delete(e.pointerId);
    if (tap && !tap.moved && e.type === 'pointerup') hoverAt(tap.start[0], tap.start[1]);
    tap = null;
    // A pinch that loses a finger goes on as a turn, from where that finger is.
    mode = pointers.size === 1 ? 'rotate' : pointers.size === 0 ? null : mode;
  };
  canvas.addEventListener('pointerup', end);
  canvas.addEventListener('pointercancel', end);
  canvas.addEventListener('pointerleave', (e) => {
    if (e.pointerType === 'mouse' && !pointers.size) {
      hoverPending = null;
      hoverName.textContent = '';
    }
  });
  canvas.addEventListener('wheel', (e) => {
    e.preventDefault();
    const pixels = e.deltaY * (e.deltaMode === 1 ? 33 : e.deltaMode === 2 ? 400 : 1);
    // Wheel down moves the scene away.
    view.distance *= Math.exp(Math.max(-500, Math.min(500, pixels)) * WHEEL_ZOOM_PER_PIXEL);
    view.requestRender();
  }, { passive: false });
}

async function start() {
  // Marks for the page's benchmarks: where the time to the first frame goes.
  performance.mark('orn-start');
  const scene = readScene();
  const gltf = await loadSurfaces();
  performance.mark('orn-surfaces-loaded');
  const canvas = document.getElementById('canvas');
  const view = new View(canvas, scene, gltf);
  performance.mark('orn-view-built');
  view.onFrame = (n) => {
    html.dataset.frames = String(n);
    if (n === 1) {
      performance.mark('orn-first-frame');
      view.preparePicking();
    }
    if (html.dataset.state !== 'error') html.dataset.state = 'ready';
  };

  let inflating = null;
  const status = document.getElementById('sections-status');
  const onPlaneShown = () => {
    if (inflating || !view.volume) return;
    html.dataset.volume = 'loading';
    status.textContent = 'Unpacking the sections…';
    inflating = inflateVolume(view.volume).then((voxels) => {
      view.setVoxels(voxels);
      html.dataset.volume = 'ready';
      status.textContent = '';
      view.requestRender();
    }).catch((e) => {
      html.dataset.volume = 'error';
      showError(e);
    });
  };
  const togglePresenting = () => {
    setPresenting(!document.body.classList.contains('presenting'));
    view.requestRender();
  };
  buildPanel(view, { onPlaneShown, onPresent: togglePresenting });
  attachPointer(view, canvas, document.getElementById('hover-name'));

  window.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const t = e.target;
    if (t && (t.tagName === 'SELECT' || (t.tagName === 'INPUT' && !['checkbox', 'range'].includes(t.type)))) return;
    if (e.key === 'p' || e.key === 'P') togglePresenting();
    else if (e.key === 'Escape' && document.body.classList.contains('presenting')) {
      setPresenting(false);
      view.requestRender();
    }
  });
  const fromAddress = () => {
    if (location.hash === '#present') setPresenting(true);
    view.requestRender();
  };
  window.addEventListener('hashchange', fromAddress);
  if (location.hash === '#present') setPresenting(true);
  new ResizeObserver(() => view.requestRender()).observe(canvas);
  let idle = 0;
  document.getElementById('view').addEventListener('pointermove', () => {
    document.body.classList.add('pointer-active');
    clearTimeout(idle);
    idle = setTimeout(() => document.body.classList.remove('pointer-active'), 2500);
  });
  view.home();
}

start().catch(showError);
