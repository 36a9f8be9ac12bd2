// The command exchange over a pseudo-terminal, the far end played by the test
// (exact bytes) or by the virtual handset (faults).
#include <gtest/gtest.h>

#include <thread>

#include "Pty.h"
#include "RecordingUi.h"
#include "base/Clock.h"
#include "base/Wait.h"
#include "handset/VirtualHandset.h"
#include "protocol/CommandLink.h"

namespace tw {
namespace {

// Reads the bytes as text so that whole command lines can be compared.
std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A response packet as the handset sends it, as one line per 121 bytes.
std::string ResponseLines(uint16_t code, const std::vector<uint8_t>& data, uint16_t marker = 0) {
  // The length counts the marker, the code and the data (data + 4). The checksum is one byte
  // summing from the code onward, so the marker is left out.
  std::vector<uint8_t> p = {uint8_t((data.size() + 4) >> 8), uint8_t(data.size() + 4), uint8_t(marker >> 8),
                            uint8_t(marker), uint8_t(code >> 8), uint8_t(code)};
  p.insert(p.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (size_t i = 4; i < p.size(); ++i) sum = uint8_t(sum + p[i]);
  p.push_back(sum);
  std::string s = CCommandLink::EncodeLines(p.data(), p.size());
  // The handset's lines start "*QZRA" without "AT".
  for (size_t pos = 0; (pos = s.find("AT*", pos)) != std::string::npos;) s.erase(pos, 2);
  return s;
}

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown restores the scale to 1 so that later tests run with normal waits.
    SetWaitScale(0);
    ASSERT_TRUE(pty.ok());
    drv.Ports().AddPath(pty.slavePath());
    // Port 0 is the pty path added just before.
    ASSERT_EQ(drv.OpenPort(0), 1);
    ASSERT_EQ(drv.Configure(115200, 8, 0, 0), 1);
    link.linkKind = kLinkCable;
    link.password = 0x1234;
    cmd.SetCharTimeouts(400, 400);
  }
  void TearDown() override { SetWaitScale(1); }
  testing::PtyPair pty;
  CComDrv drv;
  LinkState link;
  CCommandLink cmd{drv, link};
};

// "AT*QZRA0*" is 9 characters. It is followed by 14 hex digits for the 7 packet bytes (length,
// password, code, checksum) and then CRLF.
TEST_F(Exchange, RequestOfNoDataIsOneLine) {
  ASSERT_TRUE(cmd.SendCommand(TW_GET_PHONE_SPEC, 0));
  std::string sent = Text(pty.Read(1000));
  // length 4, password, code, checksum 0x12+0x34+0x01+0x02 = 0x49.
  EXPECT_EQ(sent, "AT*QZRA0*00041234010249\r\n");
  EXPECT_EQ(sent.size(), 9u + 14u + 2u);
}

TEST_F(Exchange, HelloCarriesNoPassword) {
  // The connect request puts 0000 where the password goes, so its checksum is just its code: 0x01
  // + 0x00.
  ASSERT_TRUE(cmd.SendCommand(TW_CONNECT, 0));
  EXPECT_EQ(Text(pty.Read(1000)), "AT*QZRA0*00040000010001\r\n");
}

// 200 data bytes plus 7 bytes of framing make 207 bytes. The first line carries 121 of them as 242
// hex digits. The second line, with index digit 1, carries the other 86. The length 0x00CC is 204,
// which is 200 + 4.
TEST_F(Exchange, LongRequestIsCutIntoPiecesOf121Bytes) {
  for (int i = 0; i < 200; ++i) cmd.Data()[i] = uint8_t(i);
  ASSERT_TRUE(cmd.SendCommand(TW_SET_BOOK, 200));
  std::string sent = Text(pty.Read(2000, 300));
  size_t cut = sent.find("\r\n");
  ASSERT_NE(cut, std::string::npos);
  std::string first = sent.substr(0, cut + 2), second = sent.substr(cut + 2);
  EXPECT_EQ(first.rfind("AT*QZRA0*00CC1234020400010203", 0), 0u);
  EXPECT_EQ(first.size(), 9u + 2 * 121 + 2);
  EXPECT_EQ(second.rfind("AT*QZRA1*", 0), 0u);
  EXPECT_EQ(second.size(), 9u + 2 * 86 + 2);
}

// Over a modem the line gains a leading "-" and "0000" after the checksum. The checksum 0x48 is
// 0x12 + 0x34 + 0x02 + 0x00.
TEST_F(Exchange, ModemLinkAppendsTwoZeroBytesAndADash) {
  link.linkKind = kLinkAirModem;
  link.transport = kTransportModem;
  ASSERT_TRUE(cmd.SendCommand(TW_GET_USED_BOOK, 0));
  EXPECT_EQ(Text(pty.Read(3000)), "-AT*QZRA0*000412340200480000\r\n");
}

TEST_F(Exchange, ResponseSplitOverTwoLinesIsAssembled) {
  std::vector<uint8_t> data(150);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  // 150 data bytes plus 7 bytes of framing exceed 121 bytes, so the response must take two lines.
  std::string lines = ResponseLines(0x0203, data);
  ASSERT_NE(lines.find("*QZRA1*"), std::string::npos);
  // A line before the packet that does not start with the response prefix must be skipped, not
  // treated as an error.
  lines = "noise\r\n" + lines;
  ASSERT_TRUE(pty.Write(lines.data(), lines.size()));
  ASSERT_EQ(cmd.ReceiveResponse(true), kResultOk);
  EXPECT_EQ(cmd.ResponseCode(), 0x0203);
  ASSERT_EQ(cmd.ResponseLength(), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), cmd.ResponseData()));
}

