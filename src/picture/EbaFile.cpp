/*
 * Reads, writes and converts animation files for the Animation model. CheckEba checks the header
 * and the file's length and fills an EbaLayout; ApplyEba then sets the animation's geometry,
 * transparency, frame store header, timing, delay codes and decoded frames. LoadEbaFromBytes and
 * ReadEbaFrameFromBytes share CheckEba, and ImportAn1FromBytes builds a header and timing block of
 * its own so that it can go through ApplyEba too. BuildEba works the other way: it overwrites the
 * frame store's header and timing block from the animation, then encodes each frame after them,
 * and SaveEba writes those bytes.
 */
#include "picture/EbaFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/Trace.h"
#include "picture/PictureIo.h"
#include "picture/PixelCodes.h"

namespace tw::picture {
namespace {

constexpr uint8_t kEbaMagic[4] = {0x41, 0x4E, 0x49, 0x20};
// Frames normally start right after the header and timing block; the "XX" marker moves colour
// frames two bytes further on.
constexpr size_t kEbaFramesAt = EbaHeader::kSize + EbaTimingBlock::kSize;  // 150

// Where the frames of a checked .eba header lie in the file.
struct EbaLayout {
  EbaHeader header{};
  EbaTimingBlock timing{};
  size_t frameSize = 0;
  // Defaults to the unmarked position, so colour files without the marker are read from 150.
  size_t firstFrame = kEbaFramesAt;
  int count = 0;
};

// Checks the header and the file's length. Depths 1 and 2 keep their frames at
// 150; depths 8, 16 and 24 are written with "XX" at 150 and the frames at 152,
// and colour files without the marker (frames at 150) are read too.
int CheckEba(const uint8_t* data, size_t size, EbaLayout& l, std::string* message) {
  // Both blocks are read from these bytes, so a shorter file is rejected before either Read runs.
  if (size < kEbaFramesAt) {
    SetMessage(message, std::string(kMsgEbaBadFormat) + "(file shorter than the 150-byte header)");
    return kPicBadFormat;
  }
  l.header.Read(data);
  l.timing.Read(data + EbaHeader::kSize);
  const EbaHeader& h = l.header;
  // Only the first three magic bytes are compared. Capping frameCount at the store's slots keeps
  // every index ApplyEba uses within the store.
  if (std::memcmp(h.magic, kEbaMagic, 3) != 0 || h.width < kMinEbaWidth || h.width > kMaxFrameWidth ||
      h.height < kMinEbaHeight || h.height > kMaxFrameHeight || !IsValidDepth(h.depth) ||
      l.timing.frameCount > FrameStore::kSlots) {
    SetMessage(message, kMsgEbaBadFormat);
    return kPicBadFormat;
  }
  l.count = l.timing.frameCount;
  l.frameSize = FrameDataSize(h.width, h.height, h.depth);
  // The "XX" our writer puts before colour frames tells where they start.
  if (h.depth >= 8 && size >= kEbaFramesAt + 2 && data[150] == 'X' && data[151] == 'X') l.firstFrame = kEbaFramesAt + 2;
  // A count of 0 needs only firstFrame bytes, so a file holding just the header is accepted with
  // no frames.
  const size_t need = l.firstFrame + size_t(l.count) * l.frameSize;
  if (size < need) {
    SetMessage(message, std::string(kMsgEbaBadFormat) + "(" + std::to_string(l.count) + " frames need " +
                            std::to_string(need) + " bytes, the file has " + std::to_string(size) + ")");
    // A truncated file gives kPicReadFailed rather than kPicBadFormat, which keeps it apart from a
    // malformed header.
    return kPicReadFailed;
  }
  return kPicOk;
}

// Steps common to .eba and converted .an1 files: geometry, transparency,
// delay codes, frames. Nothing here can fail: the caller checked the sizes.
void ApplyEba(const EbaHeader& h, const EbaTimingBlock& t, const uint8_t* frames, size_t stride, int count,
              Animation& anim) {
  anim.geometry = ScreenGeometry{h.width, h.height, h.depth};
  Transparency& tr = anim.transparency;
  // Depths 1 and 24 leave the transparency untouched. Depth 16 without the flag keeps the old
  // colour and code.
  if (h.depth == 2) {
    tr.on = false;
    tr.rgb = {255, 255, 255};
  } else if (h.depth == 8) {
    // A colourWord below 256 is an 8-bit colour code. 256, which BuildEba writes when transparency
    // is off, means none.
    if (h.colourWord < 256) {
      Decode332(uint8_t(h.colourWord), tr.rgb.data());
      tr.code = h.colourWord;
      tr.on = true;
    } else {
      tr.rgb = {255, 255, 255};
      tr.on = false;
    }
  } else if (h.depth == 16) {
    if (h.transparent16 == 1) {
      Decode565(h.colourWord, tr.rgb.data());
      tr.code = h.colourWord;
      tr.on = true;
    } else {
      tr.on = false;
    }
  }
  FrameStore& fs = anim.frames;
  fs.Header() = h;
  fs.Timing() = t;
  // The count is set before any frame or delay code is written.
  fs.SetCount(count);
  const size_t pixels = size_t(h.width) * size_t(h.height);
  for (int i = 0; i < count; ++i) {
    // The file stores delays in milliseconds; the store keeps them as delay codes.
    fs.SetDelayCode(i, DelayCodeFromMs(t.delays[i]));
    DecodePixels(frames + size_t(i) * stride, pixels, h.depth, CodeOrder::Eba, fs.Frame(i));
  }
  // ImportAn1 sets this back to true after a successful conversion.
  anim.modified = false;
}

}  // namespace

// ApplyEba runs only after CheckEba succeeds, so a failed load leaves the animation unchanged.
int LoadEbaFromBytes(const uint8_t* data, size_t size, Animation& anim, std::string* message) {
  EbaLayout l;
  const int r = CheckEba(data, size, l, message);
  if (r != kPicOk) return r;
  ApplyEba(l.header, l.timing, data + l.firstFrame, l.frameSize, l.count, anim);
  return kPicOk;
}

int LoadEba(const std::string& path, Animation& anim, std::string* message) {
  std::vector<uint8_t> data;
  if (ReadPictureFile(path, data, kMaxHandsetFileBytes) != kPicOk) {
    SetMessage(message, kMsgEbaNotFound);
    return kPicOpenFailed;
  }
  const int r = LoadEbaFromBytes(data.data(), data.size(), anim, message);
  // fileName changes only when the load succeeds.
  if (r == kPicOk) anim.fileName = path;
  Trace("[MAN] LoadEba %s -> %d\n", path.c_str(), r);
  return r;
}

// Bad geometry returns before the store is touched. Otherwise the store's header and timing block
// are overwritten in place, which is why the animation is not const.
int BuildEba(Animation& anim, std::vector<uint8_t>& out) {
  const ScreenGeometry& g = anim.geometry;
  if (g.width < kMinEbaWidth || g.width > kMaxFrameWidth || g.height < kMinEbaHeight ||
      g.height > kMaxFrameHeight || !IsValidDepth(g.depth))
    return kPicBadArgument;
  FrameStore& fs = anim.frames;
  const Transparency& tr = anim.transparency;
  EbaHeader& h = fs.Header();
  h = EbaHeader{};
  std::memcpy(h.magic, kEbaMagic, 4);
  h.width = int16_t(g.width);
  h.height = int16_t(g.height);
  h.width2 = int16_t(g.width);
  h.depth = uint8_t(g.depth);
  // Depth 2 always writes 4 and depth 8 writes the transparent code only when transparency is on.
  // Depth 16 always writes the code and stores the on/off state in a separate flag.
  h.colourWord = 256;
  if (g.depth == 2) h.colourWord = 4;
  if (g.depth == 8 && tr.on) h.colourWord = uint16_t(tr.code);
  if (g.depth == 16) {
    h.colourWord = uint16_t(tr.code);
    h.transparent16 = tr.on ? 1 : 0;
  }
  EbaTimingBlock& t = fs.Timing();
  t = EbaTimingBlock{};
  const int count = fs.Count();
  t.frameCount = uint8_t(count);
  for (int i = 0; i < count; ++i) t.delays[i] = uint16_t(DelayMs(fs.DelayCode(i)));

  const size_t frameSize = FrameDataSize(g.width, g.height, g.depth);
  // This matches where CheckEba expects marked colour frames.
  const size_t first = g.depth >= 8 ? kEbaFramesAt + 2 : kEbaFramesAt;
  // The buffer is zero-filled, so header bytes and frame areas that are not written stay zero.
  out.assign(first + size_t(count) * frameSize, 0);
  h.Write(out.data());
  t.Write(out.data() + EbaHeader::kSize);
  if (g.depth >= 8) {
    out[150] = 'X';
    out[151] = 'X';
  }
  const size_t pixels = size_t(g.width) * size_t(g.height);
  for (int i = 0; i < count; ++i)
    EncodePixels(fs.Frame(i), pixels, g.depth, CodeOrder::Eba, out.data() + first + size_t(i) * frameSize);
  return kPicOk;
}

int SaveEba(const std::string& path, Animation& anim) {
  std::vector<uint8_t> bytes;
  const int r = BuildEba(anim, bytes);
  if (r != kPicOk) return r;
  const int saved = SavePictureFile(path, bytes);
  if (saved == kPicOk) anim.modified = false;
  return saved;
}

// For example, "a/B.AN1" gives "a/B.eba", "x.gif" gives "x.gif.eba", and "ab" gives "ab.eba".
std::string An1ToEbaName(const std::string& path) {
  if (path.size() >= 4) {
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".an1") return path.substr(0, path.size() - 4) + ".eba";
  }
  return path + ".eba";
}

