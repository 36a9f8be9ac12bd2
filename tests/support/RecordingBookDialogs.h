/*
 * Fakes the phonebook dialogs. Calls are logged in public fields, and each answer is taken from
 * the front of a matching queue that the test fills beforehand. When a queue is empty a fixed
 * default applies: group conflicts take the phone side, field conflicts answer kTakePhone, and the
 * entry, group choice and group edit dialogs cancel.
 */
#pragma once
// Phonebook dialogs for tests: every call is recorded, answers come from scripts.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "phonebook/BookDialogs.h"

namespace tw::testing {

class RecordingBookDialogs : public IBookDialogs {
 public:
  bool GroupConflictTakePhone(const GroupSideView& phone, const GroupSideView& pc) override {
    groupConflicts.push_back({phone, pc});
    return Pop(groupConflictTakePhone, true);
  }
  int FieldConflict(const std::string& label, const std::string& phoneName, const std::string& phoneValue,
                    const std::string& pcName, const std::string& pcValue) override {
    fieldConflicts.push_back({label, phoneName, phoneValue, pcName, pcValue});
    return Pop(fieldAnswers, int(kTakePhone));
  }
  void ResolveDifferences(const std::string& message, std::vector<DiffItem>& items) override {
    differences.push_back({message, items});
    // The log copy is made before onDifferences runs, so it holds the items as offered even when
    // the callback edits them in place.
    if (onDifferences) onDifferences(items);
  }
  bool EditEntry(BookEntry& entry, bool isNew) override {
    entryDialogs.push_back(isNew);
    // A cancel leaves entry untouched, but the call is still logged.
    if (entries.empty()) return false;
    entry = entries.front();
    entries.pop_front();
    return true;
  }
  bool ChooseGroup(uint8_t& groupId) override {
    if (groups.empty()) return false;
    groupId = groups.front();
    groups.pop_front();
    return true;
  }
  bool EditGroup(GroupRecord& group) override {
    // Counted before the script is checked, so cancelled edits count too.
    ++groupDialogs;
    if (groupRecords.empty()) return false;
    group = groupRecords.front();
    groupRecords.pop_front();
    return true;
  }

  struct FieldCall {
    std::string label, phoneName, phoneValue, pcName, pcValue;
  };
  struct DiffCall {
    std::string message;
    std::vector<DiffItem> items;
  };
  std::deque<bool> groupConflictTakePhone;
  std::deque<int> fieldAnswers;
  std::function<void(std::vector<DiffItem>&)> onDifferences;
  std::deque<BookEntry> entries;
  std::deque<uint8_t> groups;
  std::deque<GroupRecord> groupRecords;

  std::vector<std::pair<GroupSideView, GroupSideView>> groupConflicts;
  std::vector<FieldCall> fieldConflicts;
  std::vector<DiffCall> differences;
  std::vector<bool> entryDialogs;
  int groupDialogs = 0;

 private:
  // Takes the next scripted answer, or fallback once the script runs out.
  template <typename T, typename D>
  static T Pop(std::deque<T>& q, D fallback) {
    if (q.empty()) return T(fallback);
    T v = q.front();
    q.pop_front();
    return v;
  }
};

}  // namespace tw::testing
