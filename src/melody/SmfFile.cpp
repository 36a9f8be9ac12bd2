/*
 * Writes and reads Standard MIDI Files for the score. EncodeSmf emits a format 1 file: a conductor
 * track of metas, then one track per score track built from BuildSymbols, with rests folded into
 * the delta of the next event. DecodeSmf walks the chunks, and ReadTrack turns each track into
 * notes with absolute on and off ticks. The first four tracks with notes become single-line
 * tracks: overlaps are dropped, gaps become rests through PushRestTicks, lengths are snapped by
 * NearestLength and pitches are placed through a shifted PitchLookup.
 */
#include "melody/SmfFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "base/Bytes.h"
#include "base/Cp949.h"
#include "base/FileIo.h"
#include "melody/MelodyTexts.h"

namespace tw::melody {

namespace {

// Ticks per length at 480 per whole note; the dotted thirty-second truncates 22.5 to 22.
constexpr int kPlainTicks[kLengthClasses] = {480, 240, 120, 60, 30, 15};
constexpr int kDottedTicks[kLengthClasses] = {720, 360, 180, 90, 45, 22};
constexpr uint8_t kNoteVelocity = 110;

void Put(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) out.push_back(b);
}

// Seven bits per byte, high groups first, with 0x80 set on all but the last byte: 200 becomes 0x81
// 0x48.
void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = uint8_t(v & 0x7F);
  while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
  while (n) out.push_back(buf[--n]);
}

void PutText(std::vector<uint8_t>& out, uint8_t type, const std::string& text) {
  Put(out, {0x00, 0xFF, type});
  PutVlq(out, uint32_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Starts a chunk and returns the offset of its length field.
size_t BeginTrack(std::vector<uint8_t>& out) {
  // The four zero length bytes are patched by EndTrack once the track is complete.
  Put(out, {'M', 'T', 'r', 'k', 0, 0, 0, 0});
  return out.size() - 4;
}
void EndTrack(std::vector<uint8_t>& out, size_t lengthAt) {
  PutBE32(out.data() + lengthAt, uint32_t(out.size() - lengthAt - 4));
}

}  // namespace

int SmfTicks(ScoreSymbol symbol) {
  int len = SymbolLength(symbol);
  return IsDotted(symbol) ? kDottedTicks[len] : kPlainTicks[len];
}

void EncodeSmf(const Score& score, std::vector<uint8_t>& out, IUserInterface* ui) {
  SymbolStreams streams = BuildSymbols(score, ui);
  out.clear();
  // Header length 6 and format 1, then the track count and the division as big-endian 16-bit
  // values, each with a high byte of 0.
  Put(out, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1});
  out.push_back(0);
  out.push_back(uint8_t(kTrackCount + 1));
  out.push_back(0);
  out.push_back(uint8_t(kSmfDivision));

  // Conductor track, every event at delta 0.
  size_t at = BeginTrack(out);
  // MIDI port meta (0x21) selecting port 0 for the conductor track; the four note tracks select
  // port 1.
  Put(out, {0x00, 0xFF, 0x21, 0x01, 0x00});
  PutText(out, 0x01, Utf8ToCp949(score.title));
  PutText(out, 0x02, kSmfRightsNotice);
  // The score counts microseconds per sixteenth. Times 4 gives the quarter value that the
  // set-tempo meta takes, clamped to its 24 bits: 500000 becomes 2000000.
  uint32_t quarter = uint32_t(std::clamp<int64_t>(int64_t(score.tempo) * 4, 1, 0xFFFFFF));
  Put(out, {0x00, 0xFF, 0x51, 0x03, uint8_t(quarter >> 16), uint8_t(quarter >> 8), uint8_t(quarter)});
  Put(out, {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8});
  Put(out, {0x00, 0xFF, 0x59, 0x02, uint8_t(int8_t(std::clamp(score.key, -7, 7))), 0});
  Put(out, {0x00, 0xFF, 0x2F, 0x00});
  EndTrack(out, at);

  for (int t = 0; t < kTrackCount; ++t) {
    at = BeginTrack(out);
    Put(out, {0x00, 0xFF, 0x21, 0x01, 0x01});
    PutText(out, 0x03, "Track " + std::to_string(t + 1));
    // Each track uses its own index as its channel and starts with its first program at delta 0.
    Put(out, {0x00, uint8_t(0xC0 | t), uint8_t(streams.firstProgram[size_t(t)])});

    uint32_t pending = 0;     // ticks of the rests since the last event
    bool needStatus = true;   // the note-on status goes out with the next note
    bool wroteEvent = false;
    Accidental acc = Accidental::None;
    for (const SymbolEntry& e : streams.tracks[size_t(t)]) {
      switch (e.symbol) {
        case ScoreSymbol::Sharp: acc = Accidental::Sharp; continue;
        case ScoreSymbol::Flat: acc = Accidental::Flat; continue;
        case ScoreSymbol::Natural: acc = Accidental::Natural; continue;
        case ScoreSymbol::InstrumentChange:
          PutVlq(out, pending);
          out.push_back(uint8_t(0xC0 | t));
          out.push_back(uint8_t(e.program & 0x7F));
          pending = 0;
          // A program change breaks running status, so the next note writes 0x90 again.
          needStatus = true;
          wroteEvent = true;
          continue;
        default: break;
      }
      if (IsRest(e.symbol)) {
        pending += uint32_t(SmfTicks(e.symbol));
        continue;
      }
      // acc holds the accidental symbol just before this note and is cleared after it.
      uint8_t pitch = uint8_t(std::clamp(WrittenPitch(e.position, score.key, acc, true), 0, 127));
      PutVlq(out, pending);
      if (needStatus) out.push_back(uint8_t(0x90 | t));
      out.push_back(pitch);
      out.push_back(kNoteVelocity);
      // Example: a pitch-60 quarter note after a dotted eighth rest, with the status due, writes
      // 0x5A, 0x90, 60, 110, 0x78, 60, 0.
      PutVlq(out, uint32_t(SmfTicks(e.symbol)));
      out.push_back(pitch);
      out.push_back(0);  // note off by running status
      pending = 0;
      needStatus = false;
      wroteEvent = true;
      acc = Accidental::None;
    }
    // Trailing rests become the end-of-track delta only when the track wrote an event; an empty or
    // rest-only track ends at delta 0.
    PutVlq(out, wroteEvent ? pending : 0);
    Put(out, {0xFF, 0x2F, 0x00});
    EndTrack(out, at);
  }
}

