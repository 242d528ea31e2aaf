#!/usr/bin/env bash
# Builds everything, runs the readers' fuzzers for a short, bounded time, the
# whole test suite built under the sanitizers (tools/run-sanitizer-tests.sh),
# then the whole test suite on a private X display (Xvfb), whose summary
# closes the output. Exits non-zero if anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

status=0
tools/run-fuzzers.sh || status=$?
tools/run-sanitizer-tests.sh || status=$?

# -noreset: every test is a new X client; without it the server resets
# whenever the last one leaves, and a test connecting meanwhile fails.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" || status=$?
exit $status
