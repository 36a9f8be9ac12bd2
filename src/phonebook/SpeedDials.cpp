/*
 * Edits the phonebook's speed-dial table, where item dial - 1 of m_pb.speedDials holds the number
 * record that dial calls. Open comes first: it clears the change marks and, when connected,
 * reloads the table from the handset. Assign, Unassign and DeleteAll edit the table in memory and
 * mark each touched dial in m_changed, which is indexed by dial number. Send then writes either
 * the whole table or only the marked dials, and clears the marks only when every write succeeded,
 * so after a failure they stay set for another try.
 */
#include "phonebook/SpeedDials.h"

#include <algorithm>
#include <cstdio>

#include "phonebook/FormatNumber.h"

namespace tw {

// The handset's speed-dial count from its description, held within 0..kSpeedDials so it can size
// the table sent over the cable.
int CSpeedDialEditor::DialCount() const {
  int n = m_pb.spec.U8(PhoneSpec::kMaxSpeedDial);
  return std::clamp(n, 0, kSpeedDials);
}

bool CSpeedDialEditor::Open() {
  std::fill(std::begin(m_changed), std::end(m_changed), false);
  // Without a connection the table already in memory is kept and the editor opens.
  if (!m_link.connected) return true;
  int count = 0;
  SpeedDialItem read[kSpeedDials];
  int r = m_cmds.ReadSpeedDials(count, read);
  // The table is emptied before the result is checked, so after a failed read no dial is assigned.
  for (SpeedDialItem& s : m_pb.speedDials) s = SpeedDialItem{};
  if (r != kResultOk) {
    m_ui.MessageBox("단축다이얼 수신을 실패하였습니다", "전화번호부 편집", BoxIcon::Exclamation);
    return false;
  }
  // Kept by dial number: item k is dial k + 1.
  for (int i = 0; i < count; ++i)
    if (read[i].number >= 1 && read[i].number <= kSpeedDials) m_pb.speedDials[read[i].number - 1] = read[i];
  return true;
}

int16_t CSpeedDialEditor::Assigned(int dial) const {
  return dial >= 1 && dial <= kSpeedDials ? m_pb.speedDials[dial - 1].handsetIndex : 0;
}

std::string CSpeedDialEditor::PersonOfNumber(int16_t numberIndex) const {
  // Zero and negative indices mean unassigned and match no person.
  if (numberIndex <= 0) return {};
  for (const BookEntry& e : m_pb.book) {
    // Only named entries on the handset are searched; the first whose number slot carries the
    // index gives the name, converted from CP949.
    if (!e.HasName() || e.handsetIndex == 0) continue;
    for (const NumberSlot& s : e.numbers.slot)
      if (s.handsetIndex == numberIndex) return Cp949ToUtf8(FieldText(e.name, sizeof e.name));
  }
  return {};
}

std::string CSpeedDialEditor::DialRow(int dial) const {
  char buf[128];
  int16_t idx = Assigned(dial);
  // Dial 7 calling a number gives " 7   " and the person's name; an unassigned dial shows only its
  // number. snprintf cuts a row longer than 127 bytes.
  if (idx > 0) std::snprintf(buf, sizeof buf, " %2d   %s", dial, PersonOfNumber(idx).c_str());
  else std::snprintf(buf, sizeof buf, " %2d", dial);
  return buf;
}

std::vector<CSpeedDialEditor::NumberRow> CSpeedDialEditor::NumberRows() const {
  std::vector<NumberRow> rows;
  for (const BookEntry& e : m_pb.book) {
    // Entries off the handset or with an index beyond kMaxBookEntries are skipped, as are number
    // slots with no index or no digits.
    if (!e.HasName() || e.handsetIndex == 0 || e.handsetIndex > kMaxBookEntries) continue;
    for (const NumberSlot& s : e.numbers.slot) {
      if (s.handsetIndex <= 0 || !s.digits[0]) continue;
      bool assigned = false;
      // A number is marked "(지정됨)" when any dial calls it; the search stops at the first match.
      for (int d = 1; d <= kSpeedDials && !assigned; ++d) assigned = Assigned(d) == s.handsetIndex;
      std::string text = Cp949ToUtf8(FieldText(e.name, sizeof e.name)) + " " +
                         FormatNumber(FieldText(s.digits, sizeof s.digits)) + (assigned ? "(지정됨)" : "");
      rows.push_back({s.handsetIndex, text});
    }
  }
  return rows;
}

void CSpeedDialEditor::Assign(int dial, int16_t numberIndex) {
  if (dial < 1 || dial > kSpeedDials) return;
  // The item carries its own dial number, as Open stores the items it reads.
  m_pb.speedDials[dial - 1] = {static_cast<uint8_t>(dial), 0, numberIndex};
  // m_changed has kSpeedDials + 1 entries so the dial number indexes it directly; entry 0 is
  // unused.
  m_changed[dial] = true;
}

void CSpeedDialEditor::Unassign(int dial) {
  if (dial < 1 || dial > kSpeedDials) return;
  m_pb.speedDials[dial - 1] = {static_cast<uint8_t>(dial), 0, 0};
  m_changed[dial] = true;
}

bool CSpeedDialEditor::DeleteAll() {
  if (m_ui.MessageBox("정말로 모든 단축다이얼을 삭제하시겠습니까?", "전화번호부 편집", BoxIcon::Question,
                      BoxButtons::YesNo) != kIdYes)
    return false;
  // Only dials that call a number are unassigned and marked, so an over-the-air Send writes just
  // those.
  for (int d = 1; d <= kSpeedDials; ++d)
    if (Assigned(d)) Unassign(d);
  return true;
}

int CSpeedDialEditor::Send() {
  int r = kResultOk;
  // Over the cable the first DialCount() dials go in one command, built from the current
  // assignments whatever the marks say; dials beyond that count are not sent.
  if (m_link.linkKind == kLinkCable) {
    SpeedDialItem table[kSpeedDials];
    int n = DialCount();
    for (int d = 1; d <= n; ++d) table[d - 1] = {static_cast<uint8_t>(d), 0, Assigned(d)};
    r = m_cmds.WriteSpeedDials(table, n);
  } else {
    // Over the air each marked dial is written alone; the loop stops at the first failing write.
    for (int d = 1; d <= kSpeedDials && r == kResultOk; ++d) {
      if (!m_changed[d]) continue;
      m_ui.SetProgressText("단축다이얼 전송중...");
      r = m_cmds.WriteSpeedDial(static_cast<uint8_t>(d), Assigned(d));
    }
  }
  if (r != kResultOk) {
    m_ui.MessageBox("단축다이얼 전송을 실패하였습니다", "전화번호부 편집", BoxIcon::Exclamation);
    return r;
  }
  std::fill(std::begin(m_changed), std::end(m_changed), false);
  return kResultOk;
}

}  // namespace tw
