#pragma once
// The picture model shared by the editor, the importer and every picture file
// reader and writer: screen geometry and depth, transparency, the frame store
// of 50 slots with its delay codes, and the result codes and messages of the
// picture operations.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::picture {

// Result codes of the picture file operations.
enum PicResult : int {
  kPicOk = 0,
  kPicOpenFailed = 2,    // the file cannot be opened
  kPicBadFormat = 4,     // magic, geometry, depth or a count is not acceptable
  kPicReadFailed = 7,    // the file is shorter than its header says, or a read failed
  kPicCreateFailed = 8,  // the file cannot be created
  kPicWriteFailed = 9,   // writing failed part way
  kPicBadArgument = 10,  // a frame index or a size outside the store
};

// User texts (title "애니메이션 편집기" unless the caller says otherwise).
inline constexpr const char* kEditorTitle = "애니메이션 편집기";
inline constexpr const char* kLibraryTitle = "나만의 애니메이션";
inline constexpr const char* kMsgEbaNotFound = "애니메이션 파일을 찾을 수 없습니다.";
inline constexpr const char* kMsgEbaBadFormat = "애니메이션 파일의 포맷을 인식할 수 없습니다. ";
inline constexpr const char* kMsgEbaCannotSave = "애니메이션을 저장할 수 없습니다.";
inline constexpr const char* kMsgImageCannotSave = "이미지를 저장할 수 없습니다.";
inline constexpr const char* kMsgAn1Convert = "AN1 파일을 EBA 파일로 자동 변환합니다.";

// Screen geometry: the picture being edited.
inline constexpr int kDefaultWidth = 120;
inline constexpr int kDefaultHeight = 98;
inline constexpr int kDefaultDepth = 2;
inline constexpr int kMaxFrameWidth = 128;
inline constexpr int kMaxFrameHeight = 98;
inline constexpr int kMinEbaWidth = 80;
inline constexpr int kMinEbaHeight = 60;

struct ScreenGeometry {
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  int depth = kDefaultDepth;  // bits per pixel: 1, 2, 8, 16 or 24
};

bool IsValidDepth(int depth);
// The new-file dialog's name of a depth ("흑백", "4 회색조", ...); "" for others.
const char* DepthName(int depth);

// Transparency: a flag and a colour code (depth 8: a palette code below 256,
// depth 16: a 5-6-5 value; 256 means none), with the colour as RGB.
struct Transparency {
  bool on = false;
  int code = 256;
  std::array<uint8_t, 3> rgb{255, 255, 255};
};

// Frame delays: 100 + 25 * code milliseconds.
inline constexpr int kDefaultDelayCode = 8;
inline int DelayMs(uint8_t code) { return 100 + 25 * code; }
// The code a stored millisecond value reads back as: (ms - 100) / 25,
// truncated toward zero, low eight bits kept.
inline uint8_t DelayCodeFromMs(uint16_t ms) { return static_cast<uint8_t>((int(ms) - 100) / 25); }

// The 48-byte header of an .eba file.
struct EbaHeader {
  uint8_t magic[4];
  int16_t width;
  int16_t height;
  int16_t width2;
  uint8_t depth;
  uint8_t zero11;
  uint16_t colourWord;
  uint16_t zero14;
  uint8_t transparent16;
  uint8_t reserved[31];

  static constexpr size_t kSize = 48;
  void Read(const uint8_t* p);
  void Write(uint8_t* p) const;
};
static_assert(sizeof(EbaHeader) == EbaHeader::kSize);

// The 102-byte timing block that follows it.
struct EbaTimingBlock {
  uint8_t frameCount;
  uint8_t reserved;
  uint16_t delays[50];  // milliseconds

  static constexpr size_t kSize = 102;
  void Read(const uint8_t* p);
  void Write(uint8_t* p) const;
};
static_assert(sizeof(EbaTimingBlock) == EbaTimingBlock::kSize);

// The fixed frame store: 50 slots of up to 128 x 98 RGB triples.
class FrameStore {
 public:
  static constexpr int kSlots = 50;
  static constexpr int kDelayPairs = 255;
  static constexpr size_t kSlotBytes = size_t(kMaxFrameWidth) * kMaxFrameHeight * 3;

  FrameStore();

  int Count() const { return m_count; }
  void SetCount(int count);

  // The triples of slot i; pixel index y * width + x.
  uint8_t* Frame(int i) { return m_pixels.data() + size_t(i) * kSlotBytes; }
  const uint8_t* Frame(int i) const { return m_pixels.data() + size_t(i) * kSlotBytes; }
  // Fills slot i with one colour (new frames are white).
  void Fill(int i, uint8_t r, uint8_t g, uint8_t b);

  uint8_t DelayCode(int i) const { return m_delays[i].code; }
  void SetDelayCode(int i, uint8_t code) { m_delays[i].code = code; }
  uint8_t Spare(int i) const { return m_delays[i].spare; }

  EbaHeader& Header() { return m_header; }
  const EbaHeader& Header() const { return m_header; }
  EbaTimingBlock& Timing() { return m_timing; }
  const EbaTimingBlock& Timing() const { return m_timing; }

 private:
  struct DelayPair {
    uint8_t spare = 0;
    uint8_t code = kDefaultDelayCode;
  };
  std::vector<uint8_t> m_pixels;
  int m_count = 0;
  std::array<DelayPair, kDelayPairs> m_delays{};
  EbaHeader m_header{};
  EbaTimingBlock m_timing{};
};

// What the editor holds: geometry, transparency, the frames and the name of
// the animation's file.
struct Animation {
  ScreenGeometry geometry;
  Transparency transparency;
  FrameStore frames;
  std::string fileName;
  bool modified = false;
};

// A picture decoded to RGB triples, rows top-down (preview, .img, .pht).
struct RgbImage {
  int width = 0;
  int height = 0;
  int depth = 0;
  std::vector<uint8_t> rgb;  // width * height triples
};

}  // namespace tw::picture
