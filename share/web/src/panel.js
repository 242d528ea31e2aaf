// The side panel: structure rows (Show, Transparency), Show All / Hide All,
// the three section rows, the background choice and RESET.
const AXIS_NAMES = ['x', 'y', 'z'];
// The viewer's rows: "X Plane" drives the volume's z axis, "Y Plane" x,
// "Z Plane" y.
const SECTION_ROWS = [['X Plane', 2], ['Y Plane', 0], ['Z Plane', 1]];
const LIGHT_BLUE = [0.612, 0.624, 0.737];

function element(tag, props = {}, children = []) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'class') e.className = v;
    else if (k === 'text') e.textContent = v;
    else if (k.startsWith('data-')) e.setAttribute(k, v);
    else e[k] = v;
  }
  for (const c of children) e.appendChild(c);
  return e;
}

function hex(colour) {
  return '#' + colour.map((c) => Math.round(c * 255).toString(16).padStart(2, '0')).join('');
}

function same(a, b) {
  return a.every((v, i) => Math.abs(v - b[i]) < 1e-6);
}

export function buildPanel(view, { onPlaneShown, onPresent }) {
  document.getElementById('title').textContent = view.info.title;

  const list = document.getElementById('structures');
  const rows = view.surfaces.map((s, i) => {
    const show = element('input', { type: 'checkbox', class: 'show', checked: s.shown, title: 'Toggle this structure on or off' });
    const transparency = element('input', {
      type: 'range', class: 'transparency', min: '0', max: '1', step: '0.01', title: 'Change degree of transparency',
    });
    transparency.value = String(Math.round((1 - s.opacity) * 100) / 100);
    const row = element('div', { class: 'structure', 'data-index': String(i) }, [
      element('span', { class: 'name', text: s.label }),
      element('label', { class: 'control' }, [show, document.createTextNode('Show')]),
      element('label', { class: 'control' }, [document.createTextNode('Transparency'), transparency]),
    ]);
    show.addEventListener('input', () => { s.shown = show.checked; view.requestRender(); });
    transparency.addEventListener('input', () => {
      const t = Number(transparency.value);
      if (Number.isFinite(t)) s.opacity = Math.fround(1 - Math.min(1, Math.max(0, t)));
      view.requestRender();
    });
    list.appendChild(row);
    return show;
  });

  const planeBoxes = [];
  const setAll = (shown) => {
    view.surfaces.forEach((s, i) => { s.shown = shown; rows[i].checked = shown; });
    // As the viewer, Hide All also unticks the first section row.
    if (!shown && planeBoxes.length && planeBoxes[0].checked) {
      planeBoxes[0].checked = false;
      view.showSection[2] = false;
    }
    view.requestRender();
  };
  document.getElementById('show-all').addEventListener('click', () => setAll(true));
  document.getElementById('hide-all').addEventListener('click', () => setAll(false));

  const sections = document.getElementById('sections');
  if (view.volume) {
    const v = view.volume;
    const rowsBox = document.getElementById('section-rows');
    for (const [name, axis] of SECTION_ROWS) {
      const plane = element('input', { type: 'checkbox', class: 'plane' });
      const section = element('input', { type: 'range', class: 'section', min: '1', max: String(v.dims[axis]), step: '1' });
      section.value = String(view.sectionIndex[axis] + 1);
      const number = element('output', { class: 'section-number', text: section.value });
      const clip = element('input', { type: 'range', class: 'clip', min: '-1', max: '1', step: '1' });
      clip.value = '0';
      const row = element('div', { class: 'section-row', 'data-axis': AXIS_NAMES[axis] }, [
        element('label', { class: 'control plane-name' }, [plane, document.createTextNode(name)]),
        element('label', { class: 'control' }, [document.createTextNode('Section #'), section, number]),
        element('label', { class: 'control' }, [document.createTextNode('Clipping'), clip]),
      ]);
      plane.addEventListener('input', () => {
        view.showSection[axis] = plane.checked;
        if (plane.checked) onPlaneShown();
        view.requestRender();
      });
      section.addEventListener('input', () => {
        const n = Math.trunc(Number(section.value));
        if (n >= 1 && n <= v.dims[axis]) view.sectionIndex[axis] = n - 1;
        number.textContent = String(view.sectionIndex[axis] + 1);
        view.requestRender();
      });
      clip.addEventListener('input', () => {
        const side = Math.trunc(Number(clip.value));
        view.clipSide[axis] = side === 1 || side === -1 ? side : 0;
        view.requestRender();
      });
      planeBoxes.push(plane);
      rowsBox.appendChild(row);
    }
    const f = (x) => String(Math.round(x * 10000) / 10000);
    document.getElementById('sections-source').textContent =
      `The sections are the specimen's own image slices: ${v.dims.join(' × ')} voxels of ` +
      `${v.spacing.map(f).join(' × ')} mm, stored in this page without loss.`;
  } else {
    sections.hidden = true;
  }

  const select = document.getElementById('background');
  const picker = document.getElementById('background-colour');
  const applyBackground = () => {
    if (select.value === 'Black') view.background = { gradient: false, colour: [0, 0, 0] };
    else if (select.value === 'Light Blue') view.background = { gradient: false, colour: LIGHT_BLUE };
    else if (select.value === 'Gradual Blue') view.background = { gradient: true, colour: view.background.colour };
    else {
      const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(picker.value);
      if (m) view.background = { gradient: false, colour: [m[1], m[2], m[3]].map((h) => parseInt(h, 16) / 255) };
    }
    view.requestRender();
  };
  const b = view.background;
  select.value = b.gradient ? 'Gradual Blue' : same(b.colour, [0, 0, 0]) ? 'Black' : same(b.colour, LIGHT_BLUE) ? 'Light Blue' : 'Colour';
  picker.value = hex(b.colour);
  select.addEventListener('input', applyBackground);
  picker.addEventListener('input', () => { select.value = 'Colour'; applyBackground(); });

  document.getElementById('reset').addEventListener('click', () => view.home());
  document.getElementById('present').addEventListener('click', () => onPresent());
}
