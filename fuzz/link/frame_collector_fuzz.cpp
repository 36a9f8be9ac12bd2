// Feeds arbitrary bytes, cut into arbitrary bursts, to the packet-mode frame
// collector through a fake line.
#include <cstdint>
#include <memory>

#include "FakeSerialIo.h"
#include "base/Clock.h"
#include "link/ComDrv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint32_t fakeNow = 0;
  tw::SetClockForTesting([] { return fakeNow += 1; });
  auto io = std::make_unique<tw::testing::FakeSerialIo>();
  auto* line = io.get();
  tw::CComDrv drv(std::move(io));
  drv.Ports().AddPath("/fake");
  drv.OpenPort(0);  // opening clears the line, so the bursts are queued after it
  drv.SetFramePollInterval(0);
  // The first byte of each burst gives its length (1..256).
  size_t i = 0;
  while (i < size) {
    size_t len = size_t(data[i++]) + 1;
    if (len > size - i) len = size - i;
    if (len) line->incoming.emplace_back(data + i, data + i + len);
    i += len;
  }
  static uint8_t resp[tw::CComDrv::kFrameBufferSize];
  size_t got = 0;
  const uint8_t probe = 0x0C;
  drv.SendFrame(5000, &probe, 1, resp, sizeof resp, &got);
  if (got > sizeof resp) __builtin_trap();
  return 0;
}
