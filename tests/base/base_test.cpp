/*
 * Exercises the base helpers with one behaviour per test: code page 949 text conversion,
 * fixed-width field text, 16- and 32-bit byte order, scaled waits, the replaceable tick clock,
 * home folder resolution, the settings profile, and whole-file saving and reading. The Wait and
 * Clock tests change process-wide settings and set them back before they end. The Home test sets
 * TELVANA_HOME and clears it again, so the tests that follow see the defaults.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "base/Bytes.h"
#include "base/Clock.h"
#include "base/Cp949.h"
#include "base/FileIo.h"
#include "base/Home.h"
#include "base/Profile.h"
#include "base/Wait.h"

namespace tw {
namespace {

TEST(Cp949, KoreanTextRoundTripsThroughUtf8) {
  // "홍길동" in code page 949.
  const std::string cp949 = "\xC8\xAB\xB1\xE6\xB5\xBF";
  EXPECT_EQ(Cp949ToUtf8(cp949), "홍길동");
  EXPECT_EQ(Utf8ToCp949("홍길동"), cp949);
  // ASCII passes through unchanged, so converting a joined string equals joining the converted
  // parts.
  EXPECT_EQ(Utf8ToCp949("짤랑짤랑 010-1234"), Utf8ToCp949("짤랑짤랑") + " 010-1234");
  EXPECT_EQ(Cp949ToUtf8(Utf8ToCp949("그룹 내용 다름")), "그룹 내용 다름");
}

TEST(Cp949, BrokenInputIsReplacedNotDropped) {
  // A lead byte without its trail byte, then valid text.
  EXPECT_EQ(Cp949ToUtf8(std::string("\xC8", 1)), "\xEF\xBF\xBD");
  // A byte that cannot start a character becomes the same replacement sequence, and the letters
  // around it survive.
  EXPECT_EQ(Cp949ToUtf8(std::string("A\xFF" "B")), "A\xEF\xBF\xBD" "B");
  // A character that code page 949 cannot hold.
  EXPECT_EQ(Utf8ToCp949("a\xF0\x9F\x98\x80" "b"), "a?b");
}

TEST(Cp949, FieldTextStopsAtZeroOrWidth) {
  // The zero at index 2 ends the text, so the bytes after it are ignored.
  const char field[6] = {'a', 'b', 0, 'c', 'd', 'e'};
  EXPECT_EQ(FieldText(field, 6), "ab");
  const char full[3] = {'x', 'y', 'z'};
  // With no zero, the width alone bounds the read.
  EXPECT_EQ(FieldText(full, 3), "xyz");
}

TEST(Bytes, BothByteOrders) {
  uint8_t b[4];
  PutBE16(b, 0x1234);
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(GetBE16(b), 0x1234);
  PutLE16(b, 0x1234);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(GetLE16(b), 0x1234);
  PutBE32(b, 0xA1B2C3D4);
  EXPECT_EQ(b[0], 0xA1);
  EXPECT_EQ(GetBE32(b), 0xA1B2C3D4u);
  PutLE32(b, 0xA1B2C3D4);
  EXPECT_EQ(b[0], 0xD4);
  EXPECT_EQ(GetLE32(b), 0xA1B2C3D4u);
}

TEST(Wait, ScaleShrinksFixedWaitsOnly) {
  // At scale 0.01 a 2000 ms wait shrinks to about 20 ms; the 500 ms bound leaves slack for a
  // loaded machine.
  SetWaitScale(0.01);
  uint32_t start = RealTickCount();
  WaitMs(2000);
  EXPECT_LT(RealTickCount() - start, 500u);
  SetWaitScale(1.0);
  start = RealTickCount();
  WaitMs(60);
  // 59 rather than 60 allows one tick of rounding in the clock.
  EXPECT_GE(RealTickCount() - start, 59u);
}

TEST(Clock, ReplaceableAndRestorable) {
  // This value is 16 ticks short of wrapping, and TickCount returns it exactly as given.
  SetClockForTesting([] { return 0xFFFFFFF0u; });
  EXPECT_EQ(TickCount(), 0xFFFFFFF0u);
  SetClockForTesting(nullptr);
  uint32_t real = RealTickCount();
  // After restoring, TickCount follows the real clock again. Unsigned subtraction keeps the 5 ms
  // window valid.
  EXPECT_LE(TickCount() - real, 5u);
}

TEST(Home, CreatesTheThreeFoldersAndHonoursTheEnvironment) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  std::string explicitDir = tmp.path().toStdString() + "/home1";
  // An explicit folder is created along with its three subfolders and returned as given, and
  // DataDir then points inside it.
  ASSERT_EQ(ResolveHome(explicitDir), explicitDir);
  for (const char* sub : {"Data", "animate", "melody"}) EXPECT_TRUE(QDir(tmp.path() + "/home1/" + sub).exists()) << sub;
  EXPECT_EQ(DataDir(), explicitDir + "/Data");

  std::string envDir = tmp.path().toStdString() + "/home2";
  ::setenv("TELVANA_HOME", envDir.c_str(), 1);
  // An empty argument falls back to TELVANA_HOME.
  EXPECT_EQ(ResolveHome(""), envDir);
  // An explicit folder wins over the environment.
  EXPECT_EQ(ResolveHome(explicitDir), explicitDir);
  ::unsetenv("TELVANA_HOME");
}

TEST(Profile, KeepsSectionsAndValuesAcrossInstances) {
  QTemporaryDir tmp;
  std::string path = tmp.path().toStdString() + "/p.ini";
  {
    Profile p(path);
    // An absent key gives the default.
    EXPECT_EQ(p.GetInt("CABLE-CONNECT", "PortIndex", 0), 0);
    p.SetInt("CABLE-CONNECT", "PortIndex", 3);
    p.SetInt("LOGIN", "UserIndex", 2);
    p.SetString("General", "MelodyFolder", "멜로디");
    // Sync writes the file, so a second Profile on the same path reads the values back, Korean
    // text included.
    EXPECT_TRUE(p.Sync());
  }
  Profile q(path);
  EXPECT_EQ(q.GetInt("CABLE-CONNECT", "PortIndex", 0), 3);
  EXPECT_EQ(q.GetInt("LOGIN", "UserIndex", 0), 2);
  EXPECT_EQ(q.GetString("General", "MelodyFolder", ""), "멜로디");
}

TEST(FileIo, SaveReplacesWholeFileAndReadsBack) {
  QTemporaryDir tmp;
  std::string path = tmp.path().toStdString() + "/x.bin";
  std::vector<uint8_t> a(1000, 0xAB), b = {1, 2, 3};
  ASSERT_TRUE(SaveFileAtomically(path, a));
  // The second, shorter save must replace all 1000 bytes, not just overwrite the first three.
  ASSERT_TRUE(SaveFileAtomically(path, b));
  std::vector<uint8_t> got;
  ASSERT_TRUE(ReadWholeFile(path, got));
  EXPECT_EQ(got, b);
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1);
  EXPECT_FALSE(ReadWholeFile(path + ".missing", got));
  // The third argument caps the size: the file holds 3 bytes and the cap is 2.
  EXPECT_FALSE(ReadWholeFile(path, got, 2));  // larger than allowed
}

}  // namespace
}  // namespace tw
