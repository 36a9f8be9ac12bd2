// telvana picture: the handset picture and animation files, offline.
//   info FILE [--json]
//   export FILE --frame N --out X.bmp|X.png
//   import IMAGE... --out X.eba|X.img --depth D [--size-mode M] [--position P]
//          [--brightness N] [--contrast N] [--width W --height H]
//   convert X.an1 [--out Y.eba]
//   bmp-to-img X.bmp
#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <vector>
#ifdef TELVANA_CLI_PNG
#include <QBuffer>
#include <QImage>
#endif

#include "CliCommand.h"
#include "CliOutput.h"
#include "picture/EbaFile.h"
#include "picture/GifReader.h"
#include "picture/ImgFile.h"
#include "picture/LegacyFiles.h"
#include "picture/PictureIo.h"
#include "picture/PictureImport.h"

using namespace tw::cli;
using namespace tw::picture;

namespace {

// Converts through QString::toStdString, which gives UTF-8.
std::string S(const QString& s) { return s.toStdString(); }

// QFileInfo::suffix takes what follows the last dot, lowercased here: "A.EBA" gives "eba" and
// "x.tar.gz" gives "gz". A name with no dot gives "", which matches no format.
QString Ext(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// A frame picked out of any handset file, as RGB triples top-down.
struct Loaded {
  // The lowercase extension for most files. For .pca and .pca2 it comes from the index's kind
  // instead, so a .pca2 name on a legacy file reports "pca".
  QString format;
  int width = 0;
  int height = 0;
  // 24 for .bmp, .gif and .jpg. For the other formats it is the depth the file records, and 1 for
  // .pca and .pca2.
  int depth = 0;
  // Each frame holds width × height × 3 bytes, RGB, with rows top-down; for example, 120 × 98
  // gives 35280 bytes.
  std::vector<std::vector<uint8_t>> frames;
  // Empty for .img, .pht, .bmp, .gif and .jpg. For .pca and .pca2 the values are copied from the
  // index unconverted, not passed through DelayMs.
  std::vector<int> delays;  // milliseconds, animations only
  QString title;
};

// The loader is chosen by the file's extension, not its content. On a false return, error holds
// the message, and out may already hold some fields or frames, so callers discard it.
bool LoadHandsetFile(const QString& path, Loaded& out, QString& error) {
  const std::string p = S(path);
  const QString ext = Ext(path);
  std::string message;
  if (ext == QLatin1String("eba") || ext == QLatin1String("an1")) {
    Animation anim;
    int dropped = 0;
    // Only ImportAn1 reports frames it dropped; for .eba files, dropped stays 0.
    const int r = ext == QLatin1String("eba") ? LoadEba(p, anim, &message) : ImportAn1(p, anim, &message, &dropped);
    if (r != kPicOk) {
      error = Q(message);
      return false;
    }
    // A warning on stderr only; the load still succeeds.
    if (dropped) ErrLine(QStringLiteral("%1 frames beyond the 50th were left out").arg(dropped));
    out.format = ext;
    out.width = anim.geometry.width;
    out.height = anim.geometry.height;
    out.depth = anim.geometry.depth;
    // Every frame is copied with the same length, taken from the animation's geometry, starting at
    // the pointer Frame(i) returns.
    const size_t n = size_t(out.width) * size_t(out.height) * 3;
    for (int i = 0; i < anim.frames.Count(); ++i) {
      out.frames.emplace_back(anim.frames.Frame(i), anim.frames.Frame(i) + n);
      out.delays.push_back(DelayMs(anim.frames.DelayCode(i)));
    }
    return true;
  }
  if (ext == QLatin1String("img") || ext == QLatin1String("pht")) {
    RgbImage img;
    const int r = ext == QLatin1String("img") ? ReadImg(p, img, &message) : ReadPht(p, img, &message);
    if (r != kPicOk) {
      error = Q(message);
      return false;
    }
    out.format = ext;
    out.width = img.width;
    out.height = img.height;
    out.depth = img.depth;
    // The image's RGB buffer is moved in, and no delay is recorded.
    out.frames.push_back(std::move(img.rgb));
    return true;
  }
  if (ext == QLatin1String("pca") || ext == QLatin1String("pca2")) {
    PcaIndex index;
    if (ReadPcaIndex(p, index, &message) != kPicOk) {
      error = Q(message);
      return false;
    }
    out.format = index.kind == kLegacyPca ? QStringLiteral("pca") : QStringLiteral("pca2");
    // Legacy .pca frames are 51 columns wide and the other kind 64. Both are 96 rows at depth 1.
    out.width = index.kind == kLegacyPca ? 51 : 64;
    out.height = 96;
    out.depth = 1;
    out.title = Q(index.title);
    for (const PcaFrameInfo& f : index.frames) {
      // The 768-byte handset layout holds every column of both kinds.
      LegacyFrame frame;
      // 768 bytes is 8 byte-columns of 96 rows: 64 one-bit columns, enough for both widths.
      if (ReadLegacyFrame(p, f.offset, index.kind, 768, frame, &message) != kPicOk) {
        error = Q(message);
        return false;
      }
      // Legacy frames skip the first 6 bit-columns, so pixel column 0 reads bit-column 6 and
      // column 50 reads bit-column 56.
      const int shift = index.kind == kLegacyPca ? 6 : 0;
      // Every pixel starts white (255), and each set bit turns its pixel black.
      std::vector<uint8_t> rgb(size_t(out.width) * 96 * 3, 255);
      for (int row = 0; row < 96; ++row)
        for (int col = 0; col < out.width; ++col) {
          const int c = col + shift;
          // Example: column 10 of a .pca2 frame, row 5, gives c = 10, byte (10 / 8) × 96 + 5 =
          // 101, bit 10 % 8 = 2.
          if ((frame.out[size_t((c / 8) * 96 + row)] >> (c % 8)) & 1)
            std::memset(&rgb[(size_t(row) * size_t(out.width) + size_t(col)) * 3], 0, 3);
        }
      out.frames.push_back(std::move(rgb));
      out.delays.push_back(f.delay);
    }
    return true;
  }
  if (ext == QLatin1String("bmp") || ext == QLatin1String("gif") || ext == QLatin1String("jpg")) {
    Picture pic;
    if (LoadPicture(p, pic, &message) != kLoadOk) {
      // The general "cannot read" message and the loader's own message are joined on two lines.
      error = QStringLiteral("%1\n%2").arg(Q(kMsgCannotRead), Q(message));
      return false;
    }
    out.format = ext;
    out.width = pic.width;
    out.height = pic.height;
    out.depth = 24;
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(pic.width) * size_t(pic.height) * 3);
    // Rows are read from the last to the first, and each pixel's three bytes are emitted in
    // reverse order. This yields top-down RGB from what Row and the pixel bytes hold.
    for (int r = pic.height - 1; r >= 0; --r)
      for (int x = 0; x < pic.width; ++x) {
        const uint8_t* px = pic.Row(r) + 3 * x;
        rgb.insert(rgb.end(), {px[2], px[1], px[0]});
      }
    out.frames.push_back(std::move(rgb));
    return true;
  }
  error = Q(kMsgNotPicture);
  return false;
}

// Needs exactly one file. The JSON form always has a delays array, possibly empty, while the text
// form leaves out the delays line when there are none. A title appears only for .pca and .pca2.
int Info(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Shows a picture file's format, size, depth, frames and delays."));
  parser.addHelpOption();
  QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON."));
  parser.addOption(json);
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral(".eba .an1 .pca .pca2 .img .pht .bmp .gif .jpg"));
  if (!parser.parse(args)) {
    ErrLine(parser.errorText());
    return kExitUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    Out(parser.helpText());
    return kExitOk;
  }
  if (parser.positionalArguments().size() != 1) {
    ErrLine(parser.helpText());
    return kExitUsage;
  }
  Loaded l;
  QString error;
  if (!LoadHandsetFile(parser.positionalArguments().first(), l, error)) {
    ErrLine(error);
    return kExitFailure;
  }
  if (parser.isSet(json)) {
    QJsonObject o;
    o[QStringLiteral("format")] = l.format;
    o[QStringLiteral("width")] = l.width;
    o[QStringLiteral("height")] = l.height;
    o[QStringLiteral("depth")] = l.depth;
    o[QStringLiteral("depthName")] = Q(DepthName(l.depth));
    o[QStringLiteral("frames")] = int(l.frames.size());
    QJsonArray delays;
    for (int d : l.delays) delays.append(d);
    o[QStringLiteral("delays")] = delays;
    if (!l.title.isEmpty()) o[QStringLiteral("title")] = l.title;
    Out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    return kExitOk;
  }
  OutLine(QStringLiteral("format: %1").arg(l.format));
  OutLine(QStringLiteral("size:   %1 x %2").arg(l.width).arg(l.height));
  OutLine(QStringLiteral("depth:  %1 (%2)").arg(l.depth).arg(Q(DepthName(l.depth))));
  OutLine(QStringLiteral("frames: %1").arg(l.frames.size()));
  if (!l.title.isEmpty()) OutLine(QStringLiteral("title:  %1").arg(l.title));
  if (!l.delays.empty()) {
    QStringList d;
    for (int ms : l.delays) d << QString::number(ms);
    OutLine(QStringLiteral("delays: %1 ms").arg(d.join(QStringLiteral(", "))));
  }
  return kExitOk;
}

