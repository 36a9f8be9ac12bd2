/*
 * Holds the fixed description of each command the link sends: its trace name, the response code
 * that counts as its answer, how many attempts RunCommand makes, and what it does with other
 * failures. FindCommand and CommandTable give read access to the table.
 */
#include "protocol/Commands.h"

namespace tw {
namespace {

using F = FailureHandling;
// Only TW_SET_BOOK, TW_SET_NUM and TW_SET_EMAIL get three attempts; all others get one. The two
// entries with handling None list response 0, since no answer is awaited for them.
constexpr CommandInfo kCommands[] = {
    {TW_CONNECT, "TW_CONNECT", TW_CONNECT_ACK, 1, F::Pass},
    {TW_GET_PHONE_SPEC, "TW_GET_PHONE_SPEC", TW_PHONE_SPEC, 1, F::Pass},
    {TW_GET_USED_BOOK, "TW_GET_USED_BOOK", TW_USED_BOOK_LIST, 1, F::Pass},
    {TW_GET_BOOK, "TW_GET_BOOK", TW_BOOK_DATA, 1, F::Pass},
    {TW_SET_BOOK, "TW_SET_BOOK", TW_ACK, 3, F::Pass},
    {TW_DEL_BOOK, "TW_DEL_BOOK", TW_ACK, 1, F::Pass},
    {TW_GET_NUM, "TW_GET_NUM", TW_NUM_DATA, 1, F::Pass},
    {TW_SET_NUM, "TW_SET_NUM", TW_ACK, 3, F::Pass},
    {TW_GET_USED_GROUP, "TW_GET_USED_GROUP", TW_USED_GROUP_LIST, 1, F::Pass},
    {TW_GET_GROUP, "TW_GET_GROUP", TW_GROUP_DATA, 1, F::Pass},
    {TW_SET_GROUP2, "TW_SET_GROUP2", TW_ACK, 1, F::Map},
    {TW_GET_SPEED_DIAL, "TW_GET_SPEED_DIAL", TW_SPEED_DIAL_DATA, 1, F::Pass},
    {TW_SET_SPEED_DIAL, "TW_SET_SPEED_DIAL", TW_ACK, 1, F::Pass},
    {TW_SET_SPEED_DIAL2, "TW_SET_SPEED_DIAL2", TW_ACK, 1, F::Map},
    {TW_GET_USED_SMS, "TW_GET_USED_SMS", TW_USED_SMS_LIST, 1, F::Map},
    {TW_GET_MO, "TW_GET_MO", TW_MO_DATA, 1, F::Map},
    {TW_SET_MO, "TW_SET_MO", TW_ACK, 1, F::Map},
    {TW_DEL_MO, "TW_DEL_MO", TW_ACK, 1, F::Map},
    {TW_SEND_MO, "TW_SEND_MO", TW_ACK, 1, F::Map},
    {TW_GET_MT, "TW_GET_MT", TW_MT_DATA, 1, F::Map},
    {TW_DEL_MT, "TW_DEL_MT", TW_ACK, 1, F::Map},
    {TW_SET_BELL, "TW_SET_BELL", TW_ACK, 1, F::Map},
    {TW_SET_ANIMATION, "TW_SET_ANIMATION", TW_ACK, 1, F::Map},
    {TW_GET_BELL, "TW_GET_BELL", TW_BELL_DATA, 1, F::Map},
    {TW_GET_ANIMATION, "TW_GET_ANIMATION", TW_ANIMATION_DATA, 1, F::Map},
    {TW_GET_ALARM, "TW_GET_ALARM", TW_ALARM_DATA, 1, F::Map},
    {TW_SET_ALARM, "TW_SET_ALARM", TW_ACK, 1, F::Map},
    {TW_GET_USED_SCHEDULE, "TW_GET_USED_SCHEDULE", TW_USED_SCHEDULE_LIST, 1, F::Pass},
    {TW_GET_SCHEDULE, "TW_GET_SCHEDULE", TW_SCHEDULE_DATA, 1, F::Pass},
    {TW_SET_SCHEDULE2, "TW_SET_SCHEDULE2", TW_ACK, 1, F::Map},
    {TW_GET_HOLIDAY, "TW_GET_HOLIDAY", TW_HOLIDAY_DATA, 1, F::Pass},
    {TW_SET_HOLIDAY2, "TW_SET_HOLIDAY2", TW_ACK, 1, F::Map},
    {TW_GET_MEMORY, "TW_GET_MEMORY", TW_MEMORY_DATA, 1, F::Map},
    {TW_GET_FILE_LIST, "TW_GET_FILE_LIST", TW_FILE_LIST_DATA, 1, F::Map},
    {TW_GET_FILE_INFO, "TW_GET_FILE_INFO", TW_FILE_INFO_DATA, 1, F::Map},
    {TW_DEL_FILE, "TW_DEL_FILE", TW_DEL_FILE_ACK, 1, F::Map},
    {TW_PUT_FILE, "TW_PUT_FILE", TW_PUT_FILE_ACK, 1, F::Map},
    {TW_GET_FILE, "TW_GET_FILE", TW_FILE_DATA, 1, F::Map},
    {TW_GET_ENVIRONMENT, "TW_GET_ENVIRONMENT", TW_ENVIRONMENT_DATA, 1, F::Map},
    {TW_SET_ENVIRONMENT, "TW_SET_ENVIRONMENT", TW_ACK, 1, F::Map},
    {TW_GET_EMAIL, "TW_GET_EMAIL", TW_EMAIL_DATA, 1, F::Pass},
    {TW_SET_EMAIL, "TW_SET_EMAIL", TW_ACK, 3, F::Pass},
    {TW_SET_ALARM_ITEM, "TW_SET_ALARM_ITEM", TW_ACK, 1, F::Map},
    {TW_SET_END, "TW_SET_END", 0, 1, F::None},
    {TW_DISCONNECT_IP, "TW_DISCONNECT_IP", 0, 1, F::None},
};

}  // namespace

// Linear search returning the entry with the code; each code appears once. An unknown code gives
// nullptr, and RunCommand then makes one attempt, expects response 0 and passes failures
// unchanged.
const CommandInfo* FindCommand(uint16_t code) {
  for (const CommandInfo& c : kCommands)
    if (c.code == code) return &c;
  return nullptr;
}

// Sets count to the number of entries (45) and returns the array itself, which has static storage.
const CommandInfo* CommandTable(size_t& count) {
  count = sizeof kCommands / sizeof kCommands[0];
  return kCommands;
}

}  // namespace tw
