// Packet-mode framing: CRC, stuffing and the frame collector, over a real
// pseudo-terminal pair.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Pty.h"
#include "base/Clock.h"
#include "link/ComDrv.h"
#include "link/Crc16.h"

namespace tw {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(const Bytes& packet) {
  // Worst case: every packet byte is stuffed to two, both check bytes are stuffed to four, and one
  // closing flag follows, so 2n + 5. BuildFrame returns the real length.
  Bytes out(packet.size() * 2 + 5);
  out.resize(CComDrv::BuildFrame(packet.data(), packet.size(), out.data()));
  return out;
}

TEST(Crc16, CheckValueAndGoodResidue) {
  const char* check = "123456789";
  uint16_t crc = Crc16(reinterpret_cast<const uint8_t*>(check), 9);
  // The complement of the running CRC over the nine digits is the frame check 0x906E.
  EXPECT_EQ(static_cast<uint16_t>(~crc), 0x906E);
  // The packet followed by its complemented CRC, low byte first, runs to the residue.
  uint8_t buf[11];
  std::memcpy(buf, check, 9);
  // Low byte first, as frames carry it.
  buf[9] = 0x6E;
  buf[10] = 0x90;
  // Running the CRC over the data plus its frame check gives the fixed residue kCrcGood, so a
  // whole frame can be checked without splitting off its last two bytes.
  EXPECT_EQ(Crc16(buf, 11), kCrcGood);
}

TEST(Framing, FixedFramesOfTheLinkSetup) {
  // A frame is the packet, its two check bytes low byte first, and one closing 0x7E, with no
  // opening flag.
  EXPECT_EQ(Frame({0x0C}), (Bytes{0x0C, 0x14, 0x3A, 0x7E}));
  EXPECT_EQ(Frame({0x44}), (Bytes{0x44, 0x58, 0xF4, 0x7E}));
}

TEST(Framing, FlagAndEscapeAreStuffedInPacketAndFrameCheck) {
  Bytes f = Frame({0x01, 0x7E, 0x7D, 0x02});
  ASSERT_GE(f.size(), 7u);
  // 0x7E becomes 0x7D 0x5E and 0x7D becomes 0x7D 0x5D: the escape byte, then the byte xor 0x20.
  EXPECT_EQ((Bytes(f.begin(), f.begin() + 6)), (Bytes{0x01, 0x7D, 0x5E, 0x7D, 0x5D, 0x02}));
  EXPECT_EQ(f.back(), 0x7E);
  // Find packets whose frame check has 0x7E or 0x7D in its low or high byte.
  bool sawLow = false, sawHigh = false;
  for (unsigned v = 0; v < 65536 && !(sawLow && sawHigh); ++v) {
    Bytes p = {uint8_t(v >> 8), uint8_t(v)};
    // Packets with a flag or escape byte are skipped, so the packet part stays two bytes and the
    // check bytes start at index 2.
    if (p[0] == 0x7E || p[0] == 0x7D || p[1] == 0x7E || p[1] == 0x7D) continue;
    uint16_t fcs = static_cast<uint16_t>(~Crc16(p.data(), 2));
    uint8_t lo = fcs & 0xFF, hi = fcs >> 8;
    Bytes fr = Frame(p);
    if ((lo == 0x7E || lo == 0x7D) && !sawLow) {
      sawLow = true;
      ASSERT_EQ(fr[2], 0x7D);
      EXPECT_EQ(fr[3], lo ^ 0x20);
    }
    if ((hi == 0x7E || hi == 0x7D) && !sawHigh && lo != 0x7E && lo != 0x7D) {
      sawHigh = true;
      ASSERT_EQ(fr[3], 0x7D);
      EXPECT_EQ(fr[4], hi ^ 0x20);
      // Two packet bytes, the low check byte, the escaped high byte and the flag make 6.
      EXPECT_EQ(fr.size(), 6u);
    }
  }
  EXPECT_TRUE(sawLow && sawHigh);
}

class FrameExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    drv.Ports().AddPath(pty.slavePath());
    ASSERT_EQ(drv.OpenPort(0), 1);
    ASSERT_EQ(drv.Configure(115200, 8, kNoParity, kOneStopBit), 1);
  }
  testing::PtyPair pty;
  CComDrv drv;
  uint8_t resp[CComDrv::kFrameBufferSize] = {};
  size_t got = 0;
  // The request contains 0x7E, so it goes out stuffed.
  const Bytes request = {0x4B, 0x7E, 0x01};
};

