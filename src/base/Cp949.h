#pragma once
// Code page 949 (Korean) text at the edges: every text the handset and the
// stored files carry is CP949; widgets, the terminal and JSON use UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// Converts CP949 bytes to UTF-8. Byte sequences that are not valid CP949 become U+FFFD.
std::string Cp949ToUtf8(std::string_view cp949);
// Converts UTF-8 to CP949. Characters CP949 cannot hold become '?'.
std::string Utf8ToCp949(std::string_view utf8);

// A fixed-width CP949 field that ends at its first zero byte (or at its width).
std::string FieldText(const void* field, size_t width);

}  // namespace tw
