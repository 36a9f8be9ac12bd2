/*
 * Adds dashes to a phone number for display. The input is cut to 32 characters, and its leading
 * run of digits (dashes dropped) is split into a known prefix and a local part. Anything from the
 * first other character on is kept as a tail of digits and uppercased P and T. The result is cut
 * back to 32. For example, "0111234567" matches "011", leaving the seven digits "1234567", which
 * gives "011-123-4567".
 */
#include "phonebook/FormatNumber.h"

namespace tw {
namespace {

constexpr size_t kMaxOut = 32;
const char* const kThreeDigit[] = {"001", "002", "008", "011", "012", "015", "016", "017", "018", "019", "031", "032", "033",
                                   "041", "042", "043", "051", "052", "053", "054", "055", "061", "062", "063", "064"};
const char* const kFiveDigit[] = {"00700", "00770", "00300"};

bool StartsWith(const std::string& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace

std::string FormatNumber(std::string_view digits) {
  std::string_view in = digits.substr(0, kMaxOut);
  std::string main, tail;
  size_t i = 0;
  for (; i < in.size(); ++i) {
    char c = in[i];
    if (c == '-') continue;
    if (c < '0' || c > '9') break;
    main += c;
  }
  for (; i < in.size(); ++i) {
    char c = in[i];
    if (c >= '0' && c <= '9') tail += c;
    else if (c == 'p' || c == 'P') tail += 'P';
    else if (c == 't' || c == 'T') tail += 'T';
  }

  // "02" is checked before the table, so it never picks up a longer three-digit match. The
  // five-digit prefixes are tried only when no three-digit one fits.
  std::string prefix;
  bool longPrefix = false;
  if (StartsWith(main, "02")) {
    prefix = "02";
  } else {
    for (const char* p : kThreeDigit)
      if (StartsWith(main, p)) {
        prefix = p;
        break;
      }
    if (prefix.empty()) {
      for (const char* p : kFiveDigit)
        if (StartsWith(main, p)) {
          prefix = p;
          longPrefix = true;
          break;
        }
    }
  }

  std::string out;
  size_t dashes = 0;
  // With "0111234567", in.size() is 10, so both dashes fit (11 and 12 are below 32). A long input
  // gets fewer dashes, or none.
  auto dash = [&] {
    // A dash only while the input, the dashes so far and this one stay below 32.
    if (in.size() + dashes + 1 < kMaxOut) {
      out += '-';
      ++dashes;
    }
  };
  std::string rest = main.substr(prefix.size());
  if (!prefix.empty()) {
    out += prefix;
    dash();
  }
  // After a five-digit prefix the rest stays whole. Otherwise only seven- or eight-digit local
  // parts are split, as 3+4 or 4+4.
  if (!longPrefix && rest.size() == 7) {
    out += rest.substr(0, 3);
    dash();
    out += rest.substr(3);
  } else if (!longPrefix && rest.size() == 8) {
    out += rest.substr(0, 4);
    dash();
    out += rest.substr(4);
  } else {
    out += rest;
  }
  out += tail;
  if (out.size() > kMaxOut) out.resize(kMaxOut);
  return out;
}

}  // namespace tw
