/*
 * Keeps the PC phonebook and the handset's records in step and carries out the user's phonebook
 * commands. DownloadAll reads the handset's groups and records into m_copy, a mirror indexed by
 * handset index. MergeGroups and MergePersons then fold them into m_pb, and m_synchronised is set.
 * The user commands edit m_pb, send changed on-handset entries through the book commands when the
 * link is up, and refresh m_copy from what was written or read back; then they sort and save.
 * Conflicts go to IBookDialogs, and the per-user policy file decides how differing person data is
 * settled.
 */
#include "phonebook/BookSync.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/FileIo.h"
#include "base/Home.h"
#include "base/Trace.h"
#include "base/Wait.h"
#include "phonebook/Bells.h"
#include "phonebook/FormatNumber.h"

namespace tw {
namespace {

constexpr const char* kEditTitle = "전화번호부 편집";
constexpr const char* kWriteFailed = "휴대폰 전화번호 수정을 실패하였습니다";

// Output longer than 255 bytes is cut off by snprintf.
std::string Fmt(const char* format, const std::string& a) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a.c_str());
  return buf;
}
// Names are stored as CP949 and shown as UTF-8.
std::string NameOf(const BookEntry& e) { return Cp949ToUtf8(FieldText(e.name, sizeof e.name)); }

// An entry whose indices are all 0 is PC-only: OnHandset is false, and MergePersons may match it
// to a handset record.
void ClearHandsetIndices(BookEntry& e) {
  e.handsetIndex = 0;
  for (AnnivItem& a : e.anniv) a.handsetIndex = 0;
  e.mail.handsetIndex = 0;
  for (int j = 0; j < 3; ++j) e.MailIndex(j) = 0;
  e.numbers.handsetIndex = 0;
  for (NumberSlot& s : e.numbers.slot) s.handsetIndex = 0;
}

// Only indices 1..kMaxBookEntries point into m_copy; 0 and larger values do not.
bool OnHandset(const BookEntry& e) { return e.handsetIndex >= 1 && e.handsetIndex <= kMaxBookEntries; }

// PC-only fields travel with an entry whatever the handset says.
void CopyPcOnly(const BookEntry& from, BookEntry& to) {
  std::memcpy(to.memo2, from.memo2, sizeof to.memo2);
  std::memcpy(to.homeAddress, from.homeAddress, sizeof to.homeAddress);
  std::memcpy(to.officeAddress, from.officeAddress, sizeof to.officeAddress);
  std::memcpy(to.url, from.url, sizeof to.url);
}

bool AnnivEmpty(const AnnivItem& a) { return a.kind == 0; }
bool AnnivEqual(const AnnivItem& a, const AnnivItem& b) {
  return a.kind == b.kind && std::strcmp(a.name, b.name) == 0 && a.month == b.month && a.day == b.day &&
         a.lunar == b.lunar && a.year == b.year;
}
void CopyAnnivValue(const AnnivItem& from, AnnivItem& to) {
  int16_t idx = to.handsetIndex;
  to = from;
  to.handsetIndex = idx;
}

uint8_t CountAnniv(const BookEntry& e) {
  uint8_t n = 0;
  for (const AnnivItem& a : e.anniv)
    if (a.kind) ++n;
  return n;
}

// Empty digits give an empty text, so a missing number shows blank in the differences dialog.
std::string NumberText(const NumberSlot& s) {
  std::string digits = FieldText(s.digits, sizeof s.digits);
  if (digits.empty()) return {};
  return FormatNumber(digits) + NumberKindLabel(s.kind);
}

}  // namespace

// ---- sync policy ----

int ReadSyncPolicy(const std::string& user) {
  std::vector<uint8_t> bytes;
  // A missing or unreadable "<user>.syn" under DataDir, or a number outside 1..3, means
  // kPolicyList.
  if (!ReadWholeFile(DataDir() + "/" + user + ".syn", bytes, 4096)) return kPolicyList;
  int v = std::atoi(std::string(bytes.begin(), bytes.end()).c_str());
  return (v >= 1 && v <= 3) ? v : kPolicyList;
}

bool WriteSyncPolicy(const std::string& user, int policy) {
  // The policy is written as the number followed by CRLF, which ReadSyncPolicy reads back with
  // atoi.
  std::string text = std::to_string(policy) + "\r\n";
  std::string path = DataDir() + "/" + user + ".syn";
  MakeParentFolder(path);
  return SaveFileAtomically(path, text.data(), text.size());
}

