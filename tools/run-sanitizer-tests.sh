#!/usr/bin/env bash
# Builds everything the tree holds once more with clang under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (-O1, into build-asan/; the
# benchmarks are left out: no test runs them) and runs the whole test suite
# there on a private X display. Any sanitizer report fails the test it
# happened in. Leaks inside the X, font and GL libraries' own caches are
# suppressed by tests/lsan.supp; nothing of this project's code is.
#
#   tools/run-sanitizer-tests.sh            # build and run every test
#   tools/run-sanitizer-tests.sh -R Model   # extra arguments go to ctest
#
# Expects tools/setup.sh to have installed clang, libclang-rt-dev and the
# project's packages. The full ctest output stays in build-asan/ctest.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-asan
jobs=$(nproc)

for tool in clang clang++ cmake xvfb-run; do
  if ! command -v "$tool" >/dev/null; then
    echo "run-sanitizer-tests: $tool is missing (tools/setup.sh installs it)" >&2
    exit 1
  fi
done

start=$(date +%s)
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
mkdir -p "$build"
# A build type of its own, so that no optimisation flags of another are added.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_C_FLAGS="-O1 -g $sanitize" -DCMAKE_CXX_FLAGS="-O1 -g $sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DVIEWER_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; echo "run-sanitizer-tests: configuring failed" >&2; exit 1; }
cmake --build "$build" -j"$jobs" >"$build/build.log" 2>&1 ||
  { tail -n 60 "$build/build.log" >&2; echo "run-sanitizer-tests: building failed (log $build/build.log)" >&2; exit 1; }
built=$(date +%s)

# intercept_tls_get_addr=0: clang 14's LeakSanitizer otherwise walks the GL
# driver's dynamic TLS blocks at exit, reads garbage bounds and dies (signal 11
# in its tracer) after a GL test has passed. Leaks are still found: the
# SanitizerStage.ReportsALeakInTheProjectsCode test (tests/sanitizer) checks it.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

log=$build/ctest.log
rc=0
# -noreset: see tools/run-tests.sh. The browser tests (label "browser") run
# in the plain build only: the page they drive is the same bytes here, and
# orn-share's own code is checked by its tests in tests/share.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE browser "$@" >"$log" 2>&1 || rc=$?
done=$(date +%s)

summary=$(grep -E '^[0-9]+% tests passed' "$log" || true)
if [ "$rc" -ne 0 ]; then
  sed -n '/^The following tests FAILED:/,$p' "$log"
  echo "FAIL sanitizer suite: ${summary:-ctest exit $rc}; output in $log"
else
  echo "PASS sanitizer suite (ASan, UBSan, LSan): ${summary}; build $((built - start)) s, tests $((done - built)) s"
fi
exit $rc