bool SaveSmf(const Score& score, const std::string& path, IUserInterface& ui) {
  std::vector<uint8_t> bytes;
  EncodeSmf(score, bytes, &ui);
  if (!SaveFileAtomically(path, bytes)) {
    ui.MessageBox(kMsgCannotSave, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  return true;
}

namespace {

struct SmfNote {
  uint32_t on;
  uint32_t off;
  int pitch;
  int program;
};

// Reads at most four bytes; a fifth continuation byte or the end of the data fails.
bool ReadVlq(const uint8_t*& p, const uint8_t* end, uint32_t& v) {
  v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= end) return false;
    uint8_t b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

// Reads one track's notes (at most 999 note events), its first program and
// up to 100 later program changes, and the tempo and key metas.
bool ReadTrack(const uint8_t* p, const uint8_t* end, std::vector<SmfNote>& notes, Score& score, bool& sawTempo) {
  uint32_t now = 0;
  uint8_t status = 0;
  int noteEvents = 0;
  int programChanges = 0;
  int program = 0;
  std::map<int, size_t> sounding;  // pitch -> index in notes
  while (p < end) {
    uint32_t delta;
    if (!ReadVlq(p, end, delta)) return false;
    now += delta;
    if (p >= end) return false;
    uint8_t b = *p;
    if (b == 0xFF) {
      if (end - p < 2) return false;
      uint8_t type = p[1];
      p += 2;
      uint32_t len;
      if (!ReadVlq(p, end, len) || len > uint32_t(end - p)) return false;
      // Only the first tempo meta of the whole file counts, because sawTempo is shared between
      // tracks. Dividing by 4 turns microseconds per quarter back into microseconds per sixteenth.
      if (type == 0x51 && len == 3 && !sawTempo) {
        uint32_t us = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        score.tempo = int32_t(std::max<uint32_t>(us / 4, 1));
        sawTempo = true;
      } else if (type == 0x59 && len >= 1) {
        score.key = std::clamp(int(int8_t(p[0])), -7, 7);
      }
      p += len;
      if (type == 0x2F) break;
      continue;
    }
    if (b == 0xF0 || b == 0xF7) {
      ++p;
      uint32_t len;
      if (!ReadVlq(p, end, len) || len > uint32_t(end - p)) return false;
      p += len;
      continue;
    }
    // Meta and system-exclusive events leave status untouched, so running status carries across
    // them.
    if (b & 0x80) {
      status = b;
      ++p;
    }
    if (!(status & 0x80)) return false;  // data with no status before it
    int kind = status & 0xF0;
    // Program change and channel pressure carry one data byte, and every other status carries two.
    int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (end - p < dataBytes) return false;
    uint8_t d1 = p[0] & 0x7F;
    uint8_t d2 = dataBytes > 1 ? (p[1] & 0x7F) : 0;
    p += dataBytes;
    if (kind == 0xC0) {
      // Program changes before the first note set the starting program; after it, only 100 further
      // changes are taken.
      if (noteEvents == 0) program = d1;
      else if (programChanges++ < 100) program = d1;
    } else if (kind == 0x90 && d2 > 0) {
      // noteEvents counts ons and offs together, so after 999 events in all, the rest are skipped.
      if (noteEvents++ >= 999) continue;
      // A pitch struck again while sounding replaces its entry, and the earlier note keeps off
      // equal to on.
      sounding[d1] = notes.size();
      notes.push_back({now, now, d1, program});
    } else if (kind == 0x80 || kind == 0x90) {
      if (noteEvents++ >= 999) continue;
      auto it = sounding.find(d1);
      if (it != sounding.end()) {
        notes[it->second].off = now;
        sounding.erase(it);
      }
    }
  }
  for (auto& [pitch, index] : sounding) notes[index].off = now;
  return true;
}

// The symbol (length class, dotted) nearest to ticks against a whole note.
void NearestLength(uint32_t ticks, uint32_t whole, int& lengthClass, bool& dotted) {
  // Ties keep the earlier candidate: the longer class first, and undotted before dotted. Example
  // at whole 480: 100 ticks is 10 from a dotted eighth (90) and 20 from a quarter, so the result
  // is a dotted eighth.
  double best = 1e300;
  for (int c = 0; c < kLengthClasses; ++c)
    for (int d = 0; d < 2; ++d) {
      double v = double(whole) / double(1 << c) * (d ? 1.5 : 1.0);
      double diff = std::abs(v - double(ticks));
      if (diff < best) best = diff, lengthClass = c, dotted = d != 0;
    }
}

uint32_t LengthTicks(int lengthClass, bool dotted, uint32_t whole) {
  uint32_t v = whole >> lengthClass;
  return dotted ? v + v / 2 : v;
}

void PushRestTicks(std::vector<ScoreItem>& items, uint32_t ticks, uint32_t whole, int program) {
  uint32_t smallest = std::max<uint32_t>(whole / 32, 1);  // half a thirty-second
  // Example at whole 480: a gap of 600 gives a whole rest and a quarter rest. A gap of 100 gives a
  // dotted eighth and drops the last 10 ticks, which are below 15.
  while (ticks >= smallest && items.size() < size_t(kMaxItems)) {
    int c = 0;
    bool d = false;
    if (ticks >= whole) {
      c = 0;
    } else {
      NearestLength(ticks, whole, c, d);
      // A choice that overshoots by more than smallest loses its dot first, then halves, stopping
      // at a plain thirty-second.
      while (LengthTicks(c, d, whole) > ticks + smallest && (c < kLengthClasses - 1 || d)) {
        if (d) d = false;
        else ++c;
      }
    }
    items.push_back(MakeItem(kFirstRestKind + c, kRestPosition, d, false, false, false, program));
    uint32_t used = LengthTicks(c, d, whole);
    ticks = used >= ticks ? 0 : ticks - used;
  }
}

}  // namespace

bool DecodeSmf(const uint8_t* data, size_t size, Score& score) {
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return false;
  uint32_t headerLength = GetBE32(data + 4);
  if (headerLength < 6 || headerLength > size - 8) return false;
  uint16_t trackCount = GetBE16(data + 10);
  uint16_t division = GetBE16(data + 12);
  if (division & 0x8000 || division == 0) division = kSmfDivision;  // time-code divisions: read as 120
  const uint32_t whole = 4u * division;

  for (auto& tr : score.tracks) tr = Track{};
  score.key = 0;
  score.tempo = TempoFromNumber(kDefaultTempoNumber);
  bool sawTempo = false;
  std::vector<std::vector<SmfNote>> tracks;
  size_t at = 8 + headerLength;
  for (uint16_t i = 0; i < trackCount && at + 8 <= size; ++i) {
    uint32_t len = GetBE32(data + at + 4);
    // A chunk that claims more bytes than remain fails the whole decode.
    if (len > size - at - 8) return false;
    if (std::memcmp(data + at, "MTrk", 4) == 0) {
      std::vector<SmfNote> notes;
      if (!ReadTrack(data + at + 8, data + at + 8 + len, notes, score, sawTempo)) return false;
      // Tracks without notes take no slot, so a conductor track does not become track 1.
      if (!notes.empty()) tracks.push_back(std::move(notes));
    } else {
      // i is unsigned, so at 0 it wraps, and the loop's ++ brings it back to 0.
      --i;  // an unknown chunk does not count as a track
    }
    at += 8 + size_t(len);
  }

  for (size_t t = 0; t < tracks.size() && t < size_t(kTrackCount); ++t) {
    auto& notes = tracks[t];
    // Stable, so notes that start together keep their file order, and the first of them takes the
    // line.
    std::stable_sort(notes.begin(), notes.end(), [](const SmfNote& a, const SmfNote& b) { return a.on < b.on; });
    Track& track = score.tracks[t];
    track.instrument = notes.front().program;
    const PitchLookup pitches(score.key, true);
    uint32_t cursor = 0;
    for (size_t k = 0; k < notes.size() && track.items.size() < size_t(kMaxItems); ++k) {
      const SmfNote& n = notes[k];
      if (n.on < cursor) continue;  // one line per track: a note under another is left out
      PushRestTicks(track.items, n.on - cursor, whole, n.program);
      uint32_t length = n.off > n.on ? n.off - n.on : 1;
      // Cut short where a later note starts: a note from 0 to 200 followed by one at 120 becomes
      // 120 ticks, a quarter.
      if (k + 1 < notes.size() && notes[k + 1].on > n.on) length = std::min(length, notes[k + 1].on - n.on);
      int c = 0;
      bool d = false;
      // At 1.5 wholes or more, the note becomes a dotted whole, the longest length.
      if (length >= whole + whole / 2) d = true;
      else NearestLength(length, whole, c, d);
      int32_t position = 0;
      Accidental acc = Accidental::None;
      // The result is ignored: a pitch out of reach takes the nearest step without an accidental.
      pitches.Find(n.pitch, position, acc);
      track.items.push_back(MakeItem(c, position, d, acc == Accidental::Sharp, acc == Accidental::Natural,
                                     acc == Accidental::Flat, n.program));
      // The cursor moves by the unsnapped length, so the next gap is measured from the note's real
      // end.
      cursor = n.on + length;
    }
  }
  return true;
}

bool LoadSmf(const std::string& path, Score& score, IUserInterface& ui) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    ui.MessageBox(kMsgCannotOpen, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  if (!DecodeSmf(bytes.data(), bytes.size(), score)) {
    ui.MessageBox(kMsgNotMidi, kEditorTitle, BoxIcon::Exclamation);
    return false;
  }
  return true;
}

}  // namespace tw::melody
