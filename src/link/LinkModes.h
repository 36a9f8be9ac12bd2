#pragma once
// The handset's two modes on the cable: command mode ("DS", AT lines) and
// diagnostic packet mode ("DM", framed packets), possibly at different speeds.
#include <cstdint>

#include "base/Ui.h"
#include "link/ComDrv.h"

namespace tw {

enum class LinkMode { Command, Packet };

// The two fixed frames of the link setup.
extern const uint8_t kStatusProbeFrame[4];    // 0C 14 3A 7E
extern const uint8_t kToCommandModeFrame[4];  // 44 58 F4 7E

// Sets the line to speed and asks whether the handset answers in that mode.
bool ProbePort(CComDrv& drv, IUserInterface* ui, CancelFlag& cancel, uint32_t speed, LinkMode mode);

// Asks the handset to change mode; on the way the line follows to the new
// mode's speed (0: stays as it is). True when the handset confirmed.
bool SwitchMode(CComDrv& drv, LinkMode to, uint32_t commandSpeed, uint32_t packetSpeed);

}  // namespace tw