int Export(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Writes one frame as a 24-bit .bmp or (for viewing) a .png."));
  parser.addHelpOption();
  QCommandLineOption frameOpt(QStringLiteral("frame"), QStringLiteral("Frame number from 0."), QStringLiteral("N"),
                              QStringLiteral("0"));
  QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("X.bmp or X.png"), QStringLiteral("FILE"));
  parser.addOptions({frameOpt, outOpt});
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The picture or animation file."));
  if (!parser.parse(args)) {
    ErrLine(parser.errorText());
    return kExitUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    Out(parser.helpText());
    return kExitOk;
  }
  bool ok = false;
  // --frame defaults to "0". A non-number sets ok to false, which the check below reports as a
  // usage error.
  const int frame = parser.value(frameOpt).toInt(&ok);
  const QString out = parser.value(outOpt);
  const QString outExt = Ext(out);
  if (parser.positionalArguments().size() != 1 || !ok || out.isEmpty() ||
      (outExt != QLatin1String("bmp") && outExt != QLatin1String("png"))) {
    ErrLine(QStringLiteral("usage: telvana picture export FILE --frame N --out X.bmp|X.png"));
    return kExitUsage;
  }
  Loaded l;
  QString error;
  if (!LoadHandsetFile(parser.positionalArguments().first(), l, error)) {
    ErrLine(error);
    return kExitFailure;
  }
  // The frame count is only known after loading, so --frame 3 on a 3-frame file fails here with
  // kExitFailure rather than kExitUsage.
  if (frame < 0 || frame >= int(l.frames.size())) {
    ErrLine(QStringLiteral("frame %1 is not in the file (%2 frames)").arg(frame).arg(l.frames.size()));
    return kExitFailure;
  }
  const std::vector<uint8_t>& rgb = l.frames[size_t(frame)];
  if (outExt == QLatin1String("bmp")) {
    std::vector<uint8_t> bytes;
    BuildBmp24(rgb.data(), l.width, l.height, bytes);
    if (tw::picture::SavePictureFile(S(out), bytes) != kPicOk) {
      ErrLine(Q(kMsgImageCannotSave));
      return kExitFailure;
    }
    return kExitOk;
  }