std::string UniqueGroupName(const std::string& nameCp949, const CPhoneBook& pb) {
  // This leaves room for a one-character suffix within 16 bytes. The base is cut to 15 bytes, or
  // to 14 when a two-byte CP949 character (lead byte 0x81 or above) would straddle byte 15.
  // Example: eight two-byte characters stop at i 14, so cut is 14.
  std::string base = nameCp949;
  if (base.size() >= 16) {
    size_t i = 0, cut = 15;
    while (i < 16) {
      size_t len = static_cast<unsigned char>(base[i]) >= 0x81 ? 2 : 1;
      if (i < 15 && i + len > 15) {
        cut = i;  // the 16th byte is the second half of a character
        break;
      }
      i += len;
    }
    base.resize(cut);
  }
  // Suffixes 0..9 and then a..j are tried against every group name without case; when all twenty
  // are taken, the result still ends in j.
  for (char c : std::string("0123456789abcdefghij")) {
    std::string candidate = base + c;
    bool taken = false;
    for (int s = 1; s < kGroupSlots && !taken; ++s) taken = SameNoCase(FieldText(pb.groups[s].name, 17), candidate);
    if (!taken) return candidate;
  }
  return base + "j";
}

// ---- the sync object ----

CBookSync::CBookSync(CPhoneBook& pb, CBookCommands& cmds, IUserInterface& ui, IBookDialogs& dlg, LinkState& link)
    : m_pb(pb), m_cmds(cmds), m_ui(ui), m_dlg(dlg), m_link(link), m_copy(new BookEntry[kBookSlots]) {
  // m_copy holds one handset record per handset index; a cleared slot means no record.
  for (int i = 0; i < kBookSlots; ++i) m_copy[i].Clear();
}

bool CBookSync::LoadUser(const std::string& user) {
  m_user = user;
  // A newly loaded user starts unsynchronised, so AddNewEntry and ChangeGroupOfSelected keep to
  // the PC until the next full download.
  m_synchronised = false;
  m_policy = ReadSyncPolicy(user);
  return m_pb.Load(CPhoneBook::PathFor(user), m_ui);
}

// Without a loaded user there is no path, so nothing is saved.
bool CBookSync::Save() { return m_user.empty() ? false : m_pb.Save(CPhoneBook::PathFor(m_user), m_ui); }

// These are the handset spec's limits, kept inside the PC arrays: groups in 0..kGroupSlots - 1 and
// entries in 0..kMaxBookEntries.
int CBookSync::MaxGroups() const { return std::clamp<int>(m_pb.spec.U8(PhoneSpec::kMaxGroup), 0, kGroupSlots - 1); }
int CBookSync::MaxBook() const { return std::clamp<int>(m_pb.spec.MaxBookCount(), 0, kMaxBookEntries); }

void CBookSync::Progress(int percent, const std::string& text) {
  m_ui.SetProgressPercent(percent);
  if (!text.empty()) m_ui.SetProgressText(text);
}

void CBookSync::ReportDownloadFailure(int r) {
  switch (r) {
    case kResultNotConnected:
      m_ui.MessageBox("상대방 네트워크가 종료되었습니다. 재접속하십시요", "Telvanaworks", BoxIcon::Exclamation);
      break;
    case kResultNoAnswer:
    case kResultWrongAnswer:
      m_ui.MessageBox("휴대폰 정보 읽기를 실패하였습니다", kEditTitle, BoxIcon::Exclamation);
      break;
    case kResultMalformed:
      ReportLinkResult(m_ui, r, "통신 중 잘못된 정보를 수신하였습니다. 재시도하십시요");
      break;
    case kResultCancelled:
      ReportLinkResult(m_ui, r, "휴대폰 정보 읽기/쓰기를 중지합니다");
      break;
    default:
      ReportLinkResult(m_ui, r, "내부 오류");
      break;
  }
}

