#pragma once
// Display forms of phone numbers.
#include <string>
#include <string_view>

namespace tw {

// The number with dashes after its area or carrier prefix and in its local
// part ("0111234567" gives "011-123-4567"); at most 32 characters.
std::string FormatNumber(std::string_view digits);

}  // namespace tw
