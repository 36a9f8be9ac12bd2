/*
 * Converts the .eba header and timing block to and from their little-endian byte layouts,
 * validates and names colour depths, and holds the fixed frame store. The store's pixel slots
 * start white, and its frame count stays within 0..kSlots.
 */
#include "picture/PictureModel.h"

#include <algorithm>
#include <cstring>

#include "base/Bytes.h"

namespace tw::picture {

bool IsValidDepth(int depth) { return depth == 1 || depth == 2 || depth == 8 || depth == 16 || depth == 24; }

const char* DepthName(int depth) {
  switch (depth) {
    case 1: return "흑백";
    case 2: return "4 회색조";
    case 8: return "256 컬러";
    case 16: return "16비트 컬러";
    case 24: return "24비트 컬러";
    default: return "";
  }
}

// Read and Write mirror each other field for field, so a Read then a Write gives back all 48
// bytes, the reserved tail at offset 17 included.
void EbaHeader::Read(const uint8_t* p) {
  std::memcpy(magic, p, 4);
  width = int16_t(GetLE16(p + 4));
  height = int16_t(GetLE16(p + 6));
  width2 = int16_t(GetLE16(p + 8));
  depth = p[10];
  zero11 = p[11];
  colourWord = GetLE16(p + 12);
  zero14 = GetLE16(p + 14);
  transparent16 = p[16];
  std::memcpy(reserved, p + 17, sizeof reserved);
}

void EbaHeader::Write(uint8_t* p) const {
  std::memcpy(p, magic, 4);
  PutLE16(p + 4, uint16_t(width));
  PutLE16(p + 6, uint16_t(height));
  PutLE16(p + 8, uint16_t(width2));
  p[10] = depth;
  p[11] = zero11;
  PutLE16(p + 12, colourWord);
  PutLE16(p + 14, zero14);
  p[16] = transparent16;
  std::memcpy(p + 17, reserved, sizeof reserved);
}

// Frame count at byte 0 and a spare byte at byte 1, then 50 delays at offset 2: 2 + 2 * 50 = 102
// bytes.
void EbaTimingBlock::Read(const uint8_t* p) {
  frameCount = p[0];
  reserved = p[1];
  for (int i = 0; i < 50; ++i) delays[i] = GetLE16(p + 2 + 2 * i);
}

void EbaTimingBlock::Write(uint8_t* p) const {
  p[0] = frameCount;
  p[1] = reserved;
  for (int i = 0; i < 50; ++i) PutLE16(p + 2 + 2 * i, delays[i]);
}

// Every slot starts as 0xFF triples, that is white. The buffer is 50 * 128 * 98 * 3 = 1,881,600
// bytes.
FrameStore::FrameStore() : m_pixels(kSlotBytes * kSlots, 0xFF) {}

// For example, 60 becomes 50 and -1 becomes 0.
void FrameStore::SetCount(int count) { m_count = std::clamp(count, 0, kSlots); }

// Frame does no range check, so i must be 0..kSlots-1. The whole slot is filled, because
// kSlotBytes is a multiple of 3.
void FrameStore::Fill(int i, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = Frame(i);
  for (size_t k = 0; k < kSlotBytes; k += 3) {
    p[k] = r;
    p[k + 1] = g;
    p[k + 2] = b;
  }
}

}  // namespace tw::picture
