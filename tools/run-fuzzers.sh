#!/usr/bin/env bash
# Builds the readers' fuzzers (tests/fuzz: clang++, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, no FLTK, no GL) into fuzz-build/ and runs
# each tests/fuzz/fuzz_<name>.cpp for a short, bounded time, starting from
# tests/fuzz/seeds/<name>/ (for vrml also the real-world corpus, copied at run
# time, never into the repository). Prints one summary line per fuzzer and
# exits non-zero on any crash, leak, timeout or sanitizer report.
#
#   tools/run-fuzzers.sh              # every fuzzer, FUZZ_SECONDS (20) each
#   FUZZ_SECONDS=120 tools/run-fuzzers.sh vrml
#
# Logs and crashing inputs stay in fuzz-build/logs and fuzz-build/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-20}
corpus_dir=${VIEWER_CORPUS_DIR:-$root/../shared/corpus/wrl}

for tool in clang clang++ cmake; do
  if ! command -v "$tool" >/dev/null; then
    echo "run-fuzzers: $tool is missing (tools/setup.sh installs clang and libclang-rt-dev)" >&2
    exit 1
  fi
done

build=$root/fuzz-build
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; echo "run-fuzzers: configuring tests/fuzz failed" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" >/dev/null ||
  { cmake --build "$build" -j1 >&2 || true; echo "run-fuzzers: building the fuzzers failed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/viewer-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/logs" "$build/artifacts"

status=0
for src in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  short=${name#fuzz_}
  if (($#)) && [[ " $* " != *" $short "* ]]; then continue; fi

  # libFuzzer writes new inputs into the first directory and only reads the
  # others, so the seeds in the repository are never changed.
  corpus=$work/$short/corpus
  seeds=$work/$short/seeds
  mkdir -p "$corpus" "$seeds"
  if [ -d "tests/fuzz/seeds/$short" ]; then cp -R "tests/fuzz/seeds/$short/." "$seeds/"; fi
  if [ "$short" = vrml ] && [ -d "$corpus_dir" ]; then
    find "$corpus_dir" -maxdepth 1 -type f ! -name '*.md' -exec cp {} "$seeds/" \;
  fi
  dict=()
  if [ -f "tests/fuzz/$name.dict" ]; then dict=(-dict="tests/fuzz/$name.dict"); fi

  log=$build/logs/$name.log
  rc=0
  "$build/$name" "${dict[@]}" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "$corpus" "$seeds" >"$log" 2>&1 || rc=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -n1 | cut -d' ' -f2)
  units=$(find "$corpus" -type f | wc -l)
  report=$(grep -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log" || true)
  if [ "$rc" -ne 0 ] || [ -n "$report" ]; then
    status=1
    echo "FAIL $name: exit $rc: ${report:-see log}; log $log, inputs $build/artifacts/$name-*"
  else
    echo "PASS $name: ${runs:-?} inputs in ${seconds} s, coverage ${cov:-?}, ${units} new corpus inputs, no crash, leak or sanitizer report"
  fi
done
exit $status
