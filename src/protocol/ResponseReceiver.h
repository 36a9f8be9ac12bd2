#pragma once
// The receive side of the command layer without any I/O: the line state
// machine over the characters from the handset ("*QZRA0*" / "*QZRA1*", upper
// case hexadecimal pairs, carriage return) and the packet parser over the
// decoded pieces.
#include <cstddef>
#include <cstdint>

namespace tw {

class CResponseReceiver {
 public:
  static constexpr size_t kPieceSize = 264;    // decoded bytes of one line
  static constexpr size_t kMaxLength = 32368;  // largest packet length field
  static constexpr size_t kDataSize = 32368;   // the response data area

  enum Event {
    kNothing = 0,    // keep feeding
    kComplete = 1,   // a whole response packet is in
    kMalformed = 2,  // bad length, marker or checksum, or an overlong line
    kIgnored = 3,    // a packet marked 0xAA: wait for another
  };

  // Starts a new response: line state 0, parser fresh.
  void Start(bool checkSum);
  Event Feed(uint8_t c);

  uint16_t ResponseCode() const { return m_code; }
  const uint8_t* Data() const { return m_data; }
  size_t DataLength() const { return m_dataLen; }
  int LineState() const { return m_line; }

 private:
  enum ParserState { kLenHi, kLenLo, kMark1, kMark2, kCodeHi, kCodeLo, kBody, kSum, kDone, kSkipping };
  Event EndOfPiece();
  Event ParseByte(uint8_t b);
  static int HexValue(uint8_t c);

  bool m_check = true;
  int m_line = 0;
  uint8_t m_high = 0;
  uint8_t m_piece[kPieceSize] = {};
  size_t m_pieceLen = 0;

  ParserState m_parse = kLenHi;
  size_t m_length = 0;
  size_t m_dataLen = 0;
  uint8_t m_sum = 0;
  uint16_t m_code = 0;
  uint8_t m_data[kDataSize] = {};
};

}  // namespace tw
