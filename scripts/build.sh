#!/usr/bin/env bash
# Configures and builds one configuration.
#   scripts/build.sh release   optimised build with g++ (build/release)
#   scripts/build.sh test      clang with AddressSanitizer, UBSan and the fuzz targets (build/test)
#   scripts/build.sh bench     optimised build with the benchmarks (build/bench)
# FRESH=1 removes the build folder first.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
dir="build/$kind"
[ "${FRESH:-0}" = 1 ] && rm -rf "$dir"
case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DTELVANA_TESTS=OFF) ;;
  test) args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
              -DTELVANA_SANITIZE=ON -DTELVANA_FUZZ=ON -DCMAKE_CXX_FLAGS=-O1) ;;
  bench) args=(-DCMAKE_BUILD_TYPE=Release -DTELVANA_TESTS=OFF -DTELVANA_BENCH=ON) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
