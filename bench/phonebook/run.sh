#!/usr/bin/env bash
# Downloads a full handset (600 persons, 600 numbers in all, with e-mails and
# anniversaries) from the virtual handset pacing its line at 115200 bps, with
# the real waits, and prints the time beside its bound: the fixed waits, the
# quiet periods the protocol waits out on the line, and the wire time of every
# byte exchanged (10 bits a byte).
#   bench/phonebook/run.sh [PERSONS]
set -euo pipefail
cd "$(dirname "$0")/../.."
persons="${1:-600}"
scripts/build.sh release > /dev/null
bin=build/release/src/cli/telvana
handset=build/release/tools/handset/telvana-handset
work=$(mktemp -d)
trap 'kill $hpid 2>/dev/null; wait $hpid 2>/dev/null; rm -rf "$work"' EXIT
unset TELVANA_WAIT_SCALE
"$handset" --state "$work/handset" --fill "$persons" --pace > "$work/handset.out" 2>&1 &
hpid=$!
for _ in $(seq 50); do [ -s "$work/handset.out" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/handset.out")
echo "full handset: $persons persons, paced at 115200 bps"
/usr/bin/time -f "process: %e s elapsed, %M KB peak" \
  "$bin" --home "$work/home" phonebook download --user bench --port "$port" --policy phone --timing
