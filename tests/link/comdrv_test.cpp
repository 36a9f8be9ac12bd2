// The serial driver over a real pseudo-terminal pair: the test plays the far end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "Pty.h"
#include "RecordingUi.h"
#include "base/Clock.h"
#include "link/ComDrv.h"

namespace tw {
namespace {

using testing::PtyPair;

// Each test gets a fresh pseudo-terminal pair. The driver holds the slave side as port 0, and the
// test plays the far end through pty.
class ComDrvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    drv.SetUi(&ui);
    port = drv.Ports().AddPath(pty.slavePath());
    ASSERT_EQ(port, 0);
  }
  // Restores the real clock after tests that replace it.
  void TearDown() override { SetClockForTesting(nullptr); }
  PtyPair pty;
  testing::RecordingUi ui;
  CComDrv drv;
  int port = -1;
};

TEST_F(ComDrvTest, ConfigureDerivesTimeoutsFromBaud) {
  struct Case {
    uint32_t baud, interval, readMul, writeMul, interChar;
  };
  // 9600 gets interval 4, read multiplier 2, write multiplier 20 and inter-character time 4. Every
  // listed speed from 19200 up gets 2, 1, 10 and 2.
  const Case cases[] = {
      {9600, 4, 2, 20, 4}, {19200, 2, 1, 10, 2}, {38400, 2, 1, 10, 2}, {57600, 2, 1, 10, 2}, {115200, 2, 1, 10, 2},
  };
  ASSERT_EQ(drv.OpenPort(port), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    ASSERT_EQ(drv.Configure(c.baud, 8, kNoParity, kOneStopBit), 1);
    EXPECT_EQ(drv.Timeouts().ReadIntervalTimeout, c.interval);
    EXPECT_EQ(drv.Timeouts().ReadTotalTimeoutMultiplier, c.readMul);
    EXPECT_EQ(drv.Timeouts().WriteTotalTimeoutMultiplier, c.writeMul);
    EXPECT_EQ(drv.InterCharTime(), c.interChar);
    EXPECT_EQ(drv.BaudRate(), c.baud);
    // RTS handshaking is set at every speed.
    EXPECT_EQ(drv.Dcb().RtsControl, kRtsControlHandshake);
    EXPECT_EQ(pty.SlaveBaud(), c.baud);  // the far end sees the line speed
  }
}

TEST_F(ComDrvTest, ConfigureWithBaudZeroChangesNothing) {
  ASSERT_EQ(drv.OpenPort(port), 1);
  ASSERT_EQ(drv.Configure(9600, 8, kNoParity, kOneStopBit), 1);
  CommTimeouts before = drv.Timeouts();
  // Baud 0 still reports success but changes nothing: speed, timeouts and byte size stay as the
  // 9600 call set them.
  EXPECT_EQ(drv.Configure(0, 7, kEvenParity, kTwoStopBits), 1);
  EXPECT_EQ(drv.BaudRate(), 9600u);
  EXPECT_EQ(pty.SlaveBaud(), 9600u);
  EXPECT_EQ(drv.Timeouts().ReadIntervalTimeout, before.ReadIntervalTimeout);
  EXPECT_EQ(drv.Dcb().ByteSize, 8);
}

TEST_F(ComDrvTest, ClosedDriverFailsEveryOperation) {
  uint8_t b = 0;
  EXPECT_FALSE(drv.IsOpen());
  // Every operation on a closed port returns 0, while ClosePort returns 1.
  EXPECT_EQ(drv.Configure(9600, 8, 0, 0), 0);
  EXPECT_EQ(drv.WriteByte('x'), 0);
  EXPECT_EQ(drv.ReadByte(b), 0);
  EXPECT_EQ(drv.SetDtr(true), 0);
  EXPECT_EQ(drv.ClosePort(), 1);
  // A failed open still records the requested index.
  EXPECT_EQ(drv.OpenPort(5), 0);  // no such entry
  EXPECT_EQ(drv.PortIndex(), 5);
}

TEST_F(ComDrvTest, WritesAndTimedReadsCrossTheLine) {
  ASSERT_EQ(drv.OpenPort(port), 1);
  ASSERT_EQ(drv.Configure(115200, 8, kNoParity, kOneStopBit), 1);
  // The write reaches the far end unchanged.
  ASSERT_EQ(drv.WriteBytes("ATE\r\n", 5), 1);
  auto got = pty.Read(1000);
  EXPECT_EQ(std::string(got.begin(), got.end()), "ATE\r\n");

  ASSERT_TRUE(pty.Write("OK", 2));
  uint8_t b = 0;
  // ReadByteTimed and ReadChar each take one byte, in order.
  ASSERT_EQ(drv.ReadByteTimed(b, 1000), 1);
  EXPECT_EQ(b, 'O');
  CancelFlag cancel{0};
  ASSERT_EQ(drv.ReadChar(b, cancel, 1000), 1);
  EXPECT_EQ(b, 'K');
  EXPECT_GT(ui.pumps, 0);  // the user interface breathed before the reads

  uint32_t start = RealTickCount();
  // With nothing sent, a 200 ms timed read returns 0, and no earlier than 200 ms.
  EXPECT_EQ(drv.ReadByteTimed(b, 200), 0);
  EXPECT_GE(RealTickCount() - start, 200u);

  ASSERT_TRUE(pty.Write("xyz!", 4));
  // WaitForByte passes over x, y and z and returns 1 on the '!'.
  EXPECT_EQ(drv.WaitForByte('!', cancel), 1);
}

