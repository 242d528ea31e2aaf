#!/usr/bin/env bash
# Makes the Debian package of a built tree and checks it: the programs, the
# viewer's data folder, the desktop entry and icon are in it, its
# dependencies come from dpkg-shlibdeps, and orn-render from the unpacked
# package draws the packaged teaching model without a display or the build
# tree. It also holds a manual page for every program and the copyright
# file, its desktop entry passes desktop-file-validate without hints, and the
# viewer and the generator answer --help and --version without a display.
# Usage: tools/check-package.sh [BUILD_DIR] (default build).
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

programs=(surface_viewer orn-render orn-share orn-convert make-teaching-set make_teaching_model inner-ear-viewer)
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in "${programs[@]/#/./usr/bin/}" \
    ./usr/share/inner-ear-viewer/help.html ./usr/share/inner-ear-viewer/about.html \
    ./usr/share/inner-ear-viewer/teaching-model-side.png ./usr/share/inner-ear-viewer/teaching-model-section.png \
    ./usr/share/inner-ear-viewer/Durur_Ozuved/bone.orn \
    ./usr/share/inner-ear-viewer/Durur_Ozuved/RW-sections.raw \
    ./usr/share/applications/inner-ear-viewer.desktop \
    ./usr/share/icons/hicolor/128x128/apps/inner-ear-viewer.png \
    ./usr/share/doc/inner-ear-viewer/copyright \
    $(printf './usr/share/man/man1/%s.1.gz ' "${programs[@]}"); do
  grep -qxF "$file" <<<"$contents" || fail "$file is not in $(basename "$deb")"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
grep -qx "Exec=/usr/bin/inner-ear-viewer" "$root/usr/share/applications/inner-ear-viewer.desktop" ||
  fail "the desktop entry does not start /usr/bin/inner-ear-viewer"
# One main category, no hints; every manual page is one that man can read.
if command -v desktop-file-validate >/dev/null; then
  hints=$(desktop-file-validate "$root/usr/share/applications/inner-ear-viewer.desktop" 2>&1) ||
    fail "the desktop entry is not valid: $hints"
  [ -z "$hints" ] || fail "desktop-file-validate: $hints"
fi
for program in "${programs[@]}"; do
  page="$root/usr/share/man/man1/$program.1.gz"
  [[ $program == inner-ear-viewer ]] && continue # a .so link to surface_viewer(1)
  text=$(zcat "$page")
  grep -q "^\.SH NAME" <<<"$text" || fail "$program.1.gz is no manual page"
  grep -qF -- '\-\-help' <<<"$text" || fail "$program.1.gz does not list --help"
done
[ "$(zcat "$root/usr/share/man/man1/inner-ear-viewer.1.gz")" = ".so man1/surface_viewer.1" ] ||
  fail "inner-ear-viewer.1.gz does not point at surface_viewer.1"
grep -q "^Files: \*" "$root/usr/share/doc/inner-ear-viewer/copyright" || fail "the copyright file has no Files: * stanza"
# The viewer and the generator answer --help without a display and without
# writing anything where they run.
for program in surface_viewer make_teaching_model; do
  (cd "$work" && env -u DISPLAY "$root/usr/bin/$program" --help >/dev/null) || fail "$program --help failed"
  version=$(cd "$work" && env -u DISPLAY "$root/usr/bin/$program" --version) || fail "$program --version failed"
  [[ $version == "$program "* ]] || fail "$program --version says: $version"
done
[ ! -e "$work/--help" ] || fail "a directory named --help was made"
if ldd "$root/usr/bin/orn-render" | grep -E "not found|$build"; then
  fail "orn-render needs libraries that are not installed"
fi
# Run from elsewhere, with no display: only the unpacked files are used.
(cd "$work" && env -u DISPLAY "$root/usr/bin/orn-render" "$root/usr/share/inner-ear-viewer/Durur_Ozuved" \
  -o "$work/picture.png" --size 96x96 --sections 50,-,-) || fail "orn-render from the package failed"
[ -s "$work/picture.png" ] || fail "orn-render from the package wrote no picture"
# orn-share carries its page inside: from the package alone it writes one.
if ldd "$root/usr/bin/orn-share" | grep -E "not found|$build|OSMesa"; then
  fail "orn-share needs libraries that are not installed, or OSMesa"
fi
(cd "$work" && env -u DISPLAY "$root/usr/bin/orn-share" "$root/usr/share/inner-ear-viewer/Durur_Ozuved" \
  -o "$work/page.html") || fail "orn-share from the package failed"
grep -q 'id="orn-volume"' "$work/page.html" || fail "orn-share from the package wrote no page with the volume"
echo "check-package: $(basename "$deb") holds ${programs[*]}; orn-render from it draws the teaching model, orn-share writes its page"
