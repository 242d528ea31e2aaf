#!/usr/bin/env bash
# Builds everything and runs the whole test suite on a private X display
# (Xvfb), then the readers' fuzzers for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" || status=$?

if [ -x tools/run-fuzzers.sh ]; then
  tools/run-fuzzers.sh || status=$?
fi
exit $status
