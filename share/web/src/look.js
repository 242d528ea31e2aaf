// The viewer's look as shaders: fixed-function lighting with light 0 at the
// eye (GL's defaults: global ambient 0.2, the light's ambient 0.05, diffuse
// 1, no specular), computed per vertex and clamped there (Gouraud), colours
// written as they are (no colour management, no tone mapping).
import * as THREE from 'three';

const surfaceVertex = /* glsl */ `
#include <common>
#include <clipping_planes_pars_vertex>
uniform vec3 colour;
uniform float inside;
varying vec3 vOutside;
varying vec3 vInside;
void main() {
  vec3 n = normalMatrix * normal;
  float l = length(n);
  n = l > 0.0 ? n / l : vec3(0.0); // a zero normal stays unlit, as in GL
  // The outside in the group colour; the inside grey, lit with the inward normal.
  vOutside = clamp(colour * (0.25 + max(0.0, n.z)), 0.0, 1.0);
  vInside = clamp(vec3(0.5) * (0.25 + max(0.0, -n.z)), 0.0, 1.0);
  vec4 mvPosition = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * mvPosition;
  #include <clipping_planes_vertex>
}`;

const surfaceFragment = /* glsl */ `
#include <clipping_planes_pars_fragment>
uniform float opacity;
uniform float inside;
varying vec3 vOutside;
varying vec3 vInside;
void main() {
  #include <clipping_planes_fragment>
  // inside: 0 outside only, 1 inside only, 2 whichever side faces the eye.
  bool showInside = inside > 1.5 ? !gl_FrontFacing : inside > 0.5;
  gl_FragColor = vec4(showInside ? vInside : vOutside, opacity);
}`;

// A colour group drawn as the viewer does: its inside (back faces), its
// outside (front faces), or both in one pass, which gives the same pixels
// where nothing is blended. `opacity` is the surface's shared uniform.
export const INSIDE = 1, OUTSIDE = 0, BOTH = 2;
export function surfaceMaterial(colour, part, opacity) {
  return new THREE.ShaderMaterial({
    uniforms: { colour: { value: new THREE.Vector3(colour[0], colour[1], colour[2]) }, inside: { value: part }, opacity },
    vertexShader: surfaceVertex,
    fragmentShader: surfaceFragment,
    side: part === INSIDE ? THREE.BackSide : part === OUTSIDE ? THREE.FrontSide : THREE.DoubleSide,
    clipping: true,
    // Blending (source alpha, one minus source alpha) only while transparent.
    blending: THREE.NormalBlending,
    depthFunc: THREE.LessEqualDepth,
    depthWrite: true,
    depthTest: true,
    toneMapped: false,
  });
}

const sectionVertex = /* glsl */ `
#include <common>
#include <clipping_planes_pars_vertex>
varying vec2 vUv;
void main() {
  vUv = uv;
  vec4 mvPosition = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * mvPosition;
  #include <clipping_planes_vertex>
}`;

const sectionFragment = /* glsl */ `
#include <clipping_planes_pars_fragment>
uniform sampler2D map;
uniform float grey;
varying vec2 vUv;
void main() {
  #include <clipping_planes_fragment>
  vec4 t = texture2D(map, vUv);
  gl_FragColor = vec4(grey > 0.5 ? vec3(t.r) : t.rgb, 1.0);
}`;

// A section plane: the texture as it is (unlit), both sides, cut as the
// surfaces are.
export function sectionMaterial(grey) {
  return new THREE.ShaderMaterial({
    uniforms: { map: { value: null }, grey: { value: grey ? 1 : 0 } },
    vertexShader: sectionVertex,
    fragmentShader: sectionFragment,
    side: THREE.DoubleSide,
    clipping: true,
    depthFunc: THREE.LessEqualDepth,
    toneMapped: false,
  });
}

const flatVertex = /* glsl */ `
attribute vec3 colour;
varying vec3 vColour;
void main() {
  vColour = colour;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;
const flatFragment = /* glsl */ `
varying vec3 vColour;
void main() { gl_FragColor = vec4(vColour, 1.0); }`;

// Unlit, per-vertex colours: the background and the scale bar.
export function flatMaterial() {
  return new THREE.ShaderMaterial({
    vertexShader: flatVertex,
    fragmentShader: flatFragment,
    depthTest: false,
    depthWrite: false,
    side: THREE.DoubleSide,
    toneMapped: false,
  });
}

// The viewer's gradient quad spans ±50 000 at depth 100 000 under a 45°
// field of view, so the window shows only the middle of it: from this share
// of the way up at the bottom edge to its mirror at the top.
const GRADIENT_BOTTOM_SHARE = 0.5 - Math.tan(Math.PI / 8);
// Lit like the scene with the normal toward the eye: colour × 1.25, clamped
// at the quad's corners and interpolated between them.
const GRADIENT_BOTTOM = [0.651, 0.655, 0.712].map((c) => Math.min(1, c * 1.25));
const GRADIENT_TOP = [0, 0.102, 0.257].map((c) => Math.min(1, c * 1.25));

export function backgroundColours(background) {
  if (!background.gradient) return [background.colour, background.colour];
  const at = (t) => GRADIENT_BOTTOM.map((b, i) => b + (GRADIENT_TOP[i] - b) * t);
  return [at(GRADIENT_BOTTOM_SHARE), at(1 - GRADIENT_BOTTOM_SHARE)];
}

// "1mm", 24 × 8 pixels, 3 bytes a row, bottom row first, leftmost bit high.
export const SCALE_LABEL = [
  0x08, 0x81, 0x81, 0x08, 0x81, 0x81, 0x08, 0x81, 0x81, 0x08, 0x81, 0x81,
  0x08, 0x81, 0x81, 0x08, 0x99, 0x99, 0x08, 0xa5, 0xa5, 0x08, 0xc3, 0xc3,
];
