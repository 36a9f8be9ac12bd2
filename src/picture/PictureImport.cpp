/*
 * Brings an image file onto an animation frame. LoadPicture picks a reader by extension and yields
 * the working picture, bottom-up in blue, green, red; PlacePicture works out its size and offset
 * on the screen, then ScalePicture, AdjustPicture, DitherPicture and ReducePicture change it in
 * place in that order. ImportPicture either lets the .jpg, .bmp and .gif readers scale while
 * reading through ChoosePlacement, or loads and fits the whole picture, then copies it top-down in
 * red, green, blue onto the frame, cropped at the screen's edges. WritePictureImg and
 * ConvertBmpToImg write a picture out as a two-bit .img.
 */
#include "picture/PictureImport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "base/Trace.h"
#include "picture/BmpReader.h"
#include "picture/GifReader.h"
#include "picture/ImgFile.h"
#include "picture/JpegReader.h"
#include "picture/PictureIo.h"
#include "picture/PixelCodes.h"

namespace tw::picture {
namespace {

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory, so there is no extension; the result keeps
  // its dot, e.g. "a/B.JPG" gives ".jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// An RGB picture (rows top-down) into the working picture's order.
bool PictureFromRgb(const RgbImage& img, Picture& pic) {
  if (!pic.Allocate(img.width, img.height)) return false;
  for (int r = 0; r < img.height; ++r) {
    const uint8_t* src = img.rgb.data() + size_t(r) * size_t(img.width) * 3;
    // Source row r is buffer row height - 1 - r, and red and blue swap places.
    uint8_t* dst = pic.Row(img.height - 1 - r);
    for (int x = 0; x < img.width; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return true;
}

}  // namespace

const char* SizeModeName(int mode) {
  switch (mode) {
    case kFitLargerSide: return "큰쪽에 맞춤";
    case kFitSmallerSide: return "작은쪽에 맞춤";
    case kFitBox: return "네모크기에 맞춤";
    default: return "";
  }
}

const char* PositionName(int position) {
  switch (position) {
    case kPlaceTopLeft: return "왼쪽/위쪽";
    case kPlaceCentre: return "가운데";
    case kPlaceBottomRight: return "오른쪽/아래쪽";
    default: return "";
  }
}

int LoadPicture(const std::string& path, Picture& pic, std::string* status) {
  std::string s;
  int r;
  const std::string ext = LowerExtension(path);
  if (ext == ".bmp") {
    r = ReadBmpFile(path, pic, s);
  } else if (ext == ".gif") {
    r = ReadGifFile(path, pic, s);
  } else if (ext == ".jpg") {
    r = ReadJpegFile(path, pic, s);
  } else if (ext == ".img") {
    RgbImage img;
    // The .img reader's result is folded into the other readers' 0 or 1.
    r = ReadImg(path, img, &s) == kPicOk ? 0 : 1;
    if (r == 0 && !PictureFromRgb(img, pic)) {
      r = 1;
      s = kMsgNoMemory;
    }
    if (r == 0) s = "OK";
  } else {
    pic.Clear();
    if (status) *status = "unsupported extension";
    return kLoadBadExtension;
  }
  if (status) *status = s;
  Trace("[MAN] LoadPicture %s -> %d %s\n", path.c_str(), r, s.c_str());
  if (r != 0) {
    // Any reader failure leaves the picture empty.
    pic.Clear();
    return kLoadReaderFailed;
  }
  return kLoadOk;
}

Placement PlacePicture(int pw, int ph, int W, int H, int sizeMode, int position) {
  Placement p;
  // A zero or negative picture size gives the all-zero placement.
  if (pw <= 0 || ph <= 0) return p;
  // pw / W > ph / H, compared exactly.
  const bool wider = int64_t(pw) * H > int64_t(ph) * W;
  const auto byWidth = [&] {
    p.width = W;
    p.height = int(int64_t(W) * ph / pw);
  };
  const auto byHeight = [&] {
    p.height = H;
    p.width = int(int64_t(H) * pw / ph);
  };
  if (sizeMode == kFitSmallerSide) {
    wider ? byHeight() : byWidth();
  } else if (sizeMode == kFitBox) {
    p.width = W;
    p.height = H;
  } else {
    // Any mode other than the smaller side or the box fits the larger side.
    wider ? byWidth() : byHeight();
  }
  // Top-left, and any unknown position, keeps x and y at 0.
  if (position == kPlaceCentre) {
    p.x = (W - p.width) / 2;
    p.y = (H - p.height) / 2;
  } else if (position == kPlaceBottomRight) {
    p.x = W - p.width;
    p.y = H - p.height;
  }
  return p;
}

bool ScalePicture(Picture& pic, int width, int height) {
  Picture out;
  // A zero size leaves nothing to place, which counts as success.
  if (width <= 0 || height <= 0) {
    pic.Clear();
    return true;  // nothing to place
  }
  if (pic.Empty() || !out.Allocate(width, height)) return false;
  std::vector<size_t> column(static_cast<size_t>(width));
  // Source byte offset of each target column, computed once. Example: 3 columns scaled to 2,
  // target 1 takes source 3 * 1 / 2 = 1, offset 3.
  for (int x = 0; x < width; ++x) column[size_t(x)] = size_t(int64_t(pic.width) * x / width) * 3;
  for (int y = 0; y < height; ++y) {
    // Both buffers run bottom-up, so mapping buffer rows directly keeps the picture upright.
    const uint8_t* src = pic.Row(int(int64_t(pic.height) * y / height));
    uint8_t* dst = out.Row(y);
    for (int x = 0; x < width; ++x, dst += 3) std::memcpy(dst, src + column[size_t(x)], 3);
  }
  out.reducedDepth = 0;
  pic.Swap(out);
  return true;
}

uint8_t AdjustByte(int v, int brightness, int contrast) {
  // Below 128 the contrast is added and capped at 128; from 128 up it is subtracted and floored at
  // 128. Example: v 100, brightness 10, contrast 20 gives 128; v 200, contrast -20 gives 220.
  int t = v + brightness;
  if (t < 128)
    t = std::clamp(t + contrast, 0, 128);
  else
    t = std::clamp(t - contrast, 128, 255);
  return uint8_t(t);
}

void AdjustPicture(Picture& pic, int brightness, int contrast) {
  if (pic.Empty()) return;
  uint8_t table[256];
  // The mapping is the same for every byte, so it is built once for all 256 values.
  for (int v = 0; v < 256; ++v) table[v] = AdjustByte(v, brightness, contrast);
  uint8_t* p = pic.Bits();
  const size_t n = pic.Bytes();
  for (size_t i = 0; i < n; ++i) p[i] = table[p[i]];  // row padding included
}

void DitherPicture(Picture& pic) {
  if (pic.Empty()) return;
  const int w = pic.width;
  // value holds the current row's luminance plus the error passed down; carry collects error for
  // the next row and is cleared as it is read.
  std::vector<int> value(static_cast<size_t>(w)), carry(static_cast<size_t>(w), 0);
  for (int y = 0; y < pic.height; ++y) {
    uint8_t* row = pic.Row(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* px = row + 3 * x;
      value[size_t(x)] = Luminance(px[2], px[1], px[0]) + carry[size_t(x)];
      carry[size_t(x)] = 0;
    }
    const auto put = [&](int x, int level) { std::memset(row + 3 * x, level, 3); };
    // The first pixel of each row is only thresholded to black or white and passes on no error.
    put(0, value[0] > 128 ? 255 : 0);
    for (int x = 1; x < w; ++x) {
      const int v = value[size_t(x)];
      int level, error;
      // Four levels: 0, 128, 192, 255. Example: v 170 gives 192 and error -22, of which the next
      // pixel gets (-154) >> 4 = -10.
      if (v >= 207) {
        level = 255;
        error = v - 255;
      } else if (v >= 153) {
        level = 192;
        error = v - 192;
      } else if (v >= 89) {
        level = 128;
        error = v - 128;
      } else {
        level = 0;
        error = v;
      }
      put(x, level);
      if (x == w - 1) break;  // the last pixel passes on no error
      // Error goes 7/16 to the right and 3/16, 5/16 and 1/16 to the row below, from below-left to
      // below-right.
      value[size_t(x) + 1] += (error * 7) >> 4;
      carry[size_t(x) - 1] += (error * 3) >> 4;
      carry[size_t(x)] += (error * 5) >> 4;
      carry[size_t(x) + 1] += (error * 1) >> 4;
    }
  }
}

void ReducePicture(Picture& pic, int depth) {
  if (pic.Empty()) return;
  // Keeps the masked top bits, but a value whose masked bits are all set becomes 255: 0xE5 under
  // 0xE0 gives 255, 0xA7 gives 0xA0.
  const auto keep = [](uint8_t v, uint8_t mask) -> uint8_t { return (v & mask) == mask ? 255 : uint8_t(v & mask); };
  for (int y = 0; y < pic.height; ++y) {
    uint8_t* p = pic.Row(y);
    for (int x = 0; x < pic.width; ++x, p += 3) {
      switch (depth) {
        // Bytes are blue, green, red, so p[2] is the red component.
        case 1: std::memset(p, Luminance(p[2], p[1], p[0]) <= 128 ? 0 : 255, 3); break;
        case 2: std::memset(p, GreyLevel(p[2]), 3); break;
        case 8:
          p[2] = keep(p[2], 0xE0);
          p[1] = keep(p[1], 0xE0);
          p[0] = keep(p[0], 0xC0);
          break;
        case 16:
          p[2] = keep(p[2], 0xF8);
          p[1] = keep(p[1], 0xFC);
          p[0] = keep(p[0], 0xF8);
          break;
        default: break;
      }
    }
  }
  pic.reducedDepth = depth;
}

namespace {
// Steps 2 to 4 of fitting, on a picture already scaled.
void AdjustAndReduce(Picture& pic, int brightness, int contrast, int depth) {
  // Adjusting before dithering lets the dither work on the adjusted luminance.
  AdjustPicture(pic, brightness, contrast);
  if (depth == 1 || depth == 2) DitherPicture(pic);
  ReducePicture(pic, depth);
}

struct PlaceJob {
  const ScreenGeometry* geometry;
  const ImportSettings* settings;
  Placement placement;
};

bool ChoosePlacement(void* context, int width, int height, int& newWidth, int& newHeight) {
  auto* job = static_cast<PlaceJob*>(context);
  job->placement = PlacePicture(width, height, job->geometry->width, job->geometry->height, job->settings->sizeMode,
                                job->settings->position);
  newWidth = job->placement.width;
  newHeight = job->placement.height;
  // Negative sizes count as 0 here; false makes the reader refuse the picture as too large.
  return uint64_t(std::max(newWidth, 0)) * uint64_t(std::max(newHeight, 0)) <= kMaxPicturePixels;
}
}  // namespace

bool FitPicture(Picture& pic, int width, int height, int brightness, int contrast, int depth) {
  if (!ScalePicture(pic, width, height)) return false;
  AdjustAndReduce(pic, brightness, contrast, depth);
  return true;
}

int ImportPicture(Animation& anim, int frameIndex, const std::string& path, const ImportSettings& settings,
                  std::string* message, std::string* status) {
  if (frameIndex < 0 || frameIndex >= FrameStore::kSlots) {
    SetMessage(message, "frame " + std::to_string(frameIndex) + " is outside the frame store");
    return kPicBadArgument;
  }
  const ScreenGeometry& g = anim.geometry;
  Picture pic;
  Placement pl;
  const std::string ext = LowerExtension(path);
  if (ext == ".jpg" || ext == ".bmp" || ext == ".gif") {
    // These are scaled while they are read: the same pixels as reading the
    // whole picture and scaling it, without holding the whole picture.
    PlaceJob job{&g, &settings, {}};
    std::string s;
    int r;
    if (ext == ".jpg") {
      r = ReadJpegFileScaled(path, ChoosePlacement, &job, pic, s);
    } else {
      std::vector<uint8_t> data;
      // The .bmp and .gif readers work on memory, so the whole file is read first, up to
      // kMaxImportFileBytes.
      if (ReadPictureFile(path, data, kMaxImportFileBytes) != kPicOk) {
        r = 1;
        s = ext == ".bmp" ? "Can't open file for reading :\n" + path : "Cant open GIF :\n" + path;
      } else if (ext == ".bmp") {
        r = ReadBmpScaled(data.data(), data.size(), ChoosePlacement, &job, pic, s);
      } else {
        r = ReadGifScaled(data.data(), data.size(), path, ChoosePlacement, &job, pic, s);
      }
    }
    if (status) *status = s;
    Trace("[MAN] ImportPicture %s -> %d %s\n", path.c_str(), r, s.c_str());
    if (r != 0) {
      SetMessage(message, kMsgCannotRead);
      return kImportUnreadable;
    }
    // job.placement is whatever ChoosePlacement last stored.
    pl = job.placement;
    // The picture is already scaled, so only steps 2 to 4 remain.
    AdjustAndReduce(pic, settings.brightness, settings.contrast, g.depth);
  } else {
    // .img and every other extension come here; LoadPicture rejects the unknown ones.
    const int loaded = LoadPicture(path, pic, status);
    if (loaded == kLoadBadExtension) {
      SetMessage(message, kMsgNotPicture);
      return kImportBadExtension;
    }
    if (loaded != kLoadOk) {
      SetMessage(message, kMsgCannotRead);
      return kImportUnreadable;
    }
    pl = PlacePicture(pic.width, pic.height, g.width, g.height, settings.sizeMode, settings.position);
    if (!FitPicture(pic, pl.width, pl.height, settings.brightness, settings.contrast, g.depth)) {
      SetMessage(message, kMsgNoMemory);
      return kImportTooLarge;
    }
  }
  uint8_t* frame = anim.frames.Frame(frameIndex);
  for (int y = 0; y < pic.height; ++y) {
    // Buffer row y counts from the bottom. Example: a 64-row picture placed at y 17 paints buffer
    // row 0 onto screen row 80.
    const int sy = pl.y + (pic.height - 1 - y);
    if (sy < 0 || sy >= g.height) continue;
    const uint8_t* src = pic.Row(y);
    for (int x = 0; x < pic.width; ++x) {
      const int sx = pl.x + x;
      // Columns outside the screen, as with a negative x from centring, are skipped.
      if (sx < 0 || sx >= g.width) continue;
      uint8_t* dst = frame + (size_t(sy) * size_t(g.width) + size_t(sx)) * 3;
      // The frame is red, green, blue; the picture is blue, green, red.
      dst[0] = src[3 * x + 2];
      dst[1] = src[3 * x + 1];
      dst[2] = src[3 * x];
    }
  }
  anim.modified = true;
  return kImportOk;
}

int WritePictureImg(const Picture& pic, const std::string& path) {
  if (pic.Empty()) return kPicBadArgument;
  // BuildImg takes top-down RGB, so the working order is undone first.
  std::vector<uint8_t> rgb(size_t(pic.width) * size_t(pic.height) * 3);
  for (int r = 0; r < pic.height; ++r) {
    const uint8_t* src = pic.Row(pic.height - 1 - r);
    uint8_t* dst = rgb.data() + size_t(r) * size_t(pic.width) * 3;
    for (int x = 0; x < pic.width; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  std::vector<uint8_t> bytes;
  const int r = BuildImg(rgb.data(), pic.width, pic.height, 2, bytes);
  return r != kPicOk ? r : SavePictureFile(path, bytes);
}

std::string ImgNameFor(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // Example: "a.d/pic" becomes "a.d/pic.img", and "a/b.bmp" becomes "a/b.img".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".img";
  return path.substr(0, dot) + ".img";
}

int ConvertBmpToImg(const std::string& path, std::string* message, std::string* outPath) {
  const std::string out = ImgNameFor(path);
  // The name is reported before loading, so the caller has it on failure too.
  if (outPath) *outPath = out;
  Picture pic;
  // LoadPicture accepts any of its extensions here, not only .bmp.
  if (LoadPicture(path, pic) != kLoadOk) {
    SetMessage(message, kMsgConvertUnreadable);
    return kLoadReaderFailed;
  }
  if (pic.width > kMaxFrameWidth || pic.height > kMaxFrameHeight) {
    SetMessage(message, kMsgConvertTooLarge);
    return kImportTooLarge;
  }
  const int r = WritePictureImg(pic, out);
  if (r != kPicOk) SetMessage(message, kMsgImageCannotSave);
  return r;
}

}  // namespace tw::picture