#ifdef TELVANA_CLI_PNG
  // Encoded in memory and saved like every other file.
  const QImage image(rgb.data(), l.width, l.height, l.width * 3, QImage::Format_RGB888);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The PNG bytes are encoded into png through the buffer, then copied into a vector for
  // SavePictureFile.
  if (!image.save(&buffer, "PNG") ||
      tw::picture::SavePictureFile(S(out), std::vector<uint8_t>(png.begin(), png.end())) != kPicOk) {
    ErrLine(Q(kMsgImageCannotSave));
    return kExitFailure;
  }
  return kExitOk;
#else
  // Without TELVANA_CLI_PNG, a .png target passes the checks and the file is loaded before the
  // command fails here.
  ErrLine(QStringLiteral("this build of telvana cannot write PNG; export a .bmp"));
  return kExitFailure;
#endif
}

// An absent option leaves value untouched, so the caller's default stands. The range is inclusive;
// for example, --brightness 150 against -100..100 prints the message and returns false.
bool IntOption(const QCommandLineParser& parser, const QString& name, int low, int high, int& value) {
  if (!parser.isSet(name)) return true;
  bool ok = false;
  const int v = parser.value(name).toInt(&ok);
  if (!ok || v < low || v > high) {
    ErrLine(QStringLiteral("--%1 takes a number from %2 to %3").arg(name).arg(low).arg(high));
    return false;
  }
  value = v;
  return true;
}