TEST_F(Exchange, PacketMarkedAAIsIgnoredAndTheNextOneTaken) {
  // The response with marker 0xAAAA is dropped, and the following one-byte response is returned.
  std::string lines = ResponseLines(0x0101, {9, 9}, 0xAAAA) + ResponseLines(0x0101, {1});
  ASSERT_TRUE(pty.Write(lines.data(), lines.size()));
  ASSERT_EQ(cmd.ReceiveResponse(true), kResultOk);
  ASSERT_EQ(cmd.ResponseLength(), 1u);
  EXPECT_EQ(cmd.ResponseData()[0], 1);
}

TEST_F(Exchange, MalformedResponses) {
  struct Case {
    const char* name;
    std::string line;
  };
  std::string badSum = ResponseLines(0x0101, {1, 2});
  // Flips the last checksum digit (the one before CRLF) between '0' and '1', so the line stays
  // valid hex but fails the sum.
  badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
  const Case cases[] = {
      {"length 32369, malformed at its second byte", "*QZRA0*7E71\r\n"},
      {"marker neither zero nor 0xAA", "*QZRA0*00050100010100\r\n"},
      {"checksum", badSum},
      {"line longer than 264 bytes", "*QZRA0*0400" + std::string(2 * 300, 'A') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pty.Write(c.line.data(), c.line.size()));
    uint32_t start = RealTickCount();
    EXPECT_EQ(cmd.ReceiveResponse(true), kResultMalformed);
    // The character timeouts are 400 ms, so finishing within 350 ms shows the reader rejects the
    // line as it reads, without waiting for a timeout.
    EXPECT_LT(RealTickCount() - start, 350u);  // decided at once, then the line drained
  }
  // Checking off (file blocks) accepts the bad checksum.
  ASSERT_TRUE(pty.Write(badSum.data(), badSum.size()));
  EXPECT_EQ(cmd.ReceiveResponse(false), kResultOk);
}