int CBookSync::DownloadAll(bool groupsOnly) {
  // -1 forgets any "always" answer from an earlier download.
  m_remembered = -1;
  m_ui.SetProgressPercent(5);
  m_ui.SetProgressText(groupsOnly ? "그룹 멜로디 정보 수신중..." : "그룹 정보 수신중...");
  m_ui.ShowProgress();
  const int maxGroups = MaxGroups();
  // The group table covers the ids the handset allows.
  m_pb.groupCount = maxGroups;
  GroupRecord phoneGroups[kGroupSlots];
  for (GroupRecord& g : phoneGroups) g.Clear();
  int r = m_cmds.ReadAllGroups(phoneGroups);
  if (r != kResultOk) {
    m_ui.HideProgress();
    ReportDownloadFailure(r);
    return r;
  }

  if (!groupsOnly) {
    Progress(10, "전화번호부 정보 수신중...");
    bool used[kBookSlots];
    int usedCount = 0;
    r = m_cmds.ReadUsedBooks(usedCount, used);
    if (r != kResultOk) {
      m_ui.HideProgress();
      ReportDownloadFailure(r);
      return r;
    }
    for (int i = 0; i < kBookSlots; ++i) m_copy[i].Clear();
    int done = 0;
    // Only slots the handset reports as used are read, one every 200 ms, into m_copy at their own
    // index.
    for (int idx = 1; idx <= kMaxBookEntries; ++idx) {
      if (!used[idx]) continue;
      WaitMs(200);
      BookEntry& h = m_copy[idx];
      r = m_cmds.ReadWholeBook(h, static_cast<uint16_t>(idx));
      if (r != kResultOk) {
        m_ui.HideProgress();
        ReportDownloadFailure(r);
        return r;
      }
      if (!h.HasName()) {
        // The handset is still settling: nothing is merged or saved this time.
        Trace("[MAN] Person %d arrived without a name; download ends.", idx);
        m_ui.HideProgress();
        return kResultOk;
      }
      // A record in a group the PC cannot hold goes to the unassigned group, both here and on the
      // handset.
      if (h.group1 > maxGroups) {
        h.group1 = kUnassignedGroupId;
        BookEntry fix = h;
        m_cmds.SetBook(fix);
      }
      ++done;
      // Progress spans 15..70 %. Example: usedCount 10 and done 4 give 4 * 55 / 10 + 15 = 37.
      Progress(done * 55 / std::max(usedCount, 1) + 15, Fmt("%s의 전화번호부 수신중...", NameOf(h)));
    }
  }

  Progress(75, "컴퓨터의 그룹 정보 갱신중...");
  r = MergeGroups(phoneGroups, !groupsOnly);
  if (r != kResultOk) {
    m_ui.HideProgress();
    ReportDownloadFailure(r);
    return r;
  }
  Save();
  // The merged handset table then replaces the PC's table for ids 1..maxGroups.
  for (int id = 1; id <= maxGroups; ++id) m_pb.groups[id] = phoneGroups[id];
  if (groupsOnly) {
    Save();
    m_ui.SetProgressPercent(100);
    m_ui.HideProgress();
    return 0;
  }

  Progress(80, "컴퓨터의 전화번호부 정보 갱신중...");
  MergePersons();
  m_ui.SetProgressPercent(100);
  SortList();
  Save();
  m_ui.HideProgress();
  // This is reached only after a full merge; an early return leaves the flag as it was.
  m_synchronised = true;
  return kResultOk;
}

int CBookSync::MergeGroups(GroupRecord* phone, bool full) {
  // For each group id: if neither side is named, the id is skipped. If only the PC is named, its
  // group is written to the handset. If both are named but differ, the handset wins unless the PC
  // has a bell file, this is a full download and the user picks the PC. If only the handset is
  // named, its group is renamed when another PC slot has its name. Each case that is not skipped
  // ends with the PC slot equal to the handset's.
  for (int id = 1, maxGroups = MaxGroups(); id <= maxGroups; ++id) {
    GroupRecord& h = phone[id];
    GroupRecord& p = m_pb.groups[id];
    // A bell file name lives only beside a bell of -1.
    if (h.bell != -1) std::memset(h.bellFile, 0, sizeof h.bellFile);
    if (p.bell != -1) std::memset(p.bellFile, 0, sizeof p.bellFile);
    const bool hNamed = h.name[0] != 0, pNamed = p.name[0] != 0;
    if (!hNamed && !pNamed) continue;
    if (pNamed && !hNamed) {
      GroupRecord rec = p;
      int r = m_cmds.WriteGroup(rec, 0);
      // A failed write stops the merge; ids before this one are already merged.
      if (r != kResultOk) return r;
      h = rec;
      continue;
    }
    if (hNamed && pNamed) {
      bool same = SameNoCase(FieldText(h.name, 17), FieldText(p.name, 17)) && h.attribute == p.attribute && h.bell == p.bell &&
                  std::strcmp(h.bellFile, p.bellFile) == 0;
      if (same) continue;
      if (p.bellFile[0] && full) {
        GroupSideView phoneView{Cp949ToUtf8(FieldText(h.name, 17)), h.attribute == 1, GroupBellText(h.bell, h.bellFile)};
        GroupSideView pcView{Cp949ToUtf8(FieldText(p.name, 17)), p.attribute == 1, GroupBellText(p.bell, p.bellFile)};
        if (!m_dlg.GroupConflictTakePhone(phoneView, pcView)) {
          GroupRecord rec = p;
          int r = m_cmds.WriteGroup(rec, h.id);
          if (r != kResultOk) return r;
          h = rec;
        }
      }
    } else if (!pNamed && hNamed) {
      bool taken = false;
      for (int s = 1; s < kGroupSlots && !taken; ++s) taken = s != id && SameNoCase(FieldText(m_pb.groups[s].name, 17), FieldText(h.name, 17));
      // Example: if PC slot 2 already has the name of the handset's group 4, that group comes in
      // with a suffix from UniqueGroupName.
      if (taken) SetField(h.name, UniqueGroupName(FieldText(h.name, 17), m_pb));
    }
    p = h;
  }
  return kResultOk;
}