int Import(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Imports .bmp, .gif, .jpg or .img pictures, one frame each, into an .eba animation or .img "
                     "pictures, reduced to the depth's colours."));
  parser.addHelpOption();
  parser.addOptions({
      {QStringLiteral("out"), QStringLiteral("X.eba or X.img (several pictures give X00.img, X01.img, ...)."),
       QStringLiteral("FILE")},
      {QStringLiteral("depth"), QStringLiteral("1, 2, 8, 16 or 24 (default 2)."), QStringLiteral("D")},
      {QStringLiteral("size-mode"),
       QStringLiteral("0 fit the larger side (default), 1 fit the smaller side, 2 fill the screen."),
       QStringLiteral("M")},
      {QStringLiteral("position"), QStringLiteral("0 left/top, 1 centre (default), 2 right/bottom."),
       QStringLiteral("P")},
      {QStringLiteral("brightness"), QStringLiteral("-100..100 (default 0)."), QStringLiteral("N")},
      {QStringLiteral("contrast"), QStringLiteral("-100..100 (default 0)."), QStringLiteral("N")},
      {QStringLiteral("width"), QStringLiteral("Screen width (default 120)."), QStringLiteral("W")},
      {QStringLiteral("height"), QStringLiteral("Screen height (default 98)."), QStringLiteral("H")},
  });
  parser.addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("Pictures to import."),
                               QStringLiteral("IMAGE..."));
  if (!parser.parse(args)) {
    ErrLine(parser.errorText());
    return kExitUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    Out(parser.helpText());
    return kExitOk;
  }
  const QString out = parser.value(QStringLiteral("out"));
  // A missing --out gives an empty extension, which is neither eba nor img and so is a usage
  // error.
  const bool toEba = Ext(out) == QLatin1String("eba");
  if (parser.positionalArguments().isEmpty() || (!toEba && Ext(out) != QLatin1String("img"))) {
    ErrLine(QStringLiteral("usage: telvana picture import IMAGE... --out X.eba|X.img --depth D"));
    return kExitUsage;
  }
  Animation anim;
  ImportSettings settings;
  int depth = kDefaultDepth, width = kDefaultWidth, height = kDefaultHeight;
  // The .eba minimum sizes apply only to .eba output; .img output accepts any size from 1.
  const int minW = toEba ? kMinEbaWidth : 1, minH = toEba ? kMinEbaHeight : 1;
  // The checks stop at the first failure. --depth 4 passes the 1..24 range but fails IsValidDepth.
  // A range failure leaves depth as it was and prints IntOption's own message, so only an invalid
  // stored depth triggers the extra line below.
  if (!IntOption(parser, QStringLiteral("depth"), 1, 24, depth) || !IsValidDepth(depth) ||
      !IntOption(parser, QStringLiteral("size-mode"), 0, 2, settings.sizeMode) ||
      !IntOption(parser, QStringLiteral("position"), 0, 2, settings.position) ||
      !IntOption(parser, QStringLiteral("brightness"), -100, 100, settings.brightness) ||
      !IntOption(parser, QStringLiteral("contrast"), -100, 100, settings.contrast) ||
      !IntOption(parser, QStringLiteral("width"), minW, kMaxFrameWidth, width) ||
      !IntOption(parser, QStringLiteral("height"), minH, kMaxFrameHeight, height)) {
    if (!IsValidDepth(depth)) ErrLine(QStringLiteral("--depth takes 1, 2, 8, 16 or 24"));
    return kExitUsage;
  }
  anim.geometry = ScreenGeometry{width, height, depth};

  const QStringList images = parser.positionalArguments();
  // Too many images are rejected before any is read.
  if (images.size() > FrameStore::kSlots) {
    ErrLine(QStringLiteral("an animation holds at most %1 frames").arg(FrameStore::kSlots));
    return kExitUsage;
  }
  for (const QString& image : images) {
    // The slot is the current count, so a failed import does not advance it: the next image
    // refills the same slot with white. With three images where the second fails, frames 0 and 1
    // come from the first and third.
    const int slot = anim.frames.Count();
    anim.frames.Fill(slot, 255, 255, 255);
    anim.frames.SetDelayCode(slot, kDefaultDelayCode);
    std::string message, status;
    const int r = ImportPicture(anim, slot, S(image), settings, &message, &status);
    if (r != kImportOk) {
      // As in the editor's frame import: report and go on with the next file.
      ErrLine(QStringLiteral("%1\n %2").arg(Q(message), image));
      // The status is shown only when it is non-empty and not "OK".
      if (!status.empty() && status != "OK") ErrLine(Q(status));
      continue;
    }
    // The count is raised only after a successful import, which keeps the frames contiguous.
    anim.frames.SetCount(slot + 1);
  }
  // When every image failed, nothing is written.
  if (anim.frames.Count() == 0) {
    ErrLine(QStringLiteral("no picture was imported"));
    return kExitFailure;
  }
  if (toEba) {
    if (SaveEba(S(out), anim) != kPicOk) {
      ErrLine(Q(kMsgEbaCannotSave));
      return kExitFailure;
    }
    OutLine(QStringLiteral("%1: %2 frames, %3 x %4, depth %5").arg(out).arg(anim.frames.Count()).arg(width).arg(height).arg(depth));
    return kExitOk;
  }
  int failed = 0;
  for (int i = 0; i < anim.frames.Count(); ++i) {
    // A single frame is written to --out exactly. Several frames get names from ExportFrameName,
    // which the help text gives as X00.img, X01.img and so on.
    const std::string name = anim.frames.Count() == 1 ? S(out) : ExportFrameName(S(out), i, ".img");
    if (WriteFrameImg(anim, i, name) != kPicOk) {
      ErrLine(Q(kMsgImageCannotSave) + QLatin1Char(' ') + Q(name));
      ++failed;
    } else {
      OutLine(Q(name));
    }
  }
  // The remaining frames are still written after a failure; any failure makes the exit code
  // kExitFailure.
  return failed ? kExitFailure : kExitOk;
}

