#pragma once
// The MIDI events of a playback laid out in time: what the live players send
// and what the renderer writes, by the same tick and delay arithmetic.
#include <cstdint>
#include <vector>

#include "base/Ui.h"
#include "melody/PlayList.h"
#include "melody/Score.h"

namespace tw::melody {

// The timer resolution of the players (the device minimum raised to 5 ms)
// and the wait before the first event (100 ms, or the resolution when larger).
inline constexpr uint32_t kTimerResolutionMs = 5;
inline constexpr uint32_t kLeadInMs = 100;
// Program and velocity of handset melodies on the MIDI path.
inline constexpr uint8_t kHandsetProgram = 20;
inline constexpr uint8_t kHandsetVelocity = 96;
inline constexpr uint8_t kScoreVelocity = 64;

struct TimedEvent {
  uint32_t ms = 0;       // from the start of playback
  uint8_t bytes[3] = {};
  uint8_t size = 0;
  uint32_t progress = 0;  // 0..100 once this event has gone out
};

struct Timeline {
  std::vector<TimedEvent> events;  // in time order
  uint32_t durationMs = 0;         // until the last note has ended
};

// Live units of a note or rest symbol: whole 128, half 64 ... thirty-second
// 4; dotted one and a half times that.
uint32_t LiveUnits(ScoreSymbol symbol);
// Milliseconds of a symbol: units x tempo / 8500, at least the resolution.
uint32_t LiveDelayMs(uint32_t units, int32_t tempo);
// Pitch of a live note: floor((key - 12 x position + 677) / 7) + accidental.
int LivePitch(int position, int key, int accidental);

// Score playback: track n on channel n, each starting with its program; a
// note switches the track's previous note off, goes on at velocity 64 and off
// after its delay; Natural makes the next note ignore the key.
Timeline ScoreTimeline(const Score& score, IUserInterface* ui);
// Handset playback on the MIDI path: program 20 on channel 0; each entry
// switches the previous note off and, unless a rest, sounds its note at
// velocity 96; the next entry follows after its delay (at least the
// resolution). Stops at the first code that is neither note nor rest.
Timeline HandsetTimeline(const std::vector<PlayEntry>& list);

}  // namespace tw::melody
