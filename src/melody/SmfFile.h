#pragma once
// Standard MIDI File export of the score (format 1, division 120, a conductor
// track and one track per score track) and import into the editor.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Ui.h"
#include "melody/Score.h"

namespace tw::melody {

inline constexpr int kSmfDivision = 120;
inline constexpr char kSmfRightsNotice[] = "(C) Telvanaworks";  // 16 characters
static_assert(sizeof kSmfRightsNotice == 17, "the rights notice is 16 characters");

// SMF ticks of a note or rest symbol (division 120).
int SmfTicks(ScoreSymbol symbol);

void EncodeSmf(const Score& score, std::vector<uint8_t>& out, IUserInterface* ui);
bool SaveSmf(const Score& score, const std::string& path, IUserInterface& ui);

// Reads a Standard MIDI File into a score: up to four tracks that hold notes,
// one melodic line each (a note that starts while the previous one sounds is
// left out), lengths mapped onto the twelve note and rest symbols. False when
// the data is not a MIDI file or a chunk runs past its end.
bool DecodeSmf(const uint8_t* data, size_t size, Score& score);
bool LoadSmf(const std::string& path, Score& score, IUserInterface& ui);

}  // namespace tw::melody