TEST_F(FrameExchange, GoodResponseIsUnstuffedAndAccepted) {
  // The answer carries both 0x7D and 0x7E, so it is stuffed on the line and must come back
  // unstuffed.
  Bytes answer = {0x4B, 0x7D, 0x00, 0x7E, 0x55};
  // The frame is written before SendFrame runs and waits in the pseudo-terminal.
  ASSERT_TRUE(pty.Write(Frame(answer)));
  ASSERT_EQ(drv.SendFrame(2000, request.data(), request.size(), resp, sizeof resp, &got), 1);
  ASSERT_EQ(got, answer.size() + 3);  // packet, frame check, flag
  EXPECT_EQ(Bytes(resp, resp + answer.size()), answer);
  EXPECT_EQ(resp[got - 1], 0x7E);
  // The request went out stuffed.
  Bytes sent = pty.Read(500);
  EXPECT_EQ(sent, Frame(request));
}

TEST_F(FrameExchange, ResponseInTwoBurstsIsAssembled) {
  Bytes f = Frame({0x4B, 0x01, 0x02, 0x03});
  // Three bytes, then the rest 250 ms later: the collector keeps reading until the flag, giving 4
  // + 2 + 1 = 7.
  std::thread far([&] {
    pty.Write(f.data(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    pty.Write(f.data() + 3, f.size() - 3);
  });
  EXPECT_EQ(drv.SendFrame(2000, request.data(), request.size(), resp, sizeof resp, &got), 1);
  far.join();
  EXPECT_EQ(got, 7u);
}

TEST_F(FrameExchange, BadFrameCheckFailsWithBytesCopiedOut) {
  Bytes f = Frame({0x4B, 0x10, 0x20});
  f[1] ^= 0xFF;  // damage the packet, keep the framing
  ASSERT_TRUE(pty.Write(f));
  // A wrong frame check returns 0, yet got and resp still hold every byte received.
  EXPECT_EQ(drv.SendFrame(2000, request.data(), request.size(), resp, sizeof resp, &got), 0);
  EXPECT_EQ(got, f.size());
  EXPECT_EQ(resp[0], 0x4B);
  EXPECT_EQ(resp[1], 0x10 ^ 0xFF);
}

TEST_F(FrameExchange, LoneFlagFailsEvenWhenAFullFrameFollows) {
  std::thread far([&] {
    // A flag with nothing before it ends the exchange as a failure, and the full frame sent 300 ms
    // later is not waited for.
    pty.Write("\x7E", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pty.Write(Frame({0x4B, 0x00}));
  });
  EXPECT_EQ(drv.SendFrame(2000, request.data(), request.size(), resp, sizeof resp, &got), 0);
  far.join();
}

TEST_F(FrameExchange, NoAnswerFailsAfterAtLeastTheTimeout) {
  uint32_t start = RealTickCount();
  // With no answer, SendFrame returns 0 no sooner than the 450 ms timeout, and got stays 0.
  EXPECT_EQ(drv.SendFrame(450, request.data(), request.size(), resp, sizeof resp, &got), 0);
  EXPECT_GE(RealTickCount() - start, 450u);
  EXPECT_EQ(got, 0u);
}

TEST_F(FrameExchange, OverlongResponseFailsWithoutOverrun) {
  Bytes big(2049, 0x41);
  big.back() = 0x7E;
  std::thread far([&] {
    // 2049 bytes, more than the frame buffer holds, are sent in two writes.
    pty.Write(big.data(), 1500);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    pty.Write(big.data() + 1500, big.size() - 1500);
  });
  uint8_t small[300];
  EXPECT_EQ(drv.SendFrame(3000, request.data(), request.size(), small, sizeof small, &got), 0);
  far.join();
  // The collector's count never goes past its buffer.
  EXPECT_LE(drv.UnFrameCount(), CComDrv::kFrameBufferSize);

  // A response that fills the buffer exactly is still collected, and the copy
  // into a smaller buffer stops at its end.
  Bytes full(2047, 0x41);
  full.push_back(0x7E);
  ASSERT_TRUE(pty.Write(full));
  // The 0x41 bytes make the frame check fail, so the result is 0, but got shows that the copy
  // stopped at the 300 bytes of small.
  EXPECT_EQ(drv.SendFrame(3000, request.data(), request.size(), small, sizeof small, &got), 0);
  EXPECT_EQ(got, sizeof small);
}

TEST_F(FrameExchange, PacketTooLongForTheFrameBufferIsRefused) {
  Bytes p(CComDrv::kMaxFramePacket + 1, 0x7E);
  // A packet one byte over kMaxFramePacket is refused before anything is written.
  EXPECT_EQ(drv.SendFrame(100, p.data(), p.size(), resp, sizeof resp, &got), 0);
  EXPECT_TRUE(pty.Read(100).empty());
  // The longest packet, all flags, fits: 2 x 1021 + 2 x 2 + 1 = 2047 bytes.
  Bytes longest(CComDrv::kMaxFramePacket, 0x7E);
  EXPECT_LE(Frame(longest).size(), CComDrv::kFrameBufferSize);
}

}  // namespace
}  // namespace tw