int ConvertAn1(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Converts an .an1 animation into an .eba animation."));
  parser.addHelpOption();
  QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Y.eba (default: the .an1 name with .eba)."),
                            QStringLiteral("FILE"));
  parser.addOption(outOpt);
  parser.addPositionalArgument(QStringLiteral("X.an1"), QStringLiteral("The older animation file."));
  if (!parser.parse(args)) {
    ErrLine(parser.errorText());
    return kExitUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    Out(parser.helpText());
    return kExitOk;
  }
  if (parser.positionalArguments().size() != 1) {
    ErrLine(QStringLiteral("usage: telvana picture convert X.an1 --out Y.eba"));
    return kExitUsage;
  }
  // kMsgAn1Convert goes to stderr before the conversion starts.
  ErrLine(Q(kMsgAn1Convert));
  Animation anim;
  std::string message;
  int dropped = 0;
  if (ImportAn1(S(parser.positionalArguments().first()), anim, &message, &dropped) != kPicOk) {
    ErrLine(Q(message));
    return kExitFailure;
  }
  if (dropped) ErrLine(QStringLiteral("%1 frames beyond the 50th were left out").arg(dropped));
  // Without --out, the target is anim.fileName as ImportAn1 left it.
  const std::string out = parser.isSet(outOpt) ? S(parser.value(outOpt)) : anim.fileName;
  if (SaveEba(out, anim) != kPicOk) {
    ErrLine(Q(kMsgEbaCannotSave));
    return kExitFailure;
  }
  OutLine(Q(out));
  return kExitOk;
}