void CBookSync::ResolveField(const char* label, const BookEntry& h, BookEntry& p, int which) {
  // which: 0 the group, 1 and 2 the anniversaries.
  bool hEmpty, pEmpty, equal;
  std::string hValue, pValue;
  if (which == 0) {
    hEmpty = h.group1 == 0;
    pEmpty = p.group1 == 0;
    equal = h.group1 == p.group1;
    hValue = m_pb.GroupName(h.group1);
    pValue = m_pb.GroupName(p.group1);
  } else {
    const AnnivItem& ha = h.anniv[which - 1];
    const AnnivItem& pa = p.anniv[which - 1];
    hEmpty = AnnivEmpty(ha);
    pEmpty = AnnivEmpty(pa);
    equal = AnnivEqual(ha, pa);
    hValue = FormatAnniversary(ha);
    pValue = FormatAnniversary(pa);
  }
  if (equal) return;
  bool takePhone;
  // An empty side loses without a question. Example: handset group 3 and PC group 0 set the PC
  // entry's group to 3.
  if (pEmpty) {
    takePhone = true;
  } else if (hEmpty) {
    takePhone = false;
  } else {
    // An "always" answer is kept in m_remembered until DownloadAll resets it, so later conflicts
    // ask no more.
    int answer = m_remembered;
    if (answer != kAlwaysTakePhone && answer != kAlwaysTakePc) {
      answer = m_dlg.FieldConflict(label, NameOf(h), hValue, NameOf(p), pValue);
      if (answer == kAlwaysTakePhone || answer == kAlwaysTakePc) m_remembered = answer;
    }
    takePhone = answer == kTakePhone || answer == kAlwaysTakePhone;
  }
  // The value that wins is copied over the other side (p is the PC entry; the
  // handset side is compared later through the entry's data).
  if (which == 0) {
    if (takePhone) p.group1 = h.group1;
  } else if (takePhone) {
    CopyAnnivValue(h.anniv[which - 1], p.anniv[which - 1]);
  }
}

bool CBookSync::SamePersonData(const BookEntry& a, const BookEntry& b) const {
  // Group and anniversaries are left out because ResolveField settles them; a number's kind counts
  // only when it has digits.
  if (std::strcmp(a.name, b.name) != 0 || std::strcmp(a.memo, b.memo) != 0) return false;
  for (int j = 0; j < 5; ++j) {
    const NumberSlot &x = a.numbers.slot[j], &y = b.numbers.slot[j];
    if (std::strcmp(x.digits, y.digits) != 0 || (x.digits[0] && x.kind != y.kind)) return false;
  }
  for (int j = 0; j < 2; ++j)
    if (std::strcmp(a.MailText(j), b.MailText(j)) != 0) return false;
  return true;
}

int CBookSync::WriteAndReadBack(BookEntry& entry, uint32_t waitMs) {
  BookEntry work = entry;
  // The write works on a copy; entry changes only after the read-back succeeds, and then takes
  // what the handset holds plus the PC-only fields.
  int r = m_cmds.WriteWholeBook(work, m_pb.HandsetNumberCount());
  if (r != kResultOk) return r;
  WaitMs(waitMs);
  BookEntry back = work;
  r = m_cmds.ReadWholeBook(back, work.handsetIndex);
  if (r != kResultOk) return r;
  CopyPcOnly(entry, back);
  entry = back;
  return kResultOk;
}

int CBookSync::ApplyPolicy(BookEntry& pc, BookEntry& phone) {
  // A policy outside 1..3 is treated as kPolicyList.
  int policy = (m_policy >= 1 && m_policy <= 3) ? m_policy : kPolicyList;
  if (policy == kPolicyPhone) {
    // The handset wins outright, and nothing is written back.
    BookEntry merged = phone;
    CopyPcOnly(pc, merged);
    pc = merged;
    return kResultOk;
  }
  // Any policy other than the handset and list policies sends the PC entry as it is.
  BookEntry result = pc;
  if (policy == kPolicyList) {
    std::vector<DiffItem> items;
    // which[i] tells which field items[i] stands for, so the choices can be applied after the
    // dialog.
    std::vector<int> which;  // 0..4 numbers, 5, 6 e-mails, 7 memo
    for (int j = 0; j < 5; ++j) {
      const NumberSlot &h = phone.numbers.slot[j], &p = pc.numbers.slot[j];
      if (std::strcmp(h.digits, p.digits) != 0 || (h.digits[0] && h.kind != p.kind)) {
        items.push_back({"전화번호 " + std::to_string(j + 1), NumberText(h), NumberText(p)});
        which.push_back(j);
      }
    }
    for (int j = 0; j < 2; ++j) {
      if (std::strcmp(phone.MailText(j), pc.MailText(j)) != 0) {
        items.push_back({"이메일 " + std::to_string(j + 1), Cp949ToUtf8(FieldText(phone.MailText(j), 34)),
                         Cp949ToUtf8(FieldText(pc.MailText(j), 34))});
        which.push_back(5 + j);
      }
    }
    if (std::strcmp(phone.memo, pc.memo) != 0) {
      items.push_back({"메모", Cp949ToUtf8(FieldText(phone.memo, 65)), Cp949ToUtf8(FieldText(pc.memo, 65))});
      which.push_back(7);
    }
    m_dlg.ResolveDifferences(Fmt("%s님의 데이터가 불일치 합니다.", NameOf(pc)), items);
    // The handset's values where nothing was chosen.
    result = phone;
    CopyPcOnly(pc, result);
    result.group1 = pc.group1;
    // Group and anniversary values come from the PC entry, which ResolveField has already settled.
    for (int k = 0; k < 3; ++k) CopyAnnivValue(pc.anniv[k], result.anniv[k]);
    result.annivCount = CountAnniv(result);
    for (size_t i = 0; i < items.size(); ++i) {
      // Only kPc choices change anything; kPhone and kNone keep the handset's value.
      if (items[i].choice != DiffItem::kPc) continue;
      int w = which[i];
      if (w < 5) {
        NumberSlot& s = result.numbers.slot[w];
        std::memcpy(s.digits, pc.numbers.slot[w].digits, sizeof s.digits);
        s.kind = pc.numbers.slot[w].kind;
      } else if (w < 7) {
        std::memcpy(result.MailText(w - 5), pc.MailText(w - 5), 34);
      } else {
        std::memcpy(result.memo, pc.memo, sizeof result.memo);
      }
    }
  }
  NormaliseNumbers(result.numbers);
  NormaliseMail(result);
  // Both sides take the written result only on success; on failure they stay as they were.
  int r = WriteAndReadBack(result, 1000);
  if (r != kResultOk) {
    m_ui.MessageBox("휴대폰 전화번호 수정을 실패하였습니다", "Telvanaworks 오류: B-2", BoxIcon::Stop);
    return r;
  }
  pc = result;
  phone = result;
  return kResultOk;
}

