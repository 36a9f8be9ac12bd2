#pragma once
// Result codes and the table of every command of the command layer.
#include <cstddef>
#include <cstdint>

namespace tw {

enum LinkResult : int {
  kResultOk = 1,
  kResultNoAnswer = 0,
  kResultCancelled = -1,
  kResultMalformed = -3,
  kResultWrongAnswer = -4,
  kResultFailure = -5,
  kResultPassword = -6,
  kResultPortOpen = -9,
  kResultNotConnected = -10,
  kResultDialogCancel = 0xFFFE,
};

enum CommandCode : uint16_t {
  TW_CONNECT = 0x0100,
  TW_GET_PHONE_SPEC = 0x0102,
  TW_GET_USED_BOOK = 0x0200,
  TW_GET_BOOK = 0x0202,
  TW_SET_BOOK = 0x0204,
  TW_DEL_BOOK = 0x0205,
  TW_GET_NUM = 0x0206,
  TW_SET_NUM = 0x0210,
  TW_GET_USED_GROUP = 0x0212,
  TW_GET_GROUP = 0x0214,
  TW_SET_GROUP2 = 0x0217,
  TW_GET_SPEED_DIAL = 0x0220,
  TW_SET_SPEED_DIAL = 0x0222,
  TW_SET_SPEED_DIAL2 = 0x0223,
  TW_GET_USED_SMS = 0x0300,
  TW_GET_MO = 0x0310,
  TW_SET_MO = 0x0312,
  TW_DEL_MO = 0x0313,
  TW_SEND_MO = 0x0314,
  TW_GET_MT = 0x0320,
  TW_DEL_MT = 0x0323,
  TW_SET_BELL = 0x0400,
  TW_SET_ANIMATION = 0x0401,
  TW_GET_BELL = 0x0402,
  TW_GET_ANIMATION = 0x0404,
  TW_GET_ALARM = 0x0500,
  TW_SET_ALARM = 0x0502,
  TW_GET_USED_SCHEDULE = 0x0600,
  TW_GET_SCHEDULE = 0x0602,
  TW_SET_SCHEDULE2 = 0x0605,
  TW_GET_HOLIDAY = 0x0610,
  TW_SET_HOLIDAY2 = 0x0613,
  TW_GET_MEMORY = 0x0700,
  TW_GET_FILE_LIST = 0x0702,
  TW_GET_FILE_INFO = 0x0704,
  TW_DEL_FILE = 0x0706,
  TW_PUT_FILE = 0x0710,
  TW_GET_FILE = 0x0712,
  TW_GET_ENVIRONMENT = 0x0800,
  TW_SET_ENVIRONMENT = 0x0802,
  TW_GET_EMAIL = 0x0803,
  TW_SET_EMAIL = 0x0806,
  TW_SET_ALARM_ITEM = 0x0807,
  TW_SET_END = 0x0808,
  TW_DISCONNECT_IP = 0x0900,
};

// Response codes with a name of their own.
enum ResponseCode : uint16_t {
  TW_ACK = 0x0000,
  TW_PASSWORD_REJECTED = 0x0002,
  TW_CONNECT_ACK = 0x0101,
  TW_PHONE_SPEC = 0x0103,
  TW_USED_BOOK_LIST = 0x0201,
  TW_BOOK_DATA = 0x0203,
  TW_NUM_DATA = 0x0207,
  TW_USED_GROUP_LIST = 0x0213,
  TW_GROUP_DATA = 0x0215,
  TW_SPEED_DIAL_DATA = 0x0221,
  TW_USED_SMS_LIST = 0x0301,
  TW_MO_DATA = 0x0311,
  TW_MT_DATA = 0x0321,
  TW_BELL_DATA = 0x0403,
  TW_ANIMATION_DATA = 0x0405,
  TW_ALARM_DATA = 0x0501,
  TW_USED_SCHEDULE_LIST = 0x0601,
  TW_SCHEDULE_DATA = 0x0603,
  TW_HOLIDAY_DATA = 0x0611,
  TW_MEMORY_DATA = 0x0701,
  TW_FILE_LIST_DATA = 0x0703,
  TW_FILE_INFO_DATA = 0x0705,
  TW_DEL_FILE_ACK = 0x0707,
  TW_PUT_FILE_ACK = 0x0711,
  TW_FILE_DATA = 0x0713,
  TW_ENVIRONMENT_DATA = 0x0801,
  TW_EMAIL_DATA = 0x0804,
};

// What a command routine does with a result other than success, no answer or malformed.
enum class FailureHandling : uint8_t {
  Pass,  // returned unchanged
  Map,   // -10 and -1 returned as they are, anything else becomes -5
  None,  // nothing is awaited
};

struct CommandInfo {
  uint16_t code;
  const char* name;
  uint16_t response;
  uint8_t attempts;
  FailureHandling handling;
};

// The entry of a command code, or nullptr.
const CommandInfo* FindCommand(uint16_t code);
const CommandInfo* CommandTable(size_t& count);

}  // namespace tw
