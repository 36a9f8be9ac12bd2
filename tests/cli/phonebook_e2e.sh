#!/usr/bin/env bash
# The phonebook, group, speed-dial and user commands of the tool against the
# virtual handset, as a script would use them (fixed waits shrunk).
set -u
telvana="$1"
handset="$2"
work=$(mktemp -d)
trap 'kill "$hpid" 2>/dev/null; wait "$hpid" 2>/dev/null; rm -rf "$work"' EXIT
export TELVANA_WAIT_SCALE=0

"$handset" --state "$work/handset" --fill 5 > "$work/handset.out" 2>&1 &
hpid=$!
for _ in $(seq 50); do [ -s "$work/handset.out" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/handset.out")
[ -e "$port" ] || { echo "no handset terminal"; exit 1; }

fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }
t() { "$telvana" --home "$work/home" "$@"; }

t phonebook download --user kim --port "$port" --policy phone > "$work/out" 2> "$work/err"
check '[ $? -eq 0 ]' "download exits 0 ($(cat "$work/err"))"
check 'grep -q "^5 persons, 6 groups in the phonebook of kim" "$work/out"' "download summary"
check '[ "$(t phonebook list --user kim | wc -l)" -eq 6 ]' "five persons listed under the header"
check 't users list | grep -qx "\* kim"' "kim is the current user"

# Offline: add, move to another group, delete.
t phonebook add --user kim --name "오프라인" --number m:0112223333 --email off@line.kr > /dev/null 2>&1
check '[ $? -eq 0 ]' "offline add"
check 't phonebook list --user kim | grep -q "^오프라인		지정안됨	M)011-222-3333"' "added entry listed, not on the handset"
t phonebook move-group --user kim --group 1 "오프라인" > /dev/null 2>&1
check 't phonebook list --user kim | grep -q "^오프라인		가족"' "moved to group 1"
t phonebook delete --user kim "사람001" > /dev/null 2>&1
check '! t phonebook list --user kim | grep -q "^사람001"' "deleted offline"

# Groups: the unassigned group stays; a group in use stays.
t groups delete --user kim --slot 6 > /dev/null 2> "$work/g3"
check '[ $? -eq 1 ] && grep -q "Telvanaworks 오류: G-3: 지정안됨그룹은 삭제할 수 없습니다" "$work/g3"' "G-3"
t groups delete --user kim --slot 1 > /dev/null 2> "$work/g4"
check 'grep -q "Telvanaworks 오류: G-4" "$work/g4"' "G-4 without a handset"
t groups add --user kim --name "새그룹" --bell 40 > /dev/null 2>&1
check 't groups list --user kim | grep -q "새그룹		짤랑짤랑"' "group added with bell 40"

# Users: a name that cannot name a file.
t users add "a/b" > /dev/null 2> "$work/l1"
check '[ $? -eq 1 ] && grep -q "Telvanaworks 오류: L-1: 사용자 이름이 잘못되었습니다" "$work/l1"' "L-1"

# With the handset: the download brings the deleted person back and sends the new one on request.
t phonebook send --user kim --port "$port" "오프라인" > "$work/send" 2>&1
check '[ $? -eq 0 ]' "send ($(tail -3 "$work/send"))"
check 't phonebook list --user kim | grep -q "^사람001"' "the next download brought 사람001 back"
check 't phonebook list --user kim | grep -q "^오프라인	●"' "sent entry is on the handset"
t speeddial set --user kim --port "$port" 7 "오프라인" > /dev/null 2>&1
check '[ $? -eq 0 ]' "speed dial set"
check 't speeddial list --user kim --port "$port" 2>/dev/null | grep -q "^  7   오프라인$"' "speed dial 7 calls 오프라인"

[ $fail -eq 0 ] && echo "phonebook commands end to end: all checks passed"
exit $fail
