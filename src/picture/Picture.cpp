/*
 * Owns the pixel buffer of Picture; Allocate, Clear and Swap keep width, height and stride in step
 * with that buffer.
 */
#include "picture/Picture.h"

#include <cstring>
#include <new>
#include <utility>

namespace tw::picture {

bool Picture::Allocate(int w, int h) {
  // Clearing first means any failure leaves an empty picture.
  Clear();
  if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > kMaxPicturePixels) return false;
  // Example: width 5 uses 15 bytes and gets a stride of 16; only that padding is zeroed.
  const size_t s = PictureStride(w);
  m_bits.reset(new (std::nothrow) uint8_t[s * size_t(h)]);
  if (!m_bits) return false;
  width = w;
  height = h;
  stride = s;
  const size_t used = size_t(w) * 3;
  if (used < s)
    for (int y = 0; y < h; ++y) std::memset(Row(y) + used, 0, s - used);
  return true;
}

void Picture::Clear() {
  m_bits.reset();
  width = height = 0;
  stride = 0;
  reducedDepth = 0;
}

void Picture::Swap(Picture& other) {
  std::swap(width, other.width);
  std::swap(height, other.height);
  std::swap(stride, other.stride);
  std::swap(reducedDepth, other.reducedDepth);
  std::swap(m_bits, other.m_bits);
}

}  // namespace tw::picture