int CBookSync::MergePersons() {
  const int maxBook = MaxBook();
  auto firstFree = [&]() {
    for (int i = 1; i <= kMaxBookEntries; ++i)
      if (!m_pb.book[i].HasName()) return i;
    return -1;
  };
  // a. Slot 0 is not a list slot.
  if (m_pb.book[0].HasName()) {
    int f = firstFree();
    if (f > 0) m_pb.book[f] = m_pb.book[0];
    m_pb.book[0].Clear();
  }
  // b. Entries forget their handset indices; entries with a marker instead are dropped.
  for (int i = 1; i <= kMaxBookEntries; ++i) {
    BookEntry& e = m_pb.book[i];
    if (!e.HasName()) continue;
    // An index within MaxBook, including 0, is cleared so step c can rebuild it; a larger value
    // drops the entry. Example: with MaxBook 300, index 37 is cleared and index 301 drops the
    // entry.
    if (e.handsetIndex <= maxBook) {
      ClearHandsetIndices(e);
    } else {
      e.Clear();
      --m_pb.count;
    }
  }
  // c. Each handset record finds its PC entry by name and group 1.
  for (int idx = 1; idx <= kMaxBookEntries; ++idx) {
    BookEntry& h = m_copy[idx];
    if (!h.HasName()) continue;
    // Progress spans 80..100 %. Example: idx 250 of MaxBook 500 gives 90.
    m_ui.SetProgressPercent(idx * 20 / std::max(maxBook, 1) + 80);
    int found = -1;
    for (int i = 1; i <= kMaxBookEntries && found < 0; ++i) {
      const BookEntry& e = m_pb.book[i];
      // Requiring handsetIndex 0 means a PC entry that was matched once is not matched again by a
      // later record with the same name and group.
      if (e.HasName() && e.handsetIndex == 0 && std::strcmp(e.name, h.name) == 0 && e.group1 == h.group1) found = i;
    }
    if (found < 0) {
      // An unmatched handset record takes the slot of its handset index; a PC entry already there
      // moves to the first free slot.
      if (m_pb.book[idx].HasName()) {
        int f = firstFree();
        if (f > 0) m_pb.book[f] = m_pb.book[idx];
      }
      m_pb.book[idx] = h;
      ++m_pb.count;
      if (m_pb.highWater < idx + 1) m_pb.highWater = idx + 1;
      continue;
    }
    BookEntry& p = m_pb.book[found];
    p.handsetIndex = h.handsetIndex;
    for (int k = 0; k < 3; ++k) p.anniv[k].handsetIndex = h.anniv[k].handsetIndex;
    p.mail.handsetIndex = h.mail.handsetIndex;
    for (int j = 0; j < 3; ++j) p.MailIndex(j) = h.MailIndex(j);
    p.numbers.handsetIndex = h.numbers.handsetIndex;
    for (int j = 0; j < 5; ++j) p.numbers.slot[j].handsetIndex = h.numbers.slot[j].handsetIndex;
    // The handset copy takes the PC-only fields, so SamePersonData and ApplyPolicy never see a
    // difference there.
    CopyPcOnly(p, h);
    ResolveField("그룹 :", h, p, 0);
    ResolveField("기념일 1:", h, p, 1);
    ResolveField("기념일 2:", h, p, 2);
    p.annivCount = CountAnniv(p);
    // ApplyPolicy settles p; unless the policy is kPolicyPhone, it writes to the handset and, on
    // success, sets h as well.
    if (!SamePersonData(h, p)) ApplyPolicy(p, h);
    // The merged entry takes the slot of its handset index.
    if (found != idx) std::swap(m_pb.book[found], m_pb.book[idx]);
  }
  // d. PC entries that match no handset record become PC-only.
  for (int i = 1; i <= kMaxBookEntries; ++i) {
    BookEntry& e = m_pb.book[i];
    if (!e.HasName() || e.handsetIndex == 0) continue;
    const BookEntry* h = OnHandset(e) ? &m_copy[e.handsetIndex] : nullptr;
    // An entry keeps its indices only when the mirrored record at its index still has the same
    // name and group.
    if (!h || !h->HasName() || std::strcmp(h->name, e.name) != 0 || h->group1 != e.group1) ClearHandsetIndices(e);
  }
  int named = 0;
  // The count is rebuilt from names, slot 0 included, rather than from the increments and
  // decrements above.
  for (const BookEntry& e : m_pb.book) named += e.HasName() ? 1 : 0;
  m_pb.count = named;
  return kResultOk;
}

