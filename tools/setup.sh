#!/usr/bin/env bash
# Installs what is missing (Debian packages) and builds the viewer, its tests
# and benchmarks into build/. Safe to run again: it only does what is needed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++ libfltk1.3-dev libgl-dev libgl1-mesa-dri libglu1-mesa-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
          clang libclang-rt-dev
          libassimp-dev libcoin-dev libteem-dev libnifti2-dev libniftiio-dev libznz-dev zlib1g-dev
          libosmesa6-dev libpng-dev dpkg-dev file help2man desktop-file-utils libeigen3-dev python3
          libtinygltf-dev nlohmann-json3-dev libmeshoptimizer-dev chromium firefox-esr)
# Node.js runs the page's build (esbuild) and the browser tests; a machine
# that has it from elsewhere keeps its own.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's script and the browser tests' tools, at the versions that
# share/web/package-lock.json pins; fetched here, never when a page opens.
if ! cmp -s share/web/package-lock.json share/web/node_modules/.installed-from-lock; then
  npm ci --prefix share/web --no-audit --no-fund --loglevel=error
  cp share/web/package-lock.json share/web/node_modules/.installed-from-lock
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
