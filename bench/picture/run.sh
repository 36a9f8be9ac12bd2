#!/usr/bin/env bash
# Picture import against the references, measured in the same run:
#   a 4000x3000 JPEG, a 1920x1080 GIF and a 4000x3000 24-bit BMP imported onto
#   a 120x98 depth-2 frame by `telvana picture import`, against libjpeg-turbo's
#   own full decode of the JPEG (djpeg) and ImageMagick resizing and dithering
#   each picture to four colours. Prints the best of RUNS wall times, the
#   ratios and the peak memory of each command.
#     bench/picture/run.sh            (RUNS=5 by default)
#   BENCH_BUILD=DIR uses an optimised build folder that is already built
#   instead of running scripts/build.sh bench.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
for tool in convert djpeg /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "missing: ${missing[*]} (packages imagemagick, libjpeg-turbo-progs, time)" >&2
  exit 1
fi

build="${BENCH_BUILD:-}"
if [ -z "$build" ]; then
  scripts/build.sh bench >/dev/null || { echo "scripts/build.sh bench failed" >&2; exit 1; }
  build=build/bench
fi
telvana="$build/src/cli/telvana"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "generating inputs..."
convert -seed 1 -size 4000x3000 plasma:fractal -quality 90 "$work/big.jpg"
convert -seed 2 -size 1920x1080 plasma:fractal -colors 256 "$work/big.gif"
convert -seed 3 -size 4000x3000 plasma:fractal -type truecolor BMP3:"$work/big.bmp"

# best_of NAME CMD...: runs CMD $runs times; sets BEST (seconds) and PEAK (kB).
best_of() {
  local name="$1"
  shift
  BEST=""
  PEAK=0
  for _ in $(seq "$runs"); do
    local start end t kb
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/mem" "$@" >/dev/null 2>"$work/err" || {
      echo "$name failed:" >&2
      cat "$work/err" >&2
      exit 1
    }
    end=$(date +%s%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
    kb=$(tail -n 1 "$work/mem")
    if [ -z "$BEST" ] || awk -v t="$t" -v b="$BEST" 'BEGIN { exit !(t < b) }'; then BEST="$t"; fi
    if [ "$kb" -gt "$PEAK" ]; then PEAK="$kb"; fi
  done
  printf "  %-44s %8.3f s  peak %7.1f MB\n" "$name" "$BEST" "$(awk -v k="$PEAK" 'BEGIN { print k / 1024 }')"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "best of $runs runs:"
best_of "telvana import 4000x3000 JPEG" "$telvana" picture import "$work/big.jpg" --out "$work/j.eba" --depth 2
jpeg_ours=$BEST jpeg_peak=$PEAK
best_of "djpeg 4000x3000 JPEG (full decode)" djpeg -outfile /dev/null "$work/big.jpg"
jpeg_djpeg=$BEST
best_of "ImageMagick 4000x3000 JPEG" convert "$work/big.jpg" -resize '120x98!' -dither FloydSteinberg -colors 4 "$work/im_j.bmp"
jpeg_im=$BEST
best_of "telvana import 1920x1080 GIF" "$telvana" picture import "$work/big.gif" --out "$work/g.eba" --depth 2
gif_ours=$BEST
best_of "ImageMagick 1920x1080 GIF" convert "$work/big.gif" -resize '120x98!' -dither FloydSteinberg -colors 4 "$work/im_g.bmp"
gif_im=$BEST
best_of "telvana import 4000x3000 BMP" "$telvana" picture import "$work/big.bmp" --out "$work/b.eba" --depth 2
bmp_ours=$BEST
best_of "ImageMagick 4000x3000 BMP" convert "$work/big.bmp" -resize '120x98!' -dither FloydSteinberg -colors 4 "$work/im_b.bmp"
bmp_im=$BEST

decoded_kb=$((4000 * 3000 * 3 / 1024))
echo
echo "ratios (goal in brackets):"
echo "  JPEG import / djpeg decode        $(ratio "$jpeg_ours" "$jpeg_djpeg")  [<= 1.25]"
echo "  JPEG import / ImageMagick         $(ratio "$jpeg_ours" "$jpeg_im")"
echo "  djpeg decode / ImageMagick        $(ratio "$jpeg_djpeg" "$jpeg_im")"
echo "  GIF import / ImageMagick          $(ratio "$gif_ours" "$gif_im")  [<= 0.25]"
echo "  BMP import / ImageMagick          $(ratio "$bmp_ours" "$bmp_im")  [<= 0.25]"
echo "  JPEG import peak / decoded image  $(ratio "$jpeg_peak" "$decoded_kb")  [<= 1.5]  (decoded image $((decoded_kb / 1024)) MB)"

echo
echo "in-process pieces:"
"$build/bench/picture/picture_bench" --benchmark_min_time=0.5
