// Arbitrary characters from the handset through the line state machine and
// the packet parser. The first byte selects checksum checking.
#include <cstdint>
#include <cstring>

#include "protocol/ResponseReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::CResponseReceiver rx;
  if (size == 0) return 0;
  rx.Start(data[0] & 1);
  for (size_t i = 1; i < size; ++i) {
    auto e = rx.Feed(data[i]);
    if (e == tw::CResponseReceiver::kComplete || e == tw::CResponseReceiver::kMalformed) {
      if (rx.DataLength() > tw::CResponseReceiver::kDataSize) __builtin_trap();
      // Reading every byte of the data must stay inside the buffer.
      volatile uint8_t sink = 0;
      for (size_t k = 0; k < rx.DataLength(); ++k) sink = sink ^ rx.Data()[k];
      rx.Start(data[0] & 1);
    }
  }
  return 0;
}
