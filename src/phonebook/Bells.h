#pragma once
// The handset's built-in group bells: names and bell codes.
#include <cstdint>
#include <string>

namespace tw {

struct BellRow {
  const char* name;  // UTF-8
  int16_t code;
};
extern const BellRow kBellList[54];

// The name of the first row with that code; "지정안됨" for a code in no row.
const char* BellName(int16_t code);
// What a group's bell shows: "그룹벨지정안함" for 0, the file name for -1
// (UTF-8 from the CP949 record), else the bell list's name.
std::string GroupBellText(int16_t bell, const char* bellFileCp949);

}  // namespace tw
