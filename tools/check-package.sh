#!/usr/bin/env bash
# Makes the Debian package of a built tree and checks it: the programs, the
# viewer's data folder, the desktop entry and icon are in it, its
# dependencies come from dpkg-shlibdeps, and orn-render from the unpacked
# package draws the packaged teaching model without a display or the build
# tree. Usage: tools/check-package.sh [BUILD_DIR] (default build).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
for library in libfltk1.3 libosmesa6 libpng16-16 libglu1 libassimp libcoin; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

programs=(surface_viewer orn-render orn-convert make-teaching-set make_teaching_model inner-ear-viewer)
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in "${programs[@]/#/./usr/bin/}" \
    ./usr/share/inner-ear-viewer/help.html ./usr/share/inner-ear-viewer/about.html \
    ./usr/share/inner-ear-viewer/teaching-model-side.png ./usr/share/inner-ear-viewer/teaching-model-section.png \
    ./usr/share/inner-ear-viewer/Durur_Ozuved/bone.orn \
    ./usr/share/inner-ear-viewer/Durur_Ozuved/RW-sections.raw \
    ./usr/share/applications/inner-ear-viewer.desktop \
    ./usr/share/icons/hicolor/128x128/apps/inner-ear-viewer.png; do
  grep -qxF "$file" <<<"$contents" || fail "$file is not in $(basename "$deb")"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
grep -qx "Exec=/usr/bin/inner-ear-viewer" "$root/usr/share/applications/inner-ear-viewer.desktop" ||
  fail "the desktop entry does not start /usr/bin/inner-ear-viewer"
if ldd "$root/usr/bin/orn-render" | grep -E "not found|$build"; then
  fail "orn-render needs libraries that are not installed"
fi
# Run from elsewhere, with no display: only the unpacked files are used.
(cd "$work" && env -u DISPLAY "$root/usr/bin/orn-render" "$root/usr/share/inner-ear-viewer/Durur_Ozuved" \
  -o "$work/picture.png" --size 96x96 --sections -,-,49) || fail "orn-render from the package failed"
[ -s "$work/picture.png" ] || fail "orn-render from the package wrote no picture"
echo "check-package: $(basename "$deb") holds ${programs[*]}; orn-render from it draws the teaching model"
