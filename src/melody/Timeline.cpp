/*
 * Lays out score and handset playback as time-ordered raw MIDI events, each carrying a progress
 * percentage. ScoreTimeline walks each track's symbols from BuildSymbols and puts a program change
 * at time 0. It then adds note on/off pairs spaced by LiveDelayMs from kLeadInMs, sorts all tracks
 * together and assigns progress from unit marks. HandsetTimeline does the same on channel 0 from
 * play-list delays.
 */
#include "melody/Timeline.h"

#include <algorithm>

namespace tw::melody {

namespace {

TimedEvent Event(uint32_t ms, uint8_t a, uint8_t b, uint8_t c, uint8_t size) {
  TimedEvent e;
  e.ms = ms;
  e.bytes[0] = a;
  e.bytes[1] = b;
  e.bytes[2] = c;
  e.size = size;
  return e;
}

// Orders by time; at equal times note offs go before everything else so a
// repeated note is struck again.
void SortEvents(std::vector<TimedEvent>& events) {
  // The sort is stable, so events tied on time and kind keep their push order, such as an
  // instrument change and the note pushed after it at the same time.
  auto isOff = [](const TimedEvent& e) { return (e.bytes[0] & 0xF0) == 0x80; };
  std::stable_sort(events.begin(), events.end(), [&](const TimedEvent& a, const TimedEvent& b) {
    if (a.ms != b.ms) return a.ms < b.ms;
    return isOff(a) && !isOff(b);
  });
}

}  // namespace

// Example: a symbol whose SymbolLength is 2 gives 128 >> 2 = 32 units, and 48 when dotted.
uint32_t LiveUnits(ScoreSymbol symbol) {
  uint32_t units = 128u >> SymbolLength(symbol);
  return IsDotted(symbol) ? units + units / 2 : units;
}

// Example: 32 units at tempo 8500 give 32 ms; a negative tempo counts as 0 and is then raised to
// kTimerResolutionMs.
uint32_t LiveDelayMs(uint32_t units, int32_t tempo) {
  uint64_t ms = uint64_t(units) * uint64_t(std::max(tempo, 0)) / 8500u;
  return uint32_t(std::clamp<uint64_t>(ms, kTimerResolutionMs, 0x7FFFFFFF / 1024));
}

// Example: key 0 and position 0 give 677 / 7 = 96, and position 1 gives 95; the accidental is
// added before the 0..127 clamp.
int LivePitch(int position, int key, int accidental) {
  int v = key - 12 * std::clamp(position, 0, kLastPosition) + 677;  // positive for every position
  return std::clamp(v / 7 + accidental, 0, 127);
}

Timeline ScoreTimeline(const Score& score, IUserInterface* ui) {
  SymbolStreams streams = BuildSymbols(score, ui);
  Timeline out;
  struct Mark {
    uint32_t ms;
    uint32_t units;
  };
  std::vector<Mark> marks;  // unit position reached at each time, over all tracks
  // The longest track's unit count, counting only notes and rests, is the 100 % mark for progress.
  uint32_t totalUnits = 0;
  for (int t = 0; t < kTrackCount; ++t) {
    uint32_t units = 0;
    for (const SymbolEntry& e : streams.tracks[size_t(t)])
      if (IsNote(e.symbol) || IsRest(e.symbol)) units += LiveUnits(e.symbol);
    totalUnits = std::max(totalUnits, units);
  }
  for (int t = 0; t < kTrackCount; ++t) {
    const uint8_t ch = uint8_t(t);
    uint32_t ms = kLeadInMs;
    uint32_t units = 0;
    out.events.push_back(Event(0, uint8_t(0xC0 | ch), uint8_t(streams.firstProgram[size_t(t)]), 0, 2));
    // A Sharp, Flat or Natural holds only until the next note or rest, which clears it whether or
    // not it sounded.
    int accidental = 0;
    bool natural = false;
    for (const SymbolEntry& e : streams.tracks[size_t(t)]) {
      switch (e.symbol) {
        case ScoreSymbol::Sharp: accidental = 1; continue;
        case ScoreSymbol::Flat: accidental = -1; continue;
        case ScoreSymbol::Natural: natural = true; continue;
        case ScoreSymbol::InstrumentChange:
          out.events.push_back(Event(ms, uint8_t(0xC0 | ch), uint8_t(e.program & 0x7F), 0, 2));
          continue;
        default: break;
      }
      uint32_t u = LiveUnits(e.symbol);
      uint32_t delay = LiveDelayMs(u, score.tempo);
      if (IsNote(e.symbol)) {
        uint8_t pitch = uint8_t(LivePitch(e.position, natural ? 0 : score.key, natural ? 0 : accidental));
        out.events.push_back(Event(ms, uint8_t(0x90 | ch), pitch, kScoreVelocity, 3));
        out.events.push_back(Event(ms + delay, uint8_t(0x80 | ch), pitch, 0, 3));
      }
      accidental = 0;
      natural = false;
      ms += delay;
      units += u;
      marks.push_back({ms, units});
      out.durationMs = std::max(out.durationMs, ms);
    }
  }
  SortEvents(out.events);
  // Progress = elapsed units x 100 / total units, at most 100.
  std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.ms < b.ms; });
  size_t m = 0;
  uint32_t reached = 0;
  // One pass covers both time-ordered lists: reached is the most units any track has completed by
  // the event's time. Example: totalUnits 256 and reached 64 give 25.
  for (TimedEvent& e : out.events) {
    while (m < marks.size() && marks[m].ms <= e.ms) reached = std::max(reached, marks[m++].units);
    e.progress = totalUnits ? std::min<uint32_t>(100, uint32_t(uint64_t(reached) * 100 / totalUnits)) : 100;
  }
  if (out.durationMs < kLeadInMs) out.durationMs = kLeadInMs;
  return out;
}

Timeline HandsetTimeline(const std::vector<PlayEntry>& list) {
  Timeline out;
  out.events.push_back(Event(0, 0xC0, kHandsetProgram, 0, 2));
  uint32_t total = 0;
  for (const PlayEntry& e : list) {
    // Only the leading run of rests and valid codes counts, here and in the loop below.
    if (e.code != kPlayRest && (e.code < kPlayCodeFirst || e.code > kPlayCodeLast)) break;
    total += std::max(e.delayMs, kTimerResolutionMs);
  }
  uint32_t ms = kLeadInMs;
  int previous = -1;
  for (const PlayEntry& e : list) {
    if (e.code != kPlayRest && (e.code < kPlayCodeFirst || e.code > kPlayCodeLast)) break;
    if (previous >= 0) out.events.push_back(Event(ms, 0x80, uint8_t(previous), 0, 3));
    previous = -1;
    if (e.code != kPlayRest) {
      previous = MidiNoteForPlayCode(e.code);
      out.events.push_back(Event(ms, 0x90, uint8_t(previous), kHandsetVelocity, 3));
    }
    uint32_t elapsed = ms - kLeadInMs;
    // Progress lands on this entry's last event, which for a rest is the previous note's off.
    // Example: total 1000 and elapsed 250 give 25.
    out.events.back().progress = total ? uint32_t(uint64_t(elapsed) * 100 / total) : 100;
    ms += std::max(e.delayMs, kTimerResolutionMs);
  }
  if (previous >= 0) out.events.push_back(Event(ms, 0x80, uint8_t(previous), 0, 3));
  out.events.back().progress = 100;
  out.durationMs = ms;
  return out;
}

}  // namespace tw::melody
