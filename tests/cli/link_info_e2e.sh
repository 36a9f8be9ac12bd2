#!/usr/bin/env bash
# End to end, as a user would: the virtual handset on a pseudo-terminal and
# `telvana link info` against it, with the real waits.
set -u
telvana="$1"
handset="$2"
work=$(mktemp -d)
trap 'kill "$hpid" 2>/dev/null; wait "$hpid" 2>/dev/null; rm -rf "$work"' EXIT
unset TELVANA_WAIT_SCALE

"$handset" --state "$work/handset" --password 1234 > "$work/handset.out" 2>&1 &
hpid=$!
for _ in $(seq 50); do [ -s "$work/handset.out" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/handset.out")
[ -e "$port" ] || { echo "no handset terminal: $(cat "$work/handset.out")"; exit 1; }

fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }

"$telvana" --home "$work/home" link info --port "$port" --password 1234 > "$work/out" 2> "$work/err"
status=$?
check '[ $status -eq 0 ]' "link info exits 0 (got $status: $(cat "$work/err"))"
check 'grep -qx "number: 0111234567" "$work/out"' "number line"
check 'grep -qx "model: TW-1000" "$work/out"' "model line"
for key in max-book max-group max-sms-mo max-sms-mt name-length number-length email-length group-length; do
  check 'grep -q "^$key: [0-9]" "$work/out"' "$key line"
done
check 'grep -q "^PortIndex=[0-9]" "$work/home/Telvanaworks.ini"' "PortIndex stored"

"$telvana" --home "$work/home" link info --port "$port" --password 0000 > "$work/out2" 2> "$work/err2"
status=$?
check '[ $status -eq 4 ]' "wrong password exits 4 (got $status)"
check 'grep -q "Telvanaworks 오류: C-3: 잘못된 비밀번호 입니다." "$work/err2"' "C-3 box on stderr"

"$telvana" --home "$work/home" link info --port "$port" --password 12 > /dev/null 2> "$work/err3"
status=$?
check '[ $status -eq 7 ]' "three keys exit 7 (got $status)"
check 'grep -q "Telvanaworks 오류: C-1: 잘못된 비밀번호 입니다" "$work/err3"' "C-1 box on stderr"

"$telvana" --home "$work/home" link info --port /dev/nonexistent-port --password 1234 > /dev/null 2> "$work/err4"
status=$?
check '[ $status -eq 3 ]' "missing port exits 3 (got $status)"

[ $fail -eq 0 ] && echo "link info end to end: all checks passed"
exit $fail
