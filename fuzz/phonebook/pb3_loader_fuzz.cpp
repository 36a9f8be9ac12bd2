// Arbitrary bytes as a phonebook file.
#include <cstdint>
#include <memory>

#include "base/Ui.h"
#include "phonebook/PhoneBook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The book and the interface are static, so each input loads into the object left by the
  // previous one; the range check that follows must still hold.
  static tw::NullUserInterface ui;
  static auto pb = std::make_unique<tw::CPhoneBook>();
  pb->LoadBytes(data, size, ui);
  if (pb->count < 0 || pb->count > tw::kMaxBookEntries || pb->groupCount < 0 || pb->groupCount >= tw::kGroupSlots)
    __builtin_trap();
  // Whatever loaded must list, sort and save.
  for (int i = 0; i < tw::kBookSlots; ++i)
    if (pb->book[i].HasName())
      for (int c = 0; c < tw::kColumnCount; ++c) pb->ColumnText(pb->book[i], c);
  // The low bit of the input size picks the sort direction, so both orders get exercised.
  pb->Sort(tw::kColName, (size & 1) != 0);
  std::vector<uint8_t> again = pb->SaveBytes();
  (void)again;
  return 0;
}
