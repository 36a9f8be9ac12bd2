#pragma once
// The state of the link to the handset, shared by the link setup, the command
// exchange and the file transfer.
#include <cstdint>

#include "base/Ui.h"

namespace tw {

enum LinkKind : int32_t {
  kLinkNone = 0,
  kLinkCable = 1,
  kLinkAirModem = 2,    // over the air, modem on a serial port
  kLinkAirDialUp = 3,   // over the air, dial-up networking
  kLinkAirAdapter = 4,  // over the air, a network adapter
};

enum Transport : int32_t {
  kTransportCable = 0,
  kTransportModem = 1,
  kTransportSocket = 2,
};

struct LinkState {
  int32_t portIndex = 0;
  int32_t linkKind = kLinkNone;
  int32_t transport = kTransportCable;
  uint32_t commandSpeed = 0;  // baud at which the handset answered "ATE"; 0 = not found
  uint32_t packetSpeed = 0;   // baud at which it answered the status probe; 0 = not found
  uint16_t password = 0;      // the four keys, packed
  int32_t connected = 0;
  CancelFlag cancel{0};
};

// The byte transport of the over-the-air network link (a TCP socket).
class ISocketTransport {
 public:
  virtual ~ISocketTransport() = default;
  // Waits for one byte; 1 when it came, 0 on time-out, cancel or a closed peer.
  virtual int ReadChar(uint8_t& byte, CancelFlag& cancel, uint32_t timeoutMs) = 0;
  virtual void DiscardInput() = 0;
  virtual bool Send(const uint8_t* data, size_t len) = 0;
  virtual bool PeerClosed() const = 0;
  virtual void ClearPeerClosed() = 0;
};

}  // namespace tw