TEST_F(Exchange, LowercaseHexAbandonsTheLine) {
  std::string lines = ResponseLines(0x0101, {0xAB, 0xCD});
  // Index 7 is the first hex digit after "*QZRA0*". Only the letter digits change case.
  for (size_t i = 7; i < lines.size(); ++i)  // the digits after "*QZRA0*"
    if (lines[i] >= 'A' && lines[i] <= 'F') lines[i] = char(lines[i] - 'A' + 'a');
  ASSERT_TRUE(pty.Write(lines.data(), lines.size()));
  // A line with lowercase digits is dropped as not a response. That leaves nothing received, so
  // the result is no answer and not malformed.
  EXPECT_EQ(cmd.ReceiveResponse(true), kResultNoAnswer);
}

TEST_F(Exchange, NotConnectedAndCancel) {
  link.linkKind = kLinkNone;
  EXPECT_EQ(cmd.ReceiveResponse(true), kResultNotConnected);
  link.linkKind = kLinkCable;
  link.cancel = 1;
  EXPECT_EQ(cmd.ReceiveResponse(true), kResultCancelled);
  // The cancel request is reset once reported, so a later call does not cancel again.
  EXPECT_EQ(link.cancel.load(), 0);  // consumed
  // A modem line that dropped: the last character was the 'N' of NO CARRIER.
  ASSERT_TRUE(pty.Write("NO CARRIER\r\nN", 13));
  EXPECT_EQ(cmd.ReceiveResponse(true), kResultCancelled);
}

TEST_F(Exchange, DescriptionReadListensASecondTimeAfter300ms) {
  // Real waits are needed here because the test measures time.
  SetWaitScale(1);
  handset::Description d;
  std::vector<uint8_t> wire = d.Wire();
  std::thread far([&] {
    std::vector<uint8_t> req = pty.Read(3000);
    // Answer while the reader pauses between its two listens: the first (after
    // 1100 ms of waits) gives up at 1500 ms, the second starts at 1800 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(1450));
    std::string lines = ResponseLines(0x0103, wire);
    pty.Write(lines.data(), lines.size());
  });
  PhoneSpec spec;
  uint32_t start = RealTickCount();
  EXPECT_EQ(cmd.ReadPhoneSpec(spec), kResultOk);
  far.join();
  // The time adds up as 1100 ms of waits, a 400 ms character timeout ending the first listen at
  // 1500, and a 300 ms pause. Success therefore shows that the second listen picks up bytes sent
  // during the pause.
  EXPECT_GE(RealTickCount() - start, 1100u + 400u + 300u);
  EXPECT_EQ(spec.Number(), "0111234567");
  EXPECT_EQ(spec.MaxBookCount(), 600);
}

TEST_F(Exchange, DescriptionAnswers) {
  // The request drains the line first, so the far end answers after it.
  auto answerNextRequest = [&](const std::string& lines) {
    // The lines are captured by value because the argument is a temporary that ends before the
    // thread runs.
    return std::thread([&, lines] {
      pty.Read(3000);
      pty.Write(lines.data(), lines.size());
    });
  };
  PhoneSpec spec;
  std::thread far = answerNextRequest(ResponseLines(0x0002, {}));
  // A response with code 0x0002 maps to the password result. An unexpected code maps to the
  // wrong-answer result.
  EXPECT_EQ(cmd.ReadPhoneSpec(spec), kResultPassword);
  far.join();
  far = answerNextRequest(ResponseLines(0x0101, {}));
  EXPECT_EQ(cmd.ReadPhoneSpec(spec), kResultWrongAnswer);
  far.join();
  // With no far-end thread, both listens hear nothing and the result is a wrong answer.
  EXPECT_EQ(cmd.ReadPhoneSpec(spec), kResultWrongAnswer);  // silence twice
}

