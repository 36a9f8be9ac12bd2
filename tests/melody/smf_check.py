# Reads a MIDI file with mido and prints what a standard reader sees, as JSON:
# the header and, per track, every message with its absolute tick.
import json
import sys

import mido

f = mido.MidiFile(sys.argv[1])
out = {"type": f.type, "ticks_per_beat": f.ticks_per_beat, "tracks": []}
for track in f.tracks:
    now = 0
    msgs = []
    for m in track:
        now += m.time
        d = m.dict()
        d["tick"] = now
        d.pop("time", None)
        msgs.append(d)
    out["tracks"].append(msgs)
print(json.dumps(out))
