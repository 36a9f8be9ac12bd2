/*
 * Manages group slots in the PC phonebook and mirrors them to the handset when the link is up.
 * AddGroup and EditGroup loop on the dialog until ValidGroupDialog accepts or the user cancels.
 * They then pass the record to AddGroupRecord or EditGroupRecord, which write to the handset,
 * change the PC table only as that write allows, and save. DeleteGroup refuses the unassigned
 * group and any group still in use.
 */
#include <cstring>

#include "phonebook/BookSync.h"

namespace tw {
namespace {
// The unassigned group is recognised by its id or by its name compared as CP949 bytes.
bool IsUnassignedGroup(const GroupRecord& g) {
  return g.id == kUnassignedGroupId || FieldText(g.name, sizeof g.name) == Utf8ToCp949(kUnassignedGroupName);
}
}  // namespace

// Slot 0 is not a group; only named slots up to groupCount count.
int CBookSync::GroupCountUsed() const {
  int n = 0;
  for (int i = 1; i < kGroupSlots && i <= m_pb.groupCount; ++i)
    if (m_pb.groups[i].name[0]) ++n;
  return n;
}

bool CBookSync::CanAddGroup() const { return GroupCountUsed() < MaxGroups(); }

// exceptSlot skips the group being edited, and -1 checks every slot; names compare without case.
bool CBookSync::GroupNameTaken(const char* nameCp949, int exceptSlot) const {
  for (int i = 1; i < kGroupSlots; ++i)
    if (i != exceptSlot && m_pb.groups[i].name[0] && SameNoCase(FieldText(m_pb.groups[i].name, 17), nameCp949)) return true;
  return false;
}

// The dialog's OK rules; false keeps the dialog open.
bool CBookSync::ValidGroupDialog(GroupRecord& g, int exceptSlot) {
  if (!g.name[0]) {
    m_ui.MessageBox("이름을 입력해야 합니다", "Telvanaworks 오류: G-6", BoxIcon::Stop);
    return false;
  }
  if (GroupNameTaken(g.name, exceptSlot)) {
    m_ui.MessageBox("같은이름의 그룹이 이미 있습니다.", "Telvanaworks 오류: G-7", BoxIcon::Stop);
    return false;
  }
  return true;
}

int CBookSync::AddGroup() {
  if (!CanAddGroup()) return 0;
  GroupRecord g;
  g.Clear();
  for (;;) {
    if (!m_dlg.EditGroup(g)) return 0;
    if (ValidGroupDialog(g, -1)) break;
  }
  return AddGroupRecord(g);
}

int CBookSync::AddGroupRecord(GroupRecord g) {
  if (!CanAddGroup() || !g.name[0] || GroupNameTaken(g.name, -1)) return 0;
  // Example: groupCount 3 and MaxGroups 10 search slots 1..10, capped at kGroupSlots - 1.
  int limit = std::min<int>(std::max<int>(m_pb.groupCount, MaxGroups()), kGroupSlots - 1);
  int slot = -1;
  for (int i = 1; i <= limit && slot < 0; ++i)
    if (!m_pb.groups[i].name[0]) slot = i;
  if (slot < 0) return 0;
  if (g.bell != -1) std::memset(g.bellFile, 0, sizeof g.bellFile);
  if (LinkUp()) {
    // On the handset the new group is written with id 0; offline, the slot number becomes its id.
    int r = m_cmds.WriteGroup(g, 0);
    if (r != kResultOk) {
      m_pb.groups[slot].Clear();
      m_ui.MessageBox("그룹 추가에 실패하였습니다", "Telvanaworks 오류: G-1", BoxIcon::Stop);
      return 0;
    }
  } else {
    g.id = static_cast<uint8_t>(slot);
  }
  m_pb.groups[slot] = g;
  if (m_pb.groupCount < slot) m_pb.groupCount = slot;
  Save();
  return 1;
}

int CBookSync::EditGroup(int slot) {
  if (slot < 1 || slot >= kGroupSlots || !m_pb.groups[slot].name[0]) return 0;
  GroupRecord g = m_pb.groups[slot];
  for (;;) {
    if (!m_dlg.EditGroup(g)) return 0;
    if (ValidGroupDialog(g, slot)) break;
  }
  return EditGroupRecord(slot, g);
}

int CBookSync::EditGroupRecord(int slot, GroupRecord g) {
  if (slot < 1 || slot >= kGroupSlots) return 0;
  const GroupRecord old = m_pb.groups[slot];
  if (g.bell != -1) std::memset(g.bellFile, 0, sizeof g.bellFile);
  // The new record goes in before the write so the write sends it; the old record is put back if
  // the handset refuses.
  m_pb.groups[slot] = g;
  if (LinkUp()) {
    int r = m_cmds.WriteGroup(m_pb.groups[slot], g.id);
    if (r != kResultOk) {
      m_pb.groups[slot] = old;
      m_ui.MessageBox("그룹 수정을 실패하였습니다", "Telvanaworks 오류: G-2", BoxIcon::Stop);
      return 0;
    }
  }
  Save();
  SortList();
  return 1;
}

int CBookSync::DeleteGroup(int slot) {
  if (slot < 1 || slot >= kGroupSlots || !m_pb.groups[slot].name[0]) return 0;
  GroupRecord& g = m_pb.groups[slot];
  if (IsUnassignedGroup(g)) {
    m_ui.MessageBox("지정안됨그룹은 삭제할 수 없습니다", "Telvanaworks 오류: G-3", BoxIcon::Stop);
    return 0;
  }
  for (const BookEntry& e : m_pb.book) {
    // Only named entries block deletion, and only through group1.
    if (e.HasName() && e.group1 == slot) {
      m_ui.MessageBox("전화번호에서 사용중인 그룹은 삭제할 수 없습니다", "Telvanaworks 오류: G-4", BoxIcon::Stop);
      return 0;
    }
  }
  if (m_ui.MessageBox("선택한 그룹을 삭제하시겠습니까?", "그룹 삭제 확인", BoxIcon::Question, BoxButtons::YesNo) != kIdYes)
    return 0;
  const GroupRecord old = g;
  // The deletion goes to the handset as the group with an empty name and attribute 2; the PC slot
  // is cleared only after that succeeds.
  std::memset(g.name, 0, sizeof g.name);
  g.attribute = 2;
  if (LinkUp()) {
    GroupRecord rec = g;
    if (m_cmds.WriteGroup(rec, g.id) != kResultOk) {
      g = old;
      m_ui.MessageBox("그룹 삭제에 실패하였습니다", "Telvanaworks 오류: G-5", BoxIcon::Stop);
      return 0;
    }
  }
  g.Clear();
  Save();
  return 1;
}

}  // namespace tw
