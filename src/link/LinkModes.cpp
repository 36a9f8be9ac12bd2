/*
 * Probes the handset at one speed and mode, and switches it between the text command mode and the
 * framed packet mode. ProbePort sets the speed, sends a mode-specific probe and gathers the reply
 * until the line is quiet for 500 ms; SwitchMode sends the switch request, gathers the reply until
 * 3 seconds of quiet and moves the driver to the speed given for the target mode. Both read into a
 * 256-byte buffer and look for a marker in it.
 */
#include "link/LinkModes.h"

#include <cstdio>
#include <cstring>

#include "base/Trace.h"
#include "base/Wait.h"
#include "link/SerialIo.h"

namespace tw {

const uint8_t kStatusProbeFrame[4] = {0x0C, 0x14, 0x3A, 0x7E};
const uint8_t kToCommandModeFrame[4] = {0x44, 0x58, 0xF4, 0x7E};

namespace {
// True when text occurs anywhere in the first n bytes; the buffer needs no terminating zero.
bool Contains(const uint8_t* buf, size_t n, const char* text) {
  size_t t = std::strlen(text);
  for (size_t i = 0; i + t <= n; ++i)
    if (std::memcmp(buf + i, text, t) == 0) return true;
  return false;
}
}  // namespace

bool ProbePort(CComDrv& drv, IUserInterface* ui, CancelFlag& cancel, uint32_t speed, LinkMode mode) {
  if (ui) {
    char text[64];
    std::snprintf(text, sizeof text, "연결중 (%s:%s)...", SpeedLabelOf(speed), mode == LinkMode::Command ? "DS" : "DM");
    ui->SetProgressText(text);
  }
  drv.Configure(speed, 8, kNoParity, kOneStopBit);
  if (mode == LinkMode::Command) {
    drv.WriteBytes("ATE\r\n", 5);
  } else {
    // The packet probe is sent twice, 500 ms apart.
    drv.WriteBytes(kStatusProbeFrame, sizeof kStatusProbeFrame);
    WaitMs(500);
    drv.WriteBytes(kStatusProbeFrame, sizeof kStatusProbeFrame);
  }
  uint8_t answer[256];
  size_t n = 0;
  uint8_t b = 0;
  while (n < sizeof answer && drv.ReadChar(b, cancel, 500)) answer[n++] = b;
  // A cancel makes the probe fail whatever was read.
  if (cancel.load()) return false;
  // A full buffer: let the rest of the chatter go.
  if (n == sizeof answer) drv.Drain(500, cancel);
  Trace("[COM] probe %u %s: %zu bytes", speed, mode == LinkMode::Command ? "DS" : "DM", n);
  if (n == 0) return false;
  if (mode == LinkMode::Command) return Contains(answer, n, "OK");
  // Packet mode counts as found when the reply starts with 0x0C, or with a flag and then 0x0C.
  return answer[0] == 0x0C || (n > 1 && answer[0] == 0x7E && answer[1] == 0x0C);
}

bool SwitchMode(CComDrv& drv, LinkMode to, uint32_t commandSpeed, uint32_t packetSpeed) {
  if (to == LinkMode::Packet) drv.WriteBytes("AT$QCDMG\r\n", 10);
  else drv.WriteBytes(kToCommandModeFrame, sizeof kToCommandModeFrame);
  uint8_t answer[256];
  size_t n = 0;
  uint8_t b = 0;
  while (n < sizeof answer && drv.ReadByteTimed(b, 3000)) answer[n++] = b;
  Trace("[COM] switch to %s: %zu bytes", to == LinkMode::Packet ? "DM" : "DS", n);
  if (n == 0) return false;
  if (to == LinkMode::Packet) {
    if (!Contains(answer, n, "OK")) return false;
    drv.Configure(packetSpeed, 8, kNoParity, kOneStopBit);
    return true;
  }
  // The driver moves to the command speed as soon as any reply arrived, before the marker is
  // checked.
  drv.Configure(commandSpeed, 8, kNoParity, kOneStopBit);
  // Command mode is confirmed by the byte 'D' followed by 0x01 anywhere in the reply.
  for (size_t i = 0; i + 1 < n; ++i)
    if (answer[i] == 'D' && answer[i + 1] == 0x01) return true;
  return false;
}

}  // namespace tw