// ---- user commands ----

int CBookSync::FindSameNameGroup(const BookEntry& e, int exceptSlot) const {
  // Slot 0 is searched too; a same name means equal CP949 bytes and is not case-blind.
  for (int i = 0; i < kBookSlots; ++i)
    if (i != exceptSlot && m_pb.book[i].HasName() && std::strcmp(m_pb.book[i].name, e.name) == 0 &&
        m_pb.book[i].group1 == e.group1)
      return i;
  return -1;
}

void CBookSync::CleanEntry(BookEntry& e) const {
  for (int j = 0; j < 3; ++j) {
    char* t = e.MailText(j);
    std::string s = FieldText(t, 34);
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
    SetField(t, 34, s);
  }
  for (NumberSlot& s : e.numbers.slot)
    if (!s.digits[0]) s.kind = 0;
  for (AnnivItem& a : e.anniv)
    if (a.kind == kAnnivNamed && !a.name[0]) a = AnnivItem{};
  e.annivCount = CountAnniv(e);
  if (e.groupCount == 0) e.groupCount = 1;
}

int CBookSync::AddEntry() {
  // More than 599 numbers on the handset only brings a warning; the entry is still added.
  if (m_pb.HandsetNumberCount() > 599)
    m_ui.MessageBox("폰에 저장할 수 있는 최대 전화번호 갯수를 초과하였습니다.\r\n이 전화번호가 폰에 저장되지 않을 수도 있습니다.",
                    kEditTitle, BoxIcon::Exclamation);
  BookEntry e;
  e.Clear();
  e.groupCount = 1;
  e.group1 = kUnassignedGroupId;
  for (;;) {
    if (!m_dlg.EditEntry(e, true)) return 0;
    if (!e.HasName()) {
      m_ui.MessageBox("이름을 입력해야 합니다", kEditTitle, BoxIcon::Exclamation);
      continue;
    }
    // A same name and group asks to replace; No goes back to the dialog with the typed values.
    if (FindSameNameGroup(e, -1) >= 0) {
      if (m_ui.MessageBox("동일한 이름이 존재합니다. 기존의 내용을 변경하시겠습니까?", kEditTitle, BoxIcon::Question,
                          BoxButtons::YesNo) != kIdYes)
        continue;
      return AddNewEntry(e, true);
    }
    return AddNewEntry(e, false);
  }
}

int CBookSync::AddNewEntry(BookEntry e, bool replaceSameName) {
  CleanEntry(e);
  int same = FindSameNameGroup(e, -1);
  if (replaceSameName && same >= 0) {
    BookEntry& old = m_pb.book[same];
    BookEntry updated = e;
    // The entry keeps the handset record it had.
    updated.handsetIndex = old.handsetIndex;
    for (int k = 0; k < 3; ++k) updated.anniv[k].handsetIndex = old.anniv[k].handsetIndex;
    for (int j = 0; j < 3; ++j) updated.MailIndex(j) = old.MailIndex(j);
    for (int j = 0; j < 5; ++j) updated.numbers.slot[j].handsetIndex = old.numbers.slot[j].handsetIndex;
    int result = kResultOk;
    if (LinkUp() && OnHandset(updated)) {
      m_ui.SetProgressText(Fmt("%s의 전화번호 전송중...", NameOf(updated)));
      NormaliseNumbers(updated.numbers);
      NormaliseMail(updated);
      result = WriteAndReadBack(updated, 500);
      if (result != kResultOk) {
        m_ui.MessageBox("휴대폰 전화번호 수정에 실패하였습니다", kEditTitle, BoxIcon::Stop);
      } else {
        m_copy[updated.handsetIndex] = updated;
      }
    } else {
      // Without the link or a handset record, only CountForUpload is applied and the entry stays
      // on the PC side.
      CountForUpload(updated);
    }
    // On a failed write the old entry is left as it was, and 0 is returned after sorting and
    // saving.
    if (result == kResultOk) old = updated;
    SortList();
    Save();
    return result == kResultOk ? 1 : 0;
  }
  int slot = m_pb.FirstFreeSlot();
  if (slot < 0) return 0;
  ClearHandsetIndices(e);
  // A new entry goes to the handset only after a full download; a failed write still adds it, as a
  // PC-only entry.
  if (LinkUp() && m_synchronised) {
    NormaliseNumbers(e.numbers);
    NormaliseMail(e);
    CountForUpload(e);
    BookEntry sent = e;
    if (WriteAndReadBack(sent, 500) == kResultOk) {
      e = sent;
      m_copy[e.handsetIndex] = e;
    } else {
      ClearHandsetIndices(e);  // stays a PC-only entry
    }
  } else {
    CountForUpload(e);
  }
  m_pb.book[slot] = e;
  ++m_pb.count;
  if (m_pb.highWater < slot + 1) m_pb.highWater = slot + 1;
  SortList();
  Save();
  return 1;
}

