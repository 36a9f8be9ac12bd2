#pragma once
// The legacy one-bit animation files .pca and .pca2 (read only), and the
// conversion of their frames into the two frame layouts older handsets take.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::picture {

// The legacy frame sizes: 0 .pca, 1 .pca2, 2 .an1.
inline constexpr int kLegacyFrameSizes[3] = {612, 768, 2400};
inline constexpr int kLegacyPca = 0;
inline constexpr int kLegacyPca2 = 1;

struct PcaFrameInfo {
  std::string name;    // up to 16 bytes, code page 949
  int16_t delay = 0;
  size_t offset = 0;   // byte offset of the frame record in the file
};

struct PcaIndex {
  int kind = kLegacyPca;
  std::string title;   // up to 32 bytes, code page 949
  int32_t count = 0;
  std::vector<PcaFrameInfo> frames;
};

// 0, kPicOpenFailed (2), kPicBadFormat (4, neither legacy magic or a negative
// count) or kPicReadFailed (7, the file is shorter than its frames).
int ReadPcaIndex(const std::string& path, PcaIndex& index, std::string* message = nullptr);
int ReadPcaIndexFromBytes(const uint8_t* data, size_t size, PcaIndex& index, std::string* message = nullptr);

struct LegacyFrame {
  std::string name;
  int16_t delay = 0;
  std::array<uint8_t, 768> out{};  // the wanted handset layout (the 612-byte one uses the first 612)
};

// Converts the frame record at offset of a legacy file of the kind into the
// 612-byte handset layout (layout 612) or the 768-byte one (any other value).
int ReadLegacyFrame(const std::string& path, size_t offset, int kind, int layout, LegacyFrame& frame,
                    std::string* message = nullptr);
int ReadLegacyFrameFromBytes(const uint8_t* data, size_t size, size_t offset, int kind, int layout,
                             LegacyFrame& frame, std::string* message = nullptr);

}  // namespace tw::picture
