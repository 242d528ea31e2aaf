// The baseline page of the page benchmarks: the plain .glb of the same
// surfaces, inline, read by three.js's GLTFLoader and drawn once, framed
// like the viewer's home view. Nothing else: no panel, no volume.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

const root = document.documentElement;
// Decoded as the viewer's page decodes its own (atob and a plain loop), so
// that only what is loaded and drawn differs.
const binary = atob(document.getElementById('glb').textContent.trim());
const bytes = new Uint8Array(binary.length);
for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);

const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
renderer.setPixelRatio(window.devicePixelRatio);
renderer.setSize(window.innerWidth, window.innerHeight);
document.body.appendChild(renderer.domElement);

new GLTFLoader().parse(bytes.buffer, '', (gltf) => {
  const scene = new THREE.Scene();
  scene.add(gltf.scene);
  scene.add(new THREE.AmbientLight(0xffffff, 0.4));
  const light = new THREE.DirectionalLight(0xffffff, 2);
  light.position.set(0, 0, 1);
  scene.add(light);
  const box = new THREE.Box3().setFromObject(gltf.scene);
  const size = box.getSize(new THREE.Vector3());
  const centre = box.getCenter(new THREE.Vector3());
  const extent = Math.max(size.x, size.y, size.z);
  const camera = new THREE.PerspectiveCamera(45, window.innerWidth / window.innerHeight, extent / 100, extent * 10);
  camera.position.copy(centre).add(new THREE.Vector3(0, 0, 1.6 * extent));
  camera.lookAt(centre);
  renderer.render(scene, camera);
  // For the frame benchmark: turn the surfaces about the vertical axis by
  // `angle` radians on the next display frame and draw them.
  window.turnOnNextFrame = (angle) => requestAnimationFrame(() => {
    gltf.scene.rotation.y += angle;
    renderer.render(scene, camera);
  });
  root.dataset.frames = '1';
  root.dataset.state = 'ready';
}, (error) => {
  root.dataset.state = 'error';
  console.error(error);
});
