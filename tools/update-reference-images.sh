#!/usr/bin/env bash
# Draws the whole-picture test scenes again and keeps them as the new
# references (tests/render/reference/*.png). Run it after a change that is
# meant to change pictures (drawing code, the generated teaching model or
# its triangle order) or after a Mesa update, look at the new pictures, and
# commit them with the change. Usage: tools/update-reference-images.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target render_tests teaching_model_data
# The pictures are drawn offscreen: no display is needed.
UPDATE_REFERENCE_IMAGES=1 "$build/tests/render/render_tests" --gtest_filter='RenderImages/*' | grep '^wrote'
git status --short tests/render/reference