TEST_F(ComDrvTest, ReadCharWithCancelAlreadySetReadsAtMostOneByte) {
  ASSERT_EQ(drv.OpenPort(port), 1);
  ASSERT_EQ(drv.Configure(115200, 8, kNoParity, kOneStopBit), 1);
  ASSERT_TRUE(pty.Write("AB", 2));
  CancelFlag cancel{1};
  uint8_t b = 0;
  uint32_t start = RealTickCount();
  // With cancel already set, ReadChar returns 0 well before its 5 s timeout.
  EXPECT_EQ(drv.ReadChar(b, cancel, 5000), 0);
  EXPECT_LT(RealTickCount() - start, 1000u);
  EXPECT_EQ(cancel.load(), 1);  // left set for the caller
  // At least the second byte is still on the line.
  ASSERT_EQ(drv.ReadByteTimed(b, 500), 1);
  EXPECT_EQ(b, 'B');
  // With the flag still set, this read also returns 0.
  EXPECT_EQ(drv.ReadByteOrCancel(b, cancel), 0);
}

TEST_F(ComDrvTest, CancelFromPumpEndsAWaitingRead) {
  ASSERT_EQ(drv.OpenPort(port), 1);
  ASSERT_EQ(drv.Configure(115200, 8, kNoParity, kOneStopBit), 1);
  CancelFlag cancel{0};
  ui.onPump = [&] {
    // Cancel is raised from inside the 20th pump, so the read must keep pumping while it waits.
    if (ui.pumps == 20) cancel = 1;
  };
  uint8_t b = 0;
  // The 40 s timeout shows that the read ended on cancel, not on time.
  EXPECT_EQ(drv.ReadChar(b, cancel, 40000), 0);
  EXPECT_EQ(cancel.load(), 1);
  EXPECT_EQ(drv.WaitForByte('x', cancel), 0);
}

TEST_F(ComDrvTest, TimedReadAcrossClockWrapStillEndsAfterItsTimeout) {
  ASSERT_EQ(drv.OpenPort(port), 1);
  ASSERT_EQ(drv.Configure(115200, 8, kNoParity, kOneStopBit), 1);
  // The clock wraps 100 ms into a 400 ms read.
  uint32_t base = RealTickCount();
  // The replaced clock starts 100 ticks short of 0xFFFFFFFF and wraps to 0 after about 101 ms.
  // RealTickCount, which the lambda calls, is untouched, so it measures the real time taken.
  SetClockForTesting([base] { return (RealTickCount() - base) + 0xFFFFFFFFu - 100u; });
  uint8_t b = 0;
  CancelFlag cancel{0};
  uint32_t start = RealTickCount();
  EXPECT_EQ(drv.ReadChar(b, cancel, 400), 0);
  uint32_t took = RealTickCount() - start;
  // The read still ends after its 400 ms: not early at the wrap, and not long after.
  EXPECT_GE(took, 400u);
  EXPECT_LT(took, 1500u);
  start = RealTickCount();
  EXPECT_EQ(drv.ReadByteTimed(b, 300), 0);
  EXPECT_GE(RealTickCount() - start, 300u);
}

TEST_F(ComDrvTest, PortHeldByAnotherProcessFailsToOpen) {
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // The child opens the port with its own driver, reports 'y' or 'n' through ready, and then holds
  // the port until a byte arrives on release. _exit ends it without running the parent's atexit
  // handlers or static destructors.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CComDrv holder;
    holder.Ports().AddPath(pty.slavePath());
    char c = holder.OpenPort(0) ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // While the child holds the port, this process cannot open it.
  EXPECT_EQ(drv.OpenPort(port), 0);
  EXPECT_FALSE(drv.IsOpen());
  (void)!::write(release[1], "x", 1);
  // waitpid ensures the child has exited, releasing the port, before the second open.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Once the other process has let go, the port opens.
  EXPECT_EQ(drv.OpenPort(port), 1);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST(PortTable, OrdersCommPortsFirstLeavesModemsOutAndKeepsTwelve) {
  std::vector<PortEntry> e;
  e.push_back({"ttyS0", "/dev/ttyS0", "16550A"});
  e.push_back({"ttyACM0", "/dev/ttyACM0", "USB Modem"});
  e.push_back({"ttyUSB0", "/dev/ttyUSB0", "통신 포트 (USB)"});
  // Thirteen more ttyS entries push the list past the 12 it keeps.
  for (int i = 1; i < 14; ++i) e.push_back({"ttyS" + std::to_string(i), "", "x"});
  PortTable::Order(e);
  ASSERT_EQ(e.size(), 12u);
  // ttyUSB0 is placed ahead of ttyS0 because of its description, and the ttyACM0 modem is removed.
  EXPECT_EQ(e[0].name, "ttyUSB0");
  EXPECT_EQ(e[1].name, "ttyS0");
  for (const auto& p : e) EXPECT_NE(p.name, "ttyACM0");
}

TEST(PortTable, UserNamedDevicesAreFoundByNameOrPath) {
  PortTable t;
  EXPECT_EQ(t.AddPath("/dev/pts/7"), 0);
  // Adding the same path again returns the existing index.
  EXPECT_EQ(t.AddPath("/dev/pts/7"), 0);
  EXPECT_EQ(t.Find("pts/7"), -1);
  // Find matches only the last part of the path.
  EXPECT_EQ(t.Find("7"), 0);
  // Resolve takes a full path, and a path not in the table gives -1.
  EXPECT_EQ(t.Resolve("/dev/pts/7"), 0);
  EXPECT_EQ(t.Resolve("/nonexistent/tty"), -1);
  for (int i = 0; i < 20; ++i) t.AddPath("/dev/x" + std::to_string(i));
  // The table stops growing at kMaxPorts, and once it is full its last slot holds the most
  // recently added path.
  EXPECT_EQ(t.Count(), PortTable::kMaxPorts);
  EXPECT_EQ(t.At(PortTable::kMaxPorts - 1).path, "/dev/x19");
}

}  // namespace
}  // namespace tw
