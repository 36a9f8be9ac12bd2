#pragma once
// The phonebook commands: person, number, e-mail, group and speed-dial
// records on the handset, and the composite operations the phonebook uses.
// Field widths come from the handset description.
#include <cstdint>

#include "base/Ui.h"
#include "protocol/BookRecords.h"
#include "protocol/CommandLink.h"
#include "protocol/PhoneSpec.h"

namespace tw {

// The field widths of the phonebook commands, from the handset description.
struct BookWidths {
  size_t name, memo, anniv, number, email, group;
  bool groupAttribute;
  static BookWidths From(const PhoneSpec& spec);
  size_t PersonRecord() const { return 5 + name + memo + 1 + 3 * (anniv + 8); }
  size_t NumberRecord() const { return 3 + 5 * (number + 3); }
  size_t EmailRecord() const { return 3 + 3 * (email + 2); }
};

class CBookCommands {
 public:
  CBookCommands(CCommandLink& link, const PhoneSpec& spec, IUserInterface& ui) : m_link(link), m_spec(spec), m_ui(ui) {}

  // Single commands.
  int GetBook(uint16_t index, BookEntry& entry);
  int SetBook(BookEntry& entry);
  int DelBook(uint16_t index);
  int GetNum(BookEntry& entry);
  int SetNum(BookEntry& entry);
  int GetEmail(BookEntry& entry);
  int SetEmail(BookEntry& entry);
  int GetUsedGroups(bool used[256]);
  int GetGroup(uint8_t id, GroupRecord& group);
  int SetGroup(GroupRecord& group);

  // Composite operations.
  int ReadUsedBooks(int& count, bool flags[kBookSlots]);
  int ReadWholeBook(BookEntry& entry, uint16_t index);
  // storedNumbers: the numbers already on the handset; at 600 nothing is written.
  int WriteWholeBook(BookEntry& entry, int storedNumbers);
  int DeleteBook(uint16_t index) { return DelBook(index); }
  int ReadAllGroups(GroupRecord groups[kGroupSlots]);
  int WriteGroup(GroupRecord& group, uint8_t id);
  int ReadSpeedDials(int& count, SpeedDialItem items[kSpeedDials]);
  int WriteSpeedDials(const SpeedDialItem* items, int count);
  int WriteSpeedDial(uint8_t number, int16_t numberIndex);

  // Request encoders (also used by tests to check the layouts).
  size_t EncodePerson(const BookEntry& entry, uint8_t* out) const;
  size_t EncodeNumbers(const BookEntry& entry, uint8_t* out) const;
  size_t EncodeEmails(const BookEntry& entry, uint8_t* out) const;
  size_t EncodeGroup(const GroupRecord& group, uint8_t* out) const;
  // Response decoders; false when the data is too short.
  bool DecodePerson(const uint8_t* data, size_t len, BookEntry& entry) const;
  bool DecodeNumbers(const uint8_t* data, size_t len, BookEntry& entry) const;
  bool DecodeEmails(const uint8_t* data, size_t len, BookEntry& entry) const;
  bool DecodeGroup(const uint8_t* data, size_t len, GroupRecord& group) const;

 private:
  BookWidths Widths() const { return BookWidths::From(m_spec); }

  CCommandLink& m_link;
  const PhoneSpec& m_spec;
  IUserInterface& m_ui;
};

}  // namespace tw