int ImportAn1FromBytes(const uint8_t* data, size_t size, Animation& anim, std::string* message, int* dropped) {
  // The stride between .an1 frames is fixed whatever the depth.
  constexpr size_t kRecord = 2400;
  if (dropped) *dropped = 0;
  // Byte 5 holds 2 or 4, which is halved into depth 1 or 2. Bytes 6 and 7 hold the delay entry
  // count and the frame count, each at most 128.
  if (size < 8 || data[0] != 0x61 || data[1] != 0x6E || data[2] != 0x31 || (data[5] != 2 && data[5] != 4) ||
      data[6] > 128 || data[7] > 128) {
    SetMessage(message, kMsgEbaBadFormat);
    return kPicBadFormat;
  }
  const int entries = data[6];
  const int frames = data[7];
  // For example, 3 entries and 2 frames need 8 + 6 + 4800 = 4814 bytes. Dropped frames are counted
  // too, so the file must hold all of them.
  const size_t need = 8 + 2 * size_t(entries) + kRecord * size_t(frames);
  if (size < need) {
    SetMessage(message, std::string(kMsgEbaBadFormat) + "(" + std::to_string(frames) + " frames need " +
                            std::to_string(need) + " bytes, the file has " + std::to_string(size) + ")");
    return kPicReadFailed;
  }
  EbaHeader h{};
  std::memcpy(h.magic, kEbaMagic, 4);
  h.width = 120;
  h.height = 80;
  h.width2 = 120;
  h.depth = uint8_t(data[5] / 2);
  h.colourWord = h.depth == 2 ? 4 : 256;
  const int kept = std::min(frames, int(FrameStore::kSlots));
  EbaTimingBlock t{};
  // Each delay entry is two bytes and its second byte is the delay code. Entries beyond the kept
  // frames are ignored.
  t.frameCount = uint8_t(kept);
  // Frames without a delay entry get the default 300 ms.
  for (int i = 0; i < kept; ++i)
    t.delays[i] = uint16_t(i < entries ? DelayMs(data[8 + 2 * i + 1]) : DelayMs(kDefaultDelayCode));
  if (dropped) *dropped = frames - kept;
  // Frame data starts right after the delay entries.
  ApplyEba(h, t, data + 8 + 2 * size_t(entries), kRecord, kept, anim);
  return kPicOk;
}

