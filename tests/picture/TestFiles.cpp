/*
 * Gives the picture tests a temporary scratch folder, whole-file byte reads and writes, and a way
 * to run ImageMagick's convert through QProcess as an independent decoder. PictureRgb turns a
 * working Picture, stored bottom-up, into the top-down RGB rows that convert writes, so the two
 * can be compared byte for byte. FillPattern uses PictureRgb to turn pseudo-random pictures,
 * already reduced to the animation's depth, into frame bytes. SameFrames compares those frames and
 * their delay codes.
 */
#include "TestFiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <cstring>
#include <fstream>

#include "picture/PictureImport.h"

namespace tw::picture::testing {

Scratch::Scratch() = default;

// Only joins the name onto the scratch directory; no file is created.
std::string Scratch::Path(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Existing contents are truncated; failures to open or write are not reported.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool HaveConvert() { return !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty(); }

namespace {
QStringList ToQt(const std::vector<std::string>& args) {
  QStringList out;
  for (const auto& a : args) out << QString::fromStdString(a);
  return out;
}
}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output, std::string* errors) {
  QProcess p;
  p.start(QString::fromStdString(program), ToQt(args));
  // Both a run past 120 seconds and an abnormal exit give -1; otherwise the program's own exit
  // code is returned.
  if (!p.waitForFinished(120000)) return -1;
  if (output) *output = p.readAllStandardOutput().toStdString();
  if (errors) *errors = p.readAllStandardError().toStdString();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool Convert(const std::vector<std::string>& args) { return RunProgram("convert", args) == 0; }

std::vector<uint8_t> ConvertToRgb(const std::string& file) {
  QProcess p;
  p.start(QStringLiteral("convert"), {QString::fromStdString(file), QStringLiteral("-depth"), QStringLiteral("8"),
                                      QStringLiteral("rgb:-")});
  // An empty vector means convert timed out or exited with a non-zero code.
  if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
  const QByteArray out = p.readAllStandardOutput();
  return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<uint8_t> PictureRgb(const Picture& pic) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(pic.width) * size_t(pic.height) * 3);
  // Rows are read from height-1 down to 0, and each pixel's three bytes are emitted in the order
  // 2, 1, 0 to give RGB.
  for (int r = pic.height - 1; r >= 0; --r) {
    const uint8_t* p = pic.Row(r);
    for (int x = 0; x < pic.width; ++x, p += 3) {
      rgb.push_back(p[2]);
      rgb.push_back(p[1]);
      rgb.push_back(p[0]);
    }
  }
  return rgb;
}

void FillPattern(Animation& anim, int frames, unsigned seed) {
  const ScreenGeometry& g = anim.geometry;
  anim.frames.SetCount(frames);
  // The seed is mixed once, then a linear congruential step feeds bits 16 to 23 of the state to
  // every byte, so the same seed always gives the same frames.
  unsigned s = seed * 2654435761u + 1;
  for (int f = 0; f < frames; ++f) {
    Picture pic;
    pic.Allocate(g.width, g.height);
    for (int y = 0; y < g.height; ++y) {
      uint8_t* row = pic.Row(y);
      for (int x = 0; x < g.width * 3; ++x) {
        s = s * 1103515245u + 12345u;
        row[x] = uint8_t(s >> 16);
      }
    }
    // Reduction happens before the copy, so each frame holds only colours the depth can keep.
    ReducePicture(pic, g.depth);
    const std::vector<uint8_t> rgb = PictureRgb(pic);
    std::memcpy(anim.frames.Frame(f), rgb.data(), rgb.size());
    // The delay code keeps the low 8 bits. For example, frame 7 with seed 7 gives 266, stored as
    // 10.
    anim.frames.SetDelayCode(f, uint8_t(f * 37 + seed));
  }
}

bool SameFrames(const Animation& a, const Animation& b) {
  if (a.frames.Count() != b.frames.Count()) return false;
  // Uses a's geometry for both animations and compares width*height*3 bytes per frame; b's
  // geometry is never checked.
  const size_t n = size_t(a.geometry.width) * size_t(a.geometry.height) * 3;
  for (int f = 0; f < a.frames.Count(); ++f) {
    if (std::memcmp(a.frames.Frame(f), b.frames.Frame(f), n) != 0) return false;
    if (a.frames.DelayCode(f) != b.frames.DelayCode(f)) return false;
  }
  return true;
}

}  // namespace tw::picture::testing
