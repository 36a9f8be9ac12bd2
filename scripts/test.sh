#!/usr/bin/env bash
# Installs what is missing, builds from scratch with the sanitizers and runs
# every test (unit, integration against the virtual handset, fuzz smoke runs).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
FRESH=1 scripts/build.sh test
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
cd build/test
ctest --output-on-failure -j "$(nproc)" "$@"
