#!/usr/bin/env bash
# telvana melody as a user runs it: info, convert, render, play.
#   cli_test.sh TELVANA
set -euo pipefail
telvana="$1"
py=/usr/bin/python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TELVANA_HOME="$work/home"
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! "$py" -c 'import mido' 2>/dev/null; then
  echo "SKIP: python3-mido is not installed"; exit 0
fi

# A two-track MIDI file to start from.
"$py" - "$work/start.mid" <<'PY'
import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=120)
c = mido.MidiTrack(); f.tracks.append(c)
c.append(mido.MetaMessage('set_tempo', tempo=1000000))
for ch, notes in ((0, [67, 69, 71, 72]), (1, [48, 55])):
    t = mido.MidiTrack(); f.tracks.append(t)
    t.append(mido.Message('program_change', channel=ch, program=ch * 40))
    length = 120 if ch == 0 else 240
    for n in notes:
        t.append(mido.Message('note_on', channel=ch, note=n, velocity=100, time=0))
        t.append(mido.Message('note_off', channel=ch, note=n, velocity=0, time=length))
f.save(sys.argv[1])
PY

"$telvana" melody convert "$work/start.mid" --out "$work/song.ma1" || fail "convert to ma1"
"$telvana" melody convert "$work/song.ma1" --out "$work/song.nvm1" || fail "convert to nvm1"
"$telvana" melody convert "$work/song.ma1" --out "$work/song.mid" || fail "convert to mid"

"$telvana" melody info --json "$work/song.ma1" > "$work/info.json" || fail "info"
"$py" - "$work/info.json" <<'PY' || fail "info --json content"
import json, sys
i = json.load(open(sys.argv[1]))
assert i["title"] == "song", i
# MA1 keeps the tempo as 8728 / 240 = 36, read back as 36 x 6874 us.
assert i["tempoMicroseconds"] == 36 * 6874 and i["tempo"] == 242 and i["key"] == 0, i
assert [t["notes"] for t in i["tracks"]] == [4, 2, 0, 0], i
assert i["tracks"][1]["instrument"] == 40, i
assert i["itemCount"] == 6, i
# The longer track in milliseconds: 4 quarters or 2 halves, each delay rounded down.
t = 36 * 6874
assert i["durationMs"] == max(4 * (32 * t // 8500), 2 * (64 * t // 8500)), i
PY
"$telvana" melody info "$work/song.nvm1" > "$work/info.txt" || fail "info of nvm1"
grep -q "track 1: 4 items (4 notes, 0 rests)" "$work/info.txt" || fail "info of nvm1: $(cat "$work/info.txt")"

"$py" -c "import mido,sys; f=mido.MidiFile(sys.argv[1]); assert f.ticks_per_beat==120 and len(f.tracks)==5" "$work/song.mid" \
  || fail "converted MIDI file"

"$telvana" melody render "$work/song.nvm1" --out "$work/tone.wav" --tone || fail "render --tone"
"$telvana" melody render "$work/song.ma1" --out "$work/midi.wav" || fail "render"
for w in tone midi; do
  [ "$(head -c 4 "$work/$w.wav")" = RIFF ] || fail "$w.wav is not a WAV file"
done

# Bad input: the checks' messages on stderr, a failure status.
printf 'XX' > "$work/bad.ma1"
if "$telvana" melody info "$work/bad.ma1" 2> "$work/err.txt"; then fail "bad file accepted"; fi
grep -q "MA1 파일이 아님니다." "$work/err.txt" || fail "bad file message"

# Without a sound card, play fails with the message instead of hanging.
if [ ! -e /dev/snd ]; then
  if timeout 20 "$telvana" melody play "$work/song.nvm1" --midi 2> "$work/err.txt"; then fail "play without a device"; fi
  grep -q "Cannot open MIDI device" "$work/err.txt" || fail "play message: $(cat "$work/err.txt")"
fi
echo "melody cli: ok"
