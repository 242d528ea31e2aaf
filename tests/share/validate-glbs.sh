#!/bin/sh
# Writes the .glb files of the teaching set, one .orn and one .wrl, plain and
# compressed, and runs the Khronos validator on all of them.
# Usage: validate-glbs.sh SOURCE_DIR TEACHING_DIR WORK_DIR (ORN_SHARE, NODE in the environment)
set -eu
source_dir=$1 teaching=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
wrl=$source_dir/tests/models_vrml/fixtures/small_surface.wrl
for compress in "" --compress; do
  name=plain; [ -n "$compress" ] && name=compressed
  "$ORN_SHARE" "$teaching" -o "$work/teaching-$name.glb" $compress --hide Bone --opacity "Scala Media=0.4"
  "$ORN_SHARE" "$teaching/RWM.orn" -o "$work/orn-$name.glb" $compress
  "$ORN_SHARE" "$wrl" -o "$work/wrl-$name.glb" $compress
done
"$NODE" "$source_dir/share/web/tools/validate-glb.mjs" "$work"/*.glb
