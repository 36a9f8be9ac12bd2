#!/usr/bin/env bash
# Installs what is missing, builds and shows the main job: the virtual handset
# starts on a pseudo-terminal, the command-line tool connects to it, reads its
# description, downloads its phonebook into the user "demo" and lists it.
# With arguments, runs `telvana ARGS...` instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh release
bin=build/release/src/cli/telvana
handset=build/release/tools/handset/telvana-handset
if [ $# -gt 0 ]; then
  exec "$bin" "$@"
fi

demo="${TELVANA_DEMO_DIR:-$HOME/.local/share/telvanaworks-demo}"
mkdir -p "$demo"
"$handset" --state "$demo/handset" > "$demo/handset.out" 2>&1 &
hpid=$!
trap 'kill $hpid 2>/dev/null; wait $hpid 2>/dev/null' EXIT
for _ in $(seq 50); do [ -s "$demo/handset.out" ] && break; sleep 0.1; done
port=$(head -n 1 "$demo/handset.out")
echo "Virtual handset on $port (state in $demo/handset)"
run() {
  echo "\$ telvana $*"
  "$bin" --home "$demo/home" "$@"
  echo
}
run link info --port "$port" --password 0000
run phonebook download --user demo --port "$port" --password 0000 --policy phone
run phonebook list --user demo
run groups list --user demo
