#pragma once
// The working picture of picture import: 24 bits per pixel in device-
// independent-bitmap order (rows bottom-up, each pixel blue, green, red, rows
// padded to a multiple of four bytes).
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tw::picture {

// Largest picture the import readers accept (8192 x 8192).
inline constexpr uint64_t kMaxPicturePixels = uint64_t(8192) * 8192;

inline size_t PictureStride(int width) { return ((size_t(width) * 24 + 31) / 32) * 4; }

// For readers that scale while they read: gets the picture's size and gives
// the new size; false refuses the picture (too large).
using ChooseSize = bool (*)(void* context, int width, int height, int& newWidth, int& newHeight);

class Picture {
 public:
  int32_t width = 0;
  int32_t height = 0;
  size_t stride = 0;
  int reducedDepth = 0;  // the depth it was last reduced to, 0 when never

  // Makes an uninitialised w x h buffer with zeroed row padding; false when
  // the size is not positive or above kMaxPicturePixels, or memory is short.
  bool Allocate(int w, int h);
  void Clear();
  bool Empty() const { return !m_bits || width <= 0 || height <= 0; }

  uint8_t* Bits() { return m_bits.get(); }
  const uint8_t* Bits() const { return m_bits.get(); }
  // Buffer row y (0 is the bottom row of the picture).
  uint8_t* Row(int y) { return m_bits.get() + size_t(y) * stride; }
  const uint8_t* Row(int y) const { return m_bits.get() + size_t(y) * stride; }
  size_t Bytes() const { return stride * size_t(height); }
  void Swap(Picture& other);

 private:
  std::unique_ptr<uint8_t[]> m_bits;
};

}  // namespace tw::picture
