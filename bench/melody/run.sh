#!/usr/bin/env bash
# Melody benchmarks: builds the optimised configuration and prints the
# real-time factor of rendering a three-minute four-track score to WAV through
# FluidSynth (goal: at least 100x) and the load time of a 100000-item MA1
# track (goal: under 50 ms).
#   bench/melody/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/build.sh bench
exe=build/bench/bench/melody/melody_bench
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$exe" --benchmark_format=console --benchmark_out="$json" --benchmark_out_format=json
python3 - "$json" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
r = runs["BM_RenderThreeMinuteScore"]
l = runs["BM_LoadMa1HundredThousandItems"]
print(f"render: {r['audio_s']:.1f} s of audio at {r['realtime_x']:.0f}x real time (goal >= 100x)")
print(f"MA1 load, {int(l['items'])} items: {l['real_time']:.1f} ms (goal < 50 ms)")
PY
