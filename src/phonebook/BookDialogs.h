#pragma once
// The phonebook's dialogs, as calls that carry exactly what each dialog shows
// and return the user's choice. The desktop program shows them, the
// command-line tool asks on the terminal or answers from its flags, tests
// answer from a script.
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/BookRecords.h"

namespace tw {

// One side of a group conflict, as the dialog "그룹 내용 다름" shows it.
struct GroupSideView {
  std::string name;    // "그룹이름 :"
  bool secret = false; // "비밀 지정"
  std::string bell;    // "벨지정 :"
};

// One differing item of the dialog "폰과 전화부의 내용이 다릅니다.".
struct DiffItem {
  std::string label;       // "전화번호 1" .. "전화번호 5", "이메일 1", "이메일 2", "메모"
  std::string phoneValue;  // "전화기 내용"
  std::string pcValue;     // "PC 내용"
  enum Choice { kNone, kPc, kPhone } choice = kNone;
};

// Answers of the dialog "전화번호부 내용 다름".
enum FieldAnswer : int {
  kTakePhone = 0,        // "휴대폰의 정보로 수정"
  kTakePc = 1,           // "컴퓨터의 정보로 수정"
  kAlwaysTakePhone = 2,  // "항상 휴대폰의 정보로 수정"
  kAlwaysTakePc = 3,     // "항상 컴퓨터의 정보로 수정"
};

class IBookDialogs {
 public:
  virtual ~IBookDialogs() = default;

  // "그룹 내용 다름" ("컴퓨터와 휴대폰의 그룹 내용이 다름니다"): true when the user
  // chooses "휴대폰의 정보로 수정", false for "컴퓨터의 정보로 수정".
  virtual bool GroupConflictTakePhone(const GroupSideView& phone, const GroupSideView& pc) = 0;
  // "전화번호부 내용 다름": label is "그룹 :", "기념일 1:" or "기념일 2:"; names
  // and values of "휴대폰" and "컴퓨터". Returns a FieldAnswer.
  virtual int FieldConflict(const std::string& label, const std::string& phoneName, const std::string& phoneValue,
                            const std::string& pcName, const std::string& pcValue) = 0;
  // "폰과 전화부의 내용이 다릅니다.": message "%s님의 데이터가 불일치 합니다."; the
  // user sets each item's choice ("PC", "PHONE", "ALL PC", "ALL PHONE").
  virtual void ResolveDifferences(const std::string& message, std::vector<DiffItem>& items) = 0;

  // The entry dialog: edits entry (texts CP949 in the record). False on cancel.
  virtual bool EditEntry(BookEntry& entry, bool isNew) = 0;
  // The group-only dialog of several selected entries, and the group chooser
  // of "그룹 바꾸기...": sets groupId. False on cancel.
  virtual bool ChooseGroup(uint8_t& groupId) = 0;
  // "그룹 추가/수정". False on cancel.
  virtual bool EditGroup(GroupRecord& group) = 0;
};

}  // namespace tw
