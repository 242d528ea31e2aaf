// The page's script: reads the scene that orn-share embedded and draws it.
import * as THREE from 'three';

document.documentElement.dataset.three = THREE.REVISION;
