#pragma once
// The 16-bit frame check sequence of the packet mode (HDLC FCS-16, reflected
// polynomial 0x8408, initial value 0xFFFF, complemented when sent). A good
// frame run through the CRC together with its frame check ends at 0xF0B8.
#include <cstddef>
#include <cstdint>

namespace tw {

constexpr uint16_t kCrcInit = 0xFFFF;
constexpr uint16_t kCrcGood = 0xF0B8;

extern const uint16_t kCrc16Table[256];

inline uint16_t Crc16Update(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ byte) & 0xFF]);
}
uint16_t Crc16(const uint8_t* data, size_t len, uint16_t crc = kCrcInit);

}  // namespace tw
