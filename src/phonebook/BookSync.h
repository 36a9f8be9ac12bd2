#pragma once
// Keeps the PC phonebook and the handset's in step: the full download with
// its merge, and the user's commands that write through to the handset
// (add, edit, delete, change group, send), groups and speed dials.
#include <memory>
#include <string>
#include <vector>

#include "base/Ui.h"
#include "phonebook/BookDialogs.h"
#include "phonebook/PhoneBook.h"
#include "protocol/BookCommands.h"
#include "protocol/LinkState.h"

namespace tw {

// The per-user sync policy ("Data/<user>.syn").
enum SyncPolicy : int { kPolicyPc = 1, kPolicyPhone = 2, kPolicyList = 3 };
int ReadSyncPolicy(const std::string& user);  // a missing file or 0 gives 3
bool WriteSyncPolicy(const std::string& user, int policy);

class CBookSync {
 public:
  CBookSync(CPhoneBook& pb, CBookCommands& cmds, IUserInterface& ui, IBookDialogs& dlg, LinkState& link);

  // The user whose files these are; loading resets the synchronised state.
  void SetUser(const std::string& user) { m_user = user; }
  const std::string& User() const { return m_user; }
  bool LoadUser(const std::string& user);
  bool Save();
  void SetPolicy(int policy) { m_policy = policy; }
  int Policy() const { return m_policy; }
  bool Synchronised() const { return m_synchronised; }
  void SetSynchronised(bool on) { m_synchronised = on; }
  bool LinkUp() const { return m_link.connected != 0; }

  // The list's sort; -1 keeps the slots as they are.
  void SetSortColumn(int column, bool descending) {
    m_sortColumn = column;
    m_sortDescending = descending;
  }
  void SortList() { m_pb.Sort(m_sortColumn, m_sortDescending); }

  // The handset copy table, by handset index.
  BookEntry* HandsetCopy() { return m_copy.get(); }

  // Receives the handset phonebook and merges it (groupsOnly: the groups only,
  // then returns 0). 1 on success; a failure was shown to the user.
  int DownloadAll(bool groupsOnly = false);
  // The failure box of a download.
  void ReportDownloadFailure(int result);

  // User commands. Slots are PC table slots. They return 1 when done.
  int AddEntry();
  int EditEntry(int slot);
  int EditSelected(const std::vector<int>& slots);
  int DeleteSelected(const std::vector<int>& slots);
  int ChangeGroupOfSelected(const std::vector<int>& slots);
  int SendSelected(const std::vector<int>& slots);
  // AddEntry's work once the dialog gave its entry (also for scripts).
  int AddNewEntry(BookEntry entry, bool replaceSameName);

  // Groups.
  bool CanAddGroup() const;
  int AddGroup();
  int EditGroup(int slot);
  int DeleteGroup(int slot);
  int AddGroupRecord(GroupRecord group);
  int EditGroupRecord(int slot, GroupRecord group);
  int GroupCountUsed() const;

 private:
  int MaxGroups() const;
  int MaxBook() const;
  void Progress(int percent, const std::string& text);
  int MergeGroups(GroupRecord* phone, bool full);
  int MergePersons();
  void ResolveField(const char* label, const BookEntry& h, BookEntry& p, int which);
  int ApplyPolicy(BookEntry& pc, BookEntry& phone);
  bool SamePersonData(const BookEntry& a, const BookEntry& b) const;
  int WriteAndReadBack(BookEntry& entry, uint32_t waitMs);
  int FindSameNameGroup(const BookEntry& e, int exceptSlot) const;
  bool GroupNameTaken(const char* nameCp949, int exceptSlot) const;
  void CleanEntry(BookEntry& e) const;
  bool ValidGroupDialog(GroupRecord& g, int exceptSlot);

  CPhoneBook& m_pb;
  CBookCommands& m_cmds;
  IUserInterface& m_ui;
  IBookDialogs& m_dlg;
  LinkState& m_link;
  std::string m_user;
  int m_policy = kPolicyList;
  bool m_synchronised = false;
  int m_sortColumn = kColName;
  bool m_sortDescending = false;
  int m_remembered = -1;  // the remembered field answer of a merge run
  std::unique_ptr<BookEntry[]> m_copy;
};

// Makes a handset group's name unique among the PC's: cut to 15 bytes (14 when
// the 16th byte would split a two-byte character) if it is 16 long, then
// the first of "0123456789abcdefghij" that gives a name no PC group has.
std::string UniqueGroupName(const std::string& nameCp949, const CPhoneBook& pb);

}  // namespace tw