int CBookSync::EditEntry(int slot) {
  // Any named slot in 0..kBookSlots - 1 can be edited.
  if (slot < 0 || slot >= kBookSlots || !m_pb.book[slot].HasName()) return 0;
  BookEntry copy = m_pb.book[slot];
  for (;;) {
    if (!m_dlg.EditEntry(copy, false)) return 0;
    if (!copy.HasName()) {
      m_ui.MessageBox("이름을 입력해야 합니다", kEditTitle, BoxIcon::Exclamation);
      continue;
    }
    break;
  }
  CleanEntry(copy);
  if (OnHandset(copy) && LinkUp()) {
    m_ui.SetProgressText(Fmt("%s의 전화번호 전송중...", NameOf(copy)));
    NormaliseNumbers(copy.numbers);
    NormaliseMail(copy);
    // On failure the edited copy is dropped and the stored entry stays as it was.
    if (WriteAndReadBack(copy, 500) != kResultOk) {
      m_ui.MessageBox("휴대폰 전화번호 수정에 실패하였습니다", kEditTitle, BoxIcon::Stop);
      return 0;
    }
    m_copy[copy.handsetIndex] = copy;
  } else {
    CountForUpload(copy);
  }
  m_pb.book[slot] = copy;
  SortList();
  Save();
  return 1;
}

int CBookSync::EditSelected(const std::vector<int>& slots) {
  // The chooser starts at the unassigned group.
  uint8_t group = kUnassignedGroupId;
  if (!m_dlg.ChooseGroup(group)) return 0;
  int n = 0, total = static_cast<int>(slots.size());
  for (int slot : slots) {
    if (slot < 0 || slot >= kBookSlots) continue;
    BookEntry& e = m_pb.book[slot];
    if (!e.HasName()) continue;
    // PC-only entries just take the group. On-handset entries are written first; offline, they get
    // the group and kChangedOffline in place of their handset index.
    if (!OnHandset(e)) {
      e.group1 = group;
    } else if (LinkUp()) {
      m_ui.SetProgressPercent((n + 1) * 100 / std::max(total, 1));
      m_ui.SetProgressText(Fmt("%s의 전화번호 전송중...", NameOf(e)));
      uint8_t old = e.group1;
      e.group1 = group;
      BookEntry work = e;
      // A failed write puts back this entry's group and saves what earlier entries already changed
      // before it reports the failure.
      if (m_cmds.WriteWholeBook(work, m_pb.HandsetNumberCount()) != kResultOk) {
        e.group1 = old;
        Save();
        m_ui.MessageBox(kWriteFailed, kEditTitle, BoxIcon::Stop);
        return 0;
      }
      m_copy[e.handsetIndex] = work;
    } else {
      e.group1 = group;
      e.handsetIndex = kChangedOffline;
    }
    ++n;
  }
  SortList();
  Save();
  return 1;
}

int CBookSync::DeleteSelected(const std::vector<int>& slots) {
  if (m_ui.MessageBox("선택한 항목들을 삭제하시겠습니까?", kEditTitle, BoxIcon::Question, BoxButtons::YesNo) != kIdYes)
    return 0;
  int n = 0, total = static_cast<int>(slots.size());
  m_ui.ShowProgress();
  for (int slot : slots) {
    if (slot < 0 || slot >= kBookSlots) continue;
    BookEntry& e = m_pb.book[slot];
    if (!e.HasName()) continue;
    // Entries on the handset are deleted there first, 300 ms apart; the first failure stops the
    // loop before that entry is cleared.
    if (OnHandset(e) && LinkUp()) {
      m_ui.SetProgressPercent((n + 1) * 100 / std::max(total, 1));
      m_ui.SetProgressText(Fmt("%s의 전화번호 삭제중...", NameOf(e)));
      WaitMs(300);
      if (m_cmds.DeleteBook(e.handsetIndex) != kResultOk) {
        m_ui.HideProgress();
        m_ui.MessageBox("휴대폰 전화번호 삭제를 실패하였습니다", "Telvanaworks 오류: B-1", BoxIcon::Stop);
        return 0;
      }
      m_copy[e.handsetIndex].Clear();
    }
    e.Clear();
    --m_pb.count;
    ++n;
  }
  m_ui.HideProgress();
  Save();
  return 1;
}

