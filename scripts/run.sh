#!/usr/bin/env bash
# Installs what is missing, builds and starts the program's main job.
# Arguments are passed to the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh release
bin=build/release/src/cli/telvana
if [ $# -gt 0 ]; then
  exec "$bin" "$@"
fi
"$bin" --version
"$bin" --help