int ImportAn1(const std::string& path, Animation& anim, std::string* message, int* dropped) {
  std::vector<uint8_t> data;
  if (ReadPictureFile(path, data, kMaxHandsetFileBytes) != kPicOk) {
    SetMessage(message, kMsgEbaNotFound);
    return kPicOpenFailed;
  }
  const int r = ImportAn1FromBytes(data.data(), data.size(), anim, message, dropped);
  if (r == kPicOk) {
    // The animation takes the .eba name, not the .an1 path it came from.
    anim.fileName = An1ToEbaName(path);
    anim.modified = true;  // nothing is written until the user saves
  }
  return r;
}

int ReadEbaFrameFromBytes(const uint8_t* data, size_t size, int index, RgbImage& out, std::string* message) {
  EbaLayout l;
  const int r = CheckEba(data, size, l, message);
  if (r != kPicOk) return r;
  // The index is checked against the header's count, which CheckEba has already confirmed the file
  // holds.
  if (index < 0 || index >= l.count) {
    SetMessage(message, "frame " + std::to_string(index) + " is not in the file (" + std::to_string(l.count) +
                            " frames)");
    return kPicBadArgument;
  }
  out.width = l.header.width;
  out.height = l.header.height;
  out.depth = l.header.depth;
  const size_t pixels = size_t(out.width) * size_t(out.height);
  // The output is sized at 3 bytes per pixel before decoding writes into it.
  out.rgb.assign(pixels * 3, 0);
  DecodePixels(data + l.firstFrame + l.frameSize * size_t(index), pixels, out.depth, CodeOrder::Eba,
               out.rgb.data());
  return kPicOk;
}

int ReadEbaFrame(const std::string& path, int index, RgbImage& out, std::string* message) {
  std::vector<uint8_t> data;
  if (ReadPictureFile(path, data, kMaxHandsetFileBytes) != kPicOk) {
    SetMessage(message, kMsgEbaNotFound);
    return kPicOpenFailed;
  }
  return ReadEbaFrameFromBytes(data.data(), data.size(), index, out, message);
}

}  // namespace tw::picture