int CBookSync::ChangeGroupOfSelected(const std::vector<int>& slots) {
  uint8_t group = kUnassignedGroupId;
  if (!m_dlg.ChooseGroup(group)) return 0;
  if (m_ui.MessageBox("선택한 항목들의 그룹을 바꾸시겠습니까?", kEditTitle, BoxIcon::Question, BoxButtons::YesNo) != kIdYes)
    return 0;
  int result = 1;
  for (int slot : slots) {
    if (slot < 0 || slot >= kBookSlots) continue;
    BookEntry& e = m_pb.book[slot];
    if (!e.HasName()) continue;
    BookEntry probe = e;
    probe.group1 = group;
    // Moving into a group that already has an entry with the same name is refused, and the loop
    // stops; earlier entries keep their new group and are saved.
    if (e.group1 != group && FindSameNameGroup(probe, slot) >= 0) {
      m_ui.MessageBox("동일한 이름에 같은 그룹이 존재합니다.", kEditTitle, BoxIcon::Exclamation);
      result = 0;
      break;
    }
    if (e.group1 == group) continue;
    e.group1 = group;
    // The handset is written only after a full download; otherwise the change stays on the PC.
    if (OnHandset(e) && LinkUp() && m_synchronised) {
      BookEntry work = e;
      if (m_cmds.WriteWholeBook(work, m_pb.HandsetNumberCount()) != kResultOk) {
        m_ui.MessageBox("휴대폰 그룹수정을 실패하였습니다", "Telvanaworks 오류: B-1", BoxIcon::Stop);
        result = 0;
        break;
      }
      m_copy[e.handsetIndex] = work;
    }
  }
  SortList();
  Save();
  return result;
}

int CBookSync::SendSelected(const std::vector<int>& slots) {
  int n = 0, total = static_cast<int>(slots.size());
  int result = 1;
  m_ui.ShowProgress();
  for (int slot : slots) {
    if (slot < 0 || slot >= kBookSlots || !m_pb.book[slot].HasName()) continue;
    BookEntry& e = m_pb.book[slot];
    const BookEntry saved = e;
    m_ui.SetProgressPercent(n * 100 / std::max(total, 1));
    m_ui.SetProgressText(Fmt("%s의 전화번호 전송중...", NameOf(e)));
    ++n;
    BookEntry work = e;
    if (!OnHandset(e)) {
      int freeSlot = -1;
      // A PC-only entry is sent only while m_copy shows a free record among indices 1..MaxBook() -
      // 1.
      for (int i = 1; i <= MaxBook() - 1 && freeSlot < 0; ++i)
        if (!m_copy[i].HasName()) freeSlot = i;
      if (freeSlot < 0) {
        m_ui.HideProgress();
        m_ui.MessageBox("더이상 휴대폰에 전화번호를 지정할 수 없습니다", kEditTitle, BoxIcon::Stop);
        result = 0;
        break;
      }
      // The copy that is sent loses its handset indices and gets normalised numbers and mail.
      ClearHandsetIndices(work);
      NormaliseNumbers(work.numbers);
      NormaliseMail(work);
      WaitMs(30);
    }
    if (m_cmds.WriteWholeBook(work, m_pb.HandsetNumberCount()) != kResultOk) {
      // A failed write restores the entry and stops the loop.
      e = saved;
      if (!OnHandset(saved)) ClearHandsetIndices(e);
      m_ui.HideProgress();
      m_ui.MessageBox(kWriteFailed, kEditTitle, BoxIcon::Stop);
      result = 0;
      break;
    }
    m_copy[work.handsetIndex] = work;
    // Read it back; a slow handset gets two more chances.
    int r = kResultNoAnswer;
    const bool created = !OnHandset(saved);
    // The waits are 100 ms, then 200 ms for a new record or 300 ms for an existing one, then 1000
    // ms: up to 1300 or 1400 ms in all.
    for (uint32_t wait : {100u, created ? 200u : 300u, 1000u}) {
      WaitMs(wait);
      BookEntry back = work;
      r = m_cmds.ReadWholeBook(back, work.handsetIndex);
      if (r == kResultOk) {
        CopyPcOnly(saved, back);
        e = back;
        m_copy[back.handsetIndex] = back;
        break;
      }
    }
    // If all three reads fail, the entry is restored as it was before sending and the loop stops;
    // entries sent earlier keep their read-back state.
    if (r != kResultOk) {
      e = saved;
      m_ui.HideProgress();
      m_ui.MessageBox(kWriteFailed, kEditTitle, BoxIcon::Stop);
      result = 0;
      break;
    }
  }
  m_ui.HideProgress();
  SortList();
  Save();
  return result;
}

}  // namespace tw
