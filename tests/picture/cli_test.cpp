// The command-line tool's picture commands, run as a user would.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

#include "TestFiles.h"
#include "picture/EbaFile.h"
#include "picture/ImgFile.h"

namespace tw::picture {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::Scratch;
using testing::WriteFile;

// Path of the command-line tool under test, taken from TELVANA_CLI_PATH.
std::string Cli() { return TELVANA_CLI_PATH; }

// Builds a one-colour w x h 24-bit BMP by repeating r, g, b once per pixel; BuildBmp24's result
// code is not checked here.
std::vector<uint8_t> SolidBmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
  std::vector<uint8_t> out;
  BuildBmp24(rgb.data(), w, h, out);
  return out;
}

TEST(PictureCli, ImportSeveralImagesThenInfoAndExport) {
  Scratch dir;
  WriteFile(dir.Path("a.bmp"), SolidBmp(60, 49, 0, 0, 0));
  WriteFile(dir.Path("b.bmp"), SolidBmp(10, 10, 255, 255, 255));
  std::string out, err;
  // Both pictures go into one .eba at depth 8, one frame each, in argument order.
  ASSERT_EQ(RunProgram(Cli(), {"picture", "import", dir.Path("a.bmp"), dir.Path("b.bmp"), "--out", dir.Path("x.eba"),
                        "--depth", "8"},
                &out, &err),
            0)
      << err;
  Animation a;
  ASSERT_EQ(LoadEba(dir.Path("x.eba"), a), kPicOk);
  EXPECT_EQ(a.frames.Count(), 2);
  EXPECT_EQ(a.geometry.depth, 8);
  EXPECT_EQ(a.frames.Frame(0)[0], 0);    // black fills the screen (fit to the larger side)
  EXPECT_EQ(a.frames.Frame(1)[0], 255);  // white

  ASSERT_EQ(RunProgram(Cli(), {"picture", "info", dir.Path("x.eba"), "--json"}, &out, &err), 0) << err;
  const QJsonObject info = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
  EXPECT_EQ(info.value(QStringLiteral("format")).toString(), QStringLiteral("eba"));
  EXPECT_EQ(info.value(QStringLiteral("frames")).toInt(), 2);
  EXPECT_EQ(info.value(QStringLiteral("depth")).toInt(), 8);
  // The frames take the 120-wide screen, not either source's width, and each frame carries the
  // same delay, 300.
  EXPECT_EQ(info.value(QStringLiteral("width")).toInt(), 120);
  EXPECT_EQ(info.value(QStringLiteral("delays")).toArray(), (QJsonArray{300, 300}));

  ASSERT_EQ(RunProgram(Cli(), {"picture", "export", dir.Path("x.eba"), "--frame", "1", "--out", dir.Path("f.bmp")}, &out,
                &err),
            0)
      << err;
  std::vector<uint8_t> want;
  // The exported .bmp must match, byte for byte, a BMP built from the loaded frame 1 at 120 x 98.
  ASSERT_EQ(BuildBmp24(a.frames.Frame(1), 120, 98, want), kPicOk);
  EXPECT_EQ(ReadFile(dir.Path("f.bmp")), want);

  // Frames count from 0, so 2 is past the last of two frames; the tool exits with 1 and writes a
  // message to stderr.
  EXPECT_EQ(RunProgram(Cli(), {"picture", "export", dir.Path("x.eba"), "--frame", "2", "--out", dir.Path("g.bmp")}, &out,
                &err),
            1);
  EXPECT_FALSE(err.empty());
}

TEST(PictureCli, PngExportConvertAndBmpToImg) {
  Scratch dir;
  WriteFile(dir.Path("small.bmp"), SolidBmp(128, 98, 0x90, 0, 0));
  std::string out, err;
  // Writes small.img beside the source; a red of 0x90 falls in the grey level that reads back as
  // 0x80.
  ASSERT_EQ(RunProgram(Cli(), {"picture", "bmp-to-img", dir.Path("small.bmp")}, &out, &err), 0) << err;
  RgbImage img;
  ASSERT_EQ(ReadImg(dir.Path("small.img"), img), kPicOk);
  EXPECT_EQ(img.width, 128);
  EXPECT_EQ(img.rgb[0], 0x80);
  WriteFile(dir.Path("big.bmp"), SolidBmp(129, 98, 0, 0, 0));
  EXPECT_EQ(RunProgram(Cli(), {"picture", "bmp-to-img", dir.Path("big.bmp")}, &out, &err), 1);
  // Widths above 128 are refused with the same message ConvertBmpToImg gives for an oversize
  // source.
  EXPECT_NE(err.find("원본 파일의 크기가 너무 큽니다."), std::string::npos) << err;

  // An .an1 with one depth-1 frame whose first pixel is black.
  std::vector<uint8_t> an1 = {'a', 'n', '1', 0, 0, 2, 1, 1, 0, 4};
  // One 2400-byte frame record, enough for 120 x 80 at two bits per pixel; byte 5 being 2 makes
  // this a depth-1 file.
  an1.resize(an1.size() + 2400, 0);
  // Offset 10 is the record's first byte, after the 8-byte header and one 2-byte delay entry; 0x80
  // sets the first pixel, which loads as black while its unset neighbour loads as white.
  an1[10] = 0x80;
  WriteFile(dir.Path("old.an1"), an1);
  ASSERT_EQ(RunProgram(Cli(), {"picture", "convert", dir.Path("old.an1"), "--out", dir.Path("new.eba")}, &out, &err), 0)
      << err;
  Animation a;
  ASSERT_EQ(LoadEba(dir.Path("new.eba"), a), kPicOk);
  EXPECT_EQ(a.geometry.height, 80);
  EXPECT_EQ(a.frames.DelayCode(0), 4);
  EXPECT_EQ(a.frames.Frame(0)[0], 0);
  EXPECT_EQ(a.frames.Frame(0)[3], 255);

  const int png = RunProgram(Cli(), {"picture", "export", dir.Path("new.eba"), "--frame", "0", "--out", dir.Path("f.png")},
                      &out, &err);
  // A build that cannot write PNG reports this error, so the rest is skipped rather than failed.
  if (png != 0 && err.find("cannot write PNG") != std::string::npos) GTEST_SKIP() << "telvana was built without Qt Gui";
  ASSERT_EQ(png, 0) << err;
  const std::vector<uint8_t> bytes = ReadFile(dir.Path("f.png"));
  ASSERT_GT(bytes.size(), 8u);
  // The file must begin with the PNG signature.
  EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG", 4), 0);
}

}  // namespace
}  // namespace tw::picture