int BmpToImg(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Writes a picture of at most 128 x 98 as a two-bit .img beside it, without scaling."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("X.bmp"), QStringLiteral("The picture."));
  if (!parser.parse(args)) {
    ErrLine(parser.errorText());
    return kExitUsage;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    Out(parser.helpText());
    return kExitOk;
  }
  if (parser.positionalArguments().size() != 1) {
    ErrLine(QStringLiteral("usage: telvana picture bmp-to-img X.bmp"));
    return kExitUsage;
  }
  std::string message, out;
  // ConvertBmpToImg picks the output path itself and returns it in out, which is printed on
  // success.
  if (ConvertBmpToImg(S(parser.positionalArguments().first()), &message, &out) != kPicOk) {
    ErrLine(Q(message));
    return kExitFailure;
  }
  OutLine(Q(out));
  return kExitOk;
}

int RunPicture(const QStringList& args) {
  const QString usage = QStringLiteral(
      "usage: telvana picture info|export|import|convert|bmp-to-img ...\n"
      "  info FILE [--json]\n"
      "  export FILE --frame N --out X.bmp|X.png\n"
      "  import IMAGE... --out X.eba|X.img --depth 1|2|8|16|24 [--size-mode 0|1|2] [--position 0|1|2]\n"
      "         [--brightness N] [--contrast N] [--width W --height H]\n"
      "  convert X.an1 --out Y.eba\n"
      "  bmp-to-img X.bmp\n");
  // Unlike the phonebook command, a missing sub-command prints the usage to stderr.
  if (args.size() < 2) {
    Err(usage);
    return kExitUsage;
  }
  const QString sub = args[1];
  if (sub == QLatin1String("--help") || sub == QLatin1String("-h")) {
    Out(usage);
    return kExitOk;
  }
  QStringList rest = args.mid(2);
  // As in the phonebook command, the sub-command sees "program sub" as its program name.
  rest.prepend(args[0] + QLatin1Char(' ') + sub);
  if (sub == QLatin1String("info")) return Info(rest);
  if (sub == QLatin1String("export")) return Export(rest);
  if (sub == QLatin1String("import")) return Import(rest);
  if (sub == QLatin1String("convert")) return ConvertAn1(rest);
  if (sub == QLatin1String("bmp-to-img")) return BmpToImg(rest);
  Err(usage);
  return kExitUsage;
}

}  // namespace

// Registers RunPicture as the "picture" command with its one-line summary.
TELVANA_CLI_COMMAND("picture", "picture and animation files: info, export, import, convert, bmp-to-img", RunPicture);