TEST(PhoneSpecWire, FieldsLandAtTheirRecordOffsets) {
  handset::Description d;
  d.number = "0162223333";
  d.maxBook = 0x0123;
  d.maxGroup = 21;
  d.numberLen = 34;
  d.memoLen = 48;
  d.holidayNameLen = 12;
  d.animDataLen = 0x0456;
  // Emptying the first list leaves its count at 0, while the second list still parses with three
  // names.
  d.lists[0].names.clear();  // an empty first list carries no title
  std::vector<uint8_t> w = d.Wire();
  PhoneSpec s;
  ParsePhoneSpecWire(w.data(), w.size(), s);
  EXPECT_EQ(s.Number(), "0162223333");
  EXPECT_EQ(s.bytes[11], 0);
  EXPECT_EQ(s.Model(), "TW-1000");
  EXPECT_EQ(s.U16(PhoneSpec::kMaxBook), 0x0123);
  EXPECT_EQ(s.U8(PhoneSpec::kMaxGroup), 21);
  EXPECT_EQ(s.U8(PhoneSpec::kNumberLen), 34);
  EXPECT_EQ(s.ListCount(0), 0);
  EXPECT_EQ(s.ListCount(1), 3);
  EXPECT_EQ(s.ListTitle(1), Utf8ToCp949("애니메이션"));
  EXPECT_EQ(s.ListName(1, 2), Utf8ToCp949("고양이"));
  EXPECT_EQ(s.bytes[PhoneSpec::kList2Names + 17 * 2 + 16], 0);
  EXPECT_EQ(s.ListName(2, 1), Utf8ToCp949("시계"));
  EXPECT_EQ(s.U8(PhoneSpec::kMaxSmsMo), 100);
  EXPECT_EQ(s.U16(PhoneSpec::kAnimDataLen), 0x0456);
  EXPECT_EQ(s.U8(PhoneSpec::kMemoLen), 48);
  EXPECT_EQ(s.U8(PhoneSpec::kHolidayNameLen), 12);
  // A short response leaves the rest zero and reads nothing past its end.
  PhoneSpec t;
  // Only the first 30 bytes are given: the number still parses, and the fields beyond them read 0.
  ParsePhoneSpecWire(w.data(), 30, t);
  EXPECT_EQ(t.Number(), "0162223333");
  EXPECT_EQ(t.MaxBookCount(), 0);
}

TEST(ReportLinkResult, BoxesByCode) {
  struct Case {
    int code;
    std::string text;
    BoxIcon icon;
  };
  // Codes 1, -1 and 0xFFFE show the caller's text with no icon, and -3 and -10 show it with an
  // exclamation icon. Code 0 replaces the text with a fixed no-answer message. Codes not in those
  // sets get an internal-error text with the code in hex: eight digits for a negative code and
  // four for 2.
  const Case cases[] = {
      {1, "msg", BoxIcon::None},
      {-1, "msg", BoxIcon::None},
      {0xFFFE, "msg", BoxIcon::None},
      {-3, "msg", BoxIcon::Exclamation},
      {-10, "msg", BoxIcon::Exclamation},
      {0, "휴대폰이 응답하지 않습니다. 접속을 끊고 다시 접속해 주십시요", BoxIcon::Exclamation},
      {-5, "내부 사용 오류[fffffffb]", BoxIcon::Exclamation},
      {2, "내부 사용 오류[0002]", BoxIcon::Exclamation},
  };
  for (const Case& c : cases) {
    testing::RecordingUi ui;
    ReportLinkResult(ui, c.code, "msg");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, c.text) << c.code;
    EXPECT_EQ(ui.boxes[0].icon, c.icon) << c.code;
  }
}

