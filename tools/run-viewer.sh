#!/usr/bin/env bash
# Builds the viewer if needed, makes the teaching model beside it when it is
# missing, and starts it on that model.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cd build/app
if [ ! -f Durur_Ozuved/bone.orn ] || [ ! -f Durur_Ozuved/RW-sections.raw ]; then
  ../tools/make_teaching_model Durur_Ozuved
fi
exec ./surface_viewer
