/*
 * Turns the handset's text lines into one response packet. Feed takes one character at a time and
 * runs the line machine in m_line: '*', the four tag letters, '0' or '1', '*', then upper-case hex
 * pairs stored into m_piece until a carriage return. At the carriage return EndOfPiece hands the
 * decoded bytes to ParseByte, whose state in m_parse lasts across lines, so a '1' line continues
 * the packet that a '0' line began. Start must run before each response, and ResponseCode, Data
 * and DataLength are read after Feed returns kComplete.
 */
#include "protocol/ResponseReceiver.h"

namespace tw {

// With checkSum false the sum byte is still read but never compared.
void CResponseReceiver::Start(bool checkSum) {
  m_check = checkSum;
  m_line = 0;
  m_pieceLen = 0;
  m_parse = kLenHi;
  m_dataLen = 0;
  m_length = 0;
  m_sum = 0;
  m_code = 0;
}

int CResponseReceiver::HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is not hexadecimal here
}

CResponseReceiver::Event CResponseReceiver::Feed(uint8_t c) {
  static const char kTag[] = "QZRA";
  switch (m_line) {
    case 0:
      if (c == '*') m_line = 1;
      return kNothing;
    case 1:
    case 2:
    case 3:
    case 4:
      // State n (1 to 4) expects kTag[n - 1]. Any mismatch, even another '*', drops to 0, so the
      // character that failed is not taken as a new start.
      m_line = (c == uint8_t(kTag[m_line - 1])) ? m_line + 1 : 0;
      return kNothing;
    case 5:
      // '0' opens a packet, while '1' leaves the parser where the last piece stopped.
      if (c == '0') {
        // First piece of a packet: the parser starts afresh.
        m_parse = kLenHi;
        m_dataLen = 0;
        m_sum = 0;
      } else if (c != '1') {
        m_line = 0;
        return kNothing;
      }
      m_pieceLen = 0;
      m_line = 6;
      return kNothing;
    case 6:
      m_line = (c == '*') ? 7 : 0;
      return kNothing;
    case 7: {
      // A carriage return counts only between hex pairs. Unless the packet is ignored, m_line
      // stays 7 afterwards, so the next character that is not an upper-case hex digit returns the
      // line machine to 0.
      if (c == '\r') return EndOfPiece();
      int v = HexValue(c);
      if (v < 0) {
        m_line = 0;
        return kNothing;
      }
      m_high = static_cast<uint8_t>(v);
      m_line = 8;
      return kNothing;
    }
    case 8: {
      int v = HexValue(c);
      if (v < 0) {
        m_line = 0;
        return kNothing;
      }
      if (m_pieceLen >= kPieceSize) return kMalformed;  // never store past the piece buffer
      // The high nibble comes first: 'A' then '5' gives 0xA5.
      m_piece[m_pieceLen++] = static_cast<uint8_t>((m_high << 4) | v);
      m_line = 7;
      return kNothing;
    }
    default:
      m_line = 0;
      return kNothing;
  }
}

// Bytes left in the piece after a complete or malformed result are dropped.
CResponseReceiver::Event CResponseReceiver::EndOfPiece() {
  size_t n = m_pieceLen;
  m_pieceLen = 0;
  for (size_t i = 0; i < n; ++i) {
    Event e = ParseByte(m_piece[i]);
    if (e == kComplete || e == kMalformed) return e;
    if (e == kIgnored) {
      m_line = 0;
      return kIgnored;
    }
  }
  return kNothing;  // incomplete: the continuation line follows
}

CResponseReceiver::Event CResponseReceiver::ParseByte(uint8_t b) {
  switch (m_parse) {
    case kLenHi:
      m_length = size_t(b) << 8;
      m_parse = kLenLo;
      return kNothing;
    case kLenLo:
      m_length |= b;
      // Below 4 there is no room for the two marker bytes and the two code bytes. The body takes
      // length - 4 bytes of m_data, so the upper bound keeps it inside kDataSize.
      if (m_length > kMaxLength || m_length < 4) return kMalformed;
      m_parse = kMark1;
      return kNothing;
    case kMark1:
    case kMark2:
      // 0xAA in either marker byte makes the whole packet ignored.
      if (b == 0xAA) {
        m_parse = kSkipping;  // its continuation pieces are passed over too
        return kIgnored;
      }
      if (b != 0) return kMalformed;
      m_parse = (m_parse == kMark1) ? kMark2 : kCodeHi;
      return kNothing;
    case kCodeHi:
      // The sum covers the two code bytes and the body, not the length or the markers. For
      // example, code 0x0102 with body 0x10 gives a sum of 0x13.
      m_code = static_cast<uint16_t>(b << 8);
      m_sum = b;
      m_parse = kCodeLo;
      return kNothing;
    case kCodeLo:
      m_code = static_cast<uint16_t>(m_code | b);
      m_sum = static_cast<uint8_t>(m_sum + b);
      m_dataLen = 0;
      // Length 4 is a code with no body, while length 6 takes two body bytes before the sum.
      m_parse = (m_length == 4) ? kSum : kBody;
      return kNothing;
    case kBody:
      m_data[m_dataLen++] = b;
      m_sum = static_cast<uint8_t>(m_sum + b);
      if (m_dataLen >= m_length - 4) m_parse = kSum;
      return kNothing;
    case kSum:
      m_parse = kDone;
      // kDone makes every byte after the sum do nothing until the next '0' line.
      if (m_check && b != m_sum) return kMalformed;
      return kComplete;
    case kDone:
    case kSkipping:
      return kNothing;
  }
  return kNothing;
}

}  // namespace tw