// The retry template against the virtual handset with faults.
class RetryTemplate : public ::testing::Test {
 protected:
  void Start(handset::Faults faults) {
    SetWaitScale(0);
    handset::Options o;
    o.faults = faults;
    hs = std::make_unique<handset::VirtualHandset>(o);
    ASSERT_TRUE(hs->Open());
    // Only SET_BOOK and GET_BOOK have handlers, so any other command gets no proper answer.
    hs->SetHandler(TW_SET_BOOK, [](handset::VirtualHandset&, const handset::Request&, handset::Response& r) {
      r.code = 0x0000;
    });
    hs->SetHandler(TW_GET_BOOK, [](handset::VirtualHandset&, const handset::Request& q, handset::Response& r) {
      r.code = 0x0203;
      r.data = q.data;  // echoes the index
    });
    hs->Start();
    drv.Ports().AddPath(hs->Path());
    ASSERT_EQ(drv.OpenPort(0), 1);
    ASSERT_EQ(drv.Configure(115200, 8, 0, 0), 1);
    link.linkKind = kLinkCable;
    // This is the password the virtual handset accepts here. The wrong-password test depends on
    // it.
    link.password = 0xAAAA;
    cmd.SetCharTimeouts(500, 500);
  }
  void TearDown() override {
    if (hs) hs->Stop();
    SetWaitScale(1);
  }
  std::unique_ptr<handset::VirtualHandset> hs;
  CComDrv drv;
  LinkState link;
  CCommandLink cmd{drv, link};
};

TEST_F(RetryTemplate, DroppedFirstAnswerIsRetried) {
  Start({.silentFirst = 1});
  EXPECT_EQ(cmd.RunCommand(TW_SET_BOOK, 0), kResultOk);
  // The first request gets no reply, and the retry makes a second request that succeeds.
  EXPECT_EQ(hs->Stats().requests.load(), 2);
}

TEST_F(RetryTemplate, SingleAttemptCommandGivesWrongAnswer) {
  Start({.silentFirst = 1});
  // GET_BOOK is tried only once, so a single silent reply ends in a wrong answer.
  EXPECT_EQ(cmd.RunCommand(TW_GET_BOOK, 0), kResultWrongAnswer);
  EXPECT_EQ(hs->Stats().requests.load(), 1);
}

TEST_F(RetryTemplate, EchoedIndexMustMatch) {
  Start({});
  cmd.Data()[0] = 0;
  cmd.Data()[1] = 7;
  // The check receives the response: the handset echoes the two request bytes, so byte 1 is 7, and
  // a check expecting 8 turns a valid reply into a wrong answer.
  EXPECT_EQ(cmd.RunCommand(TW_GET_BOOK, 2, [](const CCommandLink& c) { return c.ResponseData()[1] == 7; }), kResultOk);
  EXPECT_EQ(cmd.RunCommand(TW_GET_BOOK, 2, [](const CCommandLink& c) { return c.ResponseData()[1] == 8; }),
            kResultWrongAnswer);
}

TEST_F(RetryTemplate, MalformedOnEveryAttemptGivesMalformed) {
  // -1 corrupts every reply, so all three attempts fail and the last failure, malformed, is
  // returned.
  Start({.corruptChecksum = -1});
  EXPECT_EQ(cmd.RunCommand(TW_SET_BOOK, 0), kResultMalformed);
  EXPECT_EQ(hs->Stats().requests.load(), 3);
}

TEST_F(RetryTemplate, WrongPasswordAndUnknownCommandAreWrongAnswers) {
  Start({});
  link.password = 0x1234;
  EXPECT_EQ(cmd.RunCommand(TW_SET_BOOK, 0), kResultWrongAnswer);
  link.password = 0xAAAA;
  // GET_ALARM has no handler on this handset, so it also ends in a wrong answer.
  EXPECT_EQ(cmd.RunCommand(TW_GET_ALARM, 0), kResultWrongAnswer);
}

TEST_F(RetryTemplate, MappedAndPassedFailures) {
  Start({});
  link.linkKind = kLinkNone;  // not connected
  EXPECT_EQ(cmd.RunCommand(TW_SET_BOOK, 0), kResultNotConnected);
  // Not being connected is returned as it is, for retried and single-attempt commands alike.
  EXPECT_EQ(cmd.RunCommand(TW_GET_ALARM, 0), kResultNotConnected);
}

}  // namespace
}  // namespace tw
