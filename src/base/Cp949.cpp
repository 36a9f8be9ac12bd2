/*
 * Converts text between CP949 and UTF-8 through iconv, with one static converter per direction
 * whose mutex serialises use of its descriptor. Convert pushes the input through a 256-byte
 * buffer, appends the replacement text for each bad sequence and skips past it, then flushes the
 * converter's shift state at the end. FieldText cuts a fixed-width field at its first zero byte.
 */
#include "base/Cp949.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace tw {
namespace {

// iconv descriptors are not thread-safe; one per direction, guarded.
struct Converter {
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  iconv_t cd;
  std::mutex mutex;
};

std::string Convert(Converter& conv, std::string_view in, const char* replacement, size_t badStep) {
  std::string out;
  // When iconv_open failed, the input comes back unchanged rather than converted.
  if (conv.cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::lock_guard<std::mutex> lock(conv.mutex);
  // Resetting the state first keeps a previous call's leftover shift state out of this conversion.
  iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  out.reserve(in.size() * 2 + 4);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[256];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(conv.cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, size_t(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means the buffer filled; its bytes were already appended, so the loop carries
      // on with an empty buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an invalid or truncated sequence; replace and skip.
      out.append(replacement);
      size_t step = badStep;
      if (errno == EILSEQ && badStep == 0) {
        // UTF-8 input: skip one whole character.
        unsigned char c = static_cast<unsigned char>(*src);
        // For UTF-8 the lead byte gives the character length: 0xEA gives 3, 0xF0 gives 4, and a
        // continuation byte or 0xF8 and above gives 1.
        step = (c < 0xC0 || c >= 0xF8) ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      }
      // The step is clamped so it never runs past the end of the input.
      if (step == 0 || step > srcLeft) step = srcLeft < 1 ? srcLeft : 1;
      // A sequence cut off at the end of the input (EINVAL) takes the whole rest, so one
      // replacement stands for it.
      if (errno == EINVAL) step = srcLeft;
      src += step;
      srcLeft -= step;
      iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buf;
  size_t dstLeft = sizeof buf;
  // The flush call writes any pending shift sequence after the last character.
  iconv(conv.cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, size_t(dst - buf));
  return out;
}

}  // namespace

std::string Cp949ToUtf8(std::string_view cp949) {
  static Converter conv("UTF-8", "CP949");
  return Convert(conv, cp949, "\xEF\xBF\xBD", 1);
}

std::string Utf8ToCp949(std::string_view utf8) {
  static Converter conv("CP949", "UTF-8");
  return Convert(conv, utf8, "?", 0);
}

std::string FieldText(const void* field, size_t width) {
  const char* p = static_cast<const char*>(field);
  const void* zero = std::memchr(p, 0, width);
  size_t n = zero ? size_t(static_cast<const char*>(zero) - p) : width;
  return std::string(p, n);
}

}  // namespace tw
