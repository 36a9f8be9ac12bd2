#pragma once
// The MA1 file (".ma1", magic "ma1 "): a 16-bit event stream for a four-part
// FM sound chip, big-endian. The writer cuts the four tracks into common time
// steps; the two loaders rebuild a score from the event words.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Ui.h"
#include "melody/Score.h"

namespace tw::melody {

inline constexpr size_t kMa1HeaderSize = 88;
inline constexpr uint16_t kMa1OwnFlag = 0x8000;  // flags bit 15: written by this editor

// Probes the bytes of an MA1 file: -1 not an MA1 file (message shown), 0 flag
// bit 15 set or tied notes running too long, 1 any other MA1 file. eventCount
// receives the number of event words that the file holds.
int ProbeMa1Data(const uint8_t* data, size_t size, IUserInterface& ui, size_t* eventCount = nullptr);
int ProbeMa1(const std::string& path, IUserInterface& ui);

// Rebuilds a score from eventCount event words (already checked against the
// size). Loader 0 joins tied notes into one, loader 1 reads every word as it
// stands. The file has no key: the score gets C major unless a note can only
// be written with another key. The title is left alone.
void DecodeMa1(const uint8_t* data, size_t size, size_t eventCount, int loader, Score& score);
// Reads, probes and loads the file. Returns false (message shown) on failure.
bool LoadMa1(const std::string& path, Score& score, IUserInterface& ui);

// Encodes the score. Returns false when the event stream is too long for the
// 16-bit length field; ui (optional) hears the instrument message.
bool EncodeMa1(const Score& score, std::vector<uint8_t>& out, IUserInterface* ui);
bool SaveMa1(const Score& score, const std::string& path, IUserInterface& ui);

// The FM operator records (first and second operator, 8 bytes each) that
// stand for a General MIDI program in the tone block, and back (-1: no match).
void FmVoice(int program, uint8_t first[8], uint8_t second[8]);
int ProgramOfFmVoice(const uint8_t first[8], const uint8_t second[8]);

}  // namespace tw::melody
