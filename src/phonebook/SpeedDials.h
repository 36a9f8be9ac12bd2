#pragma once
// The speed-dial editor: dial numbers 1..99 each calling one number record of
// a person on the handset.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Ui.h"
#include "phonebook/PhoneBook.h"
#include "protocol/BookCommands.h"
#include "protocol/LinkState.h"

namespace tw {

class CSpeedDialEditor {
 public:
  CSpeedDialEditor(CPhoneBook& pb, CBookCommands& cmds, IUserInterface& ui, LinkState& link)
      : m_pb(pb), m_cmds(cmds), m_ui(ui), m_link(link) {}

  // Reads the table from the connected handset. False when the editor may not
  // open (the read failed and was reported).
  bool Open();
  int DialCount() const;
  // The left list's row of a dial number: " %2d   %s" or " %2d". UTF-8.
  std::string DialRow(int dial) const;
  // The number record a dial calls (0: unassigned).
  int16_t Assigned(int dial) const;

  struct NumberRow {
    int16_t numberIndex;
    std::string text;  // name and number, "(지정됨)" when a dial calls it
  };
  // Every number of every person on the handset, in list order.
  std::vector<NumberRow> NumberRows() const;

  void Assign(int dial, int16_t numberIndex);
  void Unassign(int dial);
  // Asks first; true when all were unassigned.
  bool DeleteAll();
  // Sends the table: whole over the cable, changed dials one by one over the air.
  int Send();

 private:
  std::string PersonOfNumber(int16_t numberIndex) const;

  CPhoneBook& m_pb;
  CBookCommands& m_cmds;
  IUserInterface& m_ui;
  LinkState& m_link;
  bool m_changed[kSpeedDials + 1] = {};
};

}  // namespace tw
