/*
 * Simulates the handset's phonebook store. Install registers one handler per command code on a
 * VirtualHandset, and every handler reads or changes the HandsetBook held in that handset's state.
 * Requests and answers use fixed-width fields whose widths come from the handset's Description:
 * 16-bit values are big-endian, and strings are CP949 padded with NUL bytes. Write commands hand
 * out the lowest free index to new persons, numbers, e-mail items and anniversaries, and answer
 * with the indices in use so the PC learns them; they refuse with code 1 when full or short.
 * ToJson and FromJson save and load the book, while SetDefaults and Fill build data sets.
 */
#include "HandsetBook.h"

#include <QJsonArray>
#include <algorithm>

#include "HandsetState.h"
#include "VirtualHandset.h"
#include "base/Cp949.h"

namespace tw::handset {
namespace {

// ---- the handset's own field encoding ----

void Put16(std::vector<uint8_t>& o, uint16_t v) {
  // Big-endian: 0x1234 becomes the bytes 0x12, 0x34.
  o.push_back(uint8_t(v >> 8));
  o.push_back(uint8_t(v));
}
void PutStr(std::vector<uint8_t>& o, const QString& s, size_t width) {
  // Converts to CP949, then pads with NUL bytes or cuts to exactly width bytes, so every field
  // keeps its fixed size; "abc" at width 5 gives 'a','b','c',0,0.
  std::string b = Utf8ToCp949(s.toStdString());
  b.resize(width, '\0');
  o.insert(o.end(), b.begin(), b.end());
}

// A cursor over a request body. Reads past the end yield zeros instead of failing, so handlers
// check Has for the whole fixed size up front.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& d) : m_d(d) {}
  bool Has(size_t n) const { return m_pos + n <= m_d.size(); }
  // Reading past the end still advances m_pos, so a later Has sees the overrun and returns false.
  uint8_t U8() { return m_pos < m_d.size() ? m_d[m_pos++] : (++m_pos, uint8_t(0)); }
  uint16_t U16() {
    uint16_t hi = U8();
    return uint16_t(hi << 8 | U8());
  }
  // Reads exactly width bytes, keeps what comes before the first NUL, drops trailing spaces and
  // converts from CP949; "Kim  " followed by NULs reads as "Kim".
  QString Str(size_t width) {
    std::string s;
    for (size_t i = 0; i < width; ++i) s += char(U8());
    size_t end = s.find('\0');
    if (end != std::string::npos) s.resize(end);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return QString::fromStdString(Cp949ToUtf8(s));
  }

 private:
  const std::vector<uint8_t>& m_d;
  size_t m_pos = 0;
};

// Filled by WidthsOf from the Description: n name, m memo, a anniversary name, l number digits, e
// e-mail text and g group name widths; attr tells whether group records carry an attribute byte.
struct Widths {
  size_t n, m, a, l, e, g;
  bool attr;
};
Widths WidthsOf(const Description& d) {
  return {d.nameLen, d.memoLen, d.annivNameLen, d.numberLen, d.emailLen, d.groupNameLen, d.groupAttrFlag != 0};
}

// The lowest index 1..limit not taken.
template <typename Taken>
uint16_t FreeIndex(int limit, Taken taken) {
  // A linear scan that calls taken up to limit times. A result of 0 means every index from 1 to
  // limit is taken, and callers treat 0 as full.
  for (int i = 1; i <= limit; ++i)
    if (!taken(uint16_t(i))) return uint16_t(i);
  return 0;
}

// Number indices are unique across the whole book, not per person, so each check scans every
// person.
bool NumberTaken(const HandsetBook& b, uint16_t idx) {
  for (const auto& [k, p] : b.persons)
    for (const HNumber& n : p.numbers)
      if (n.index == idx) return true;
  return false;
}
bool AnnivTaken(const HandsetBook& b, uint16_t idx) {
  for (const auto& [k, p] : b.persons)
    for (const HAnniv& a : p.anniv)
      if (a.index == idx) return true;
  return false;
}
bool ItemTaken(const HandsetBook& b, uint16_t idx) {
  for (const auto& [k, p] : b.persons)
    for (const HItem& i : p.items)
      if (i.index == idx) return true;
  return false;
}

// Layout: index (2), groupCount, group1, group2, name, memo, anniversary count (1), then all three
// anniversary slots of 2+1+a+1+1+1+2 bytes, used or not. A null person gives the same size with
// zero group bytes and empty strings.
std::vector<uint8_t> PersonRecord(uint16_t index, const HPerson* p, const Widths& w) {
  std::vector<uint8_t> o;
  HPerson empty;
  if (!p) p = &empty;
  Put16(o, index);
  o.push_back(p == &empty ? 0 : p->groupCount);
  o.push_back(p == &empty ? 0 : p->group1);
  o.push_back(p == &empty ? 0 : p->group2);
  PutStr(o, p->name, w.n);
  PutStr(o, p->memo, w.m);
  // Only slots with a nonzero kind are counted, yet all three slots follow; kinds 1, 0, 2 give a
  // count of 2 and three slots.
  uint8_t count = 0;
  for (const HAnniv& a : p->anniv)
    if (a.kind) ++count;
  o.push_back(count);
  for (const HAnniv& a : p->anniv) {
    Put16(o, a.index);
    o.push_back(a.kind);
    PutStr(o, a.name, w.a);
    o.push_back(a.month);
    o.push_back(a.day);
    o.push_back(a.lunar);
    Put16(o, a.year);
  }
  return o;
}

// The count the handset reports: up to the last slot in use.
template <typename Arr, typename Used>
uint8_t UsedUpTo(const Arr& arr, Used used) {
  // With slots 0 and 2 used and slot 1 empty this returns 3, so a reader must still check each
  // slot's index.
  uint8_t n = 0;
  for (size_t i = 0; i < arr.size(); ++i)
    if (used(arr[i])) n = uint8_t(i + 1);
  return n;
}

// Code 0 means accepted; the data carries the assigned indices for commands that have any.
void Ack(Response& r, std::vector<uint8_t> data) {
  r.code = 0x0000;
  r.data = std::move(data);
}
void Refuse(Response& r) {
  r.code = 0x0001;  // refused: full, or no such record
  r.data.clear();
}

}  // namespace

// Counts the slots with a nonzero index across all persons; write handlers compare this against
// kItemLimit before handing out a new index.
int HandsetBook::NumberCount() const {
  int n = 0;
  for (const auto& [k, p] : persons)
    for (const HNumber& x : p.numbers)
      if (x.index) ++n;
  return n;
}
int HandsetBook::AnnivCount() const {
  int n = 0;
  for (const auto& [k, p] : persons)
    for (const HAnniv& x : p.anniv)
      if (x.index) ++n;
  return n;
}
int HandsetBook::ItemCount() const {
  int n = 0;
  for (const auto& [k, p] : persons)
    for (const HItem& x : p.items)
      if (x.index) ++n;
  return n;
}

// Each read handler answers with its request code plus one; write handlers answer with Ack or
// Refuse.
void HandsetBook::Install(VirtualHandset& hs) {
  // 0x0200: the person indices in use.
  hs.SetHandler(0x0200, [](VirtualHandset& h, const Request&, Response& r) {
    const HandsetBook& b = h.State().book;
    r.code = 0x0201;
    // The count goes out as 16 bits, then the indices in ascending order, as the map keeps them.
    Put16(r.data, uint16_t(b.persons.size()));
    for (const auto& [idx, p] : b.persons) Put16(r.data, idx);
  });
  // 0x0202: one person record (an unused index answers with an empty name).
  hs.SetHandler(0x0202, [](VirtualHandset& h, const Request& q, Response& r) {
    Reader rd(q.data);
    uint16_t idx = rd.U16();
    const HandsetBook& b = h.State().book;
    auto it = b.persons.find(idx);
    r.code = 0x0203;
    // The widths are read from the Description on each call, so changing the description changes
    // the record layout.
    r.data = PersonRecord(idx, it == b.persons.end() ? nullptr : &it->second, WidthsOf(h.State().description));
  });
  // 0x0204: write a person; index 0 creates one.
  hs.SetHandler(0x0204, [](VirtualHandset& h, const Request& q, Response& r) {
    HandsetBook& b = h.State().book;
    Widths w = WidthsOf(h.State().description);
    Reader rd(q.data);
    // The whole fixed body must be present: 5 + name + memo + 1 + three anniversary slots of a+8
    // bytes. Widths 20, 40 and 10 need 5+20+40+1+54 = 120 bytes; a shorter body is refused and
    // nothing is stored.
    if (!rd.Has(5 + w.n + w.m + 1 + 3 * (w.a + 8))) return Refuse(r);
    uint16_t idx = rd.U16();
    // A nonzero index that is not in the book also creates a person, at exactly that index.
    bool create = idx == 0 || !b.persons.count(idx);
    if (idx == 0) {
      // Index 0 with maxBook persons already stored is refused before any search.
      if (int(b.persons.size()) >= h.State().description.maxBook) return Refuse(r);
      idx = FreeIndex(h.State().description.maxBook, [&](uint16_t i) { return b.persons.count(i) > 0; });
      if (!idx) return Refuse(r);
    } else if (idx > h.State().description.maxBook) {
      return Refuse(r);
    }
    // An update starts from the stored person, so its numbers and e-mail items, which this command
    // does not carry, are kept.
    HPerson p = create ? HPerson{} : b.persons[idx];
    p.groupCount = rd.U8();
    p.group1 = rd.U8();
    p.group2 = rd.U8();
    p.name = rd.Str(w.n);
    p.memo = rd.Str(w.m);
    rd.U8();  // anniversary count: the kinds tell
    for (HAnniv& a : p.anniv) {
      uint16_t ai = rd.U16();
      a.kind = rd.U8();
      a.name = rd.Str(w.a);
      a.month = rd.U8();
      a.day = rd.U8();
      a.lunar = rd.U8();
      a.year = rd.U16();
      // A slot with kind 0 loses its index. A kind sent with index 0 asks for a new index below,
      // and a kind sent with an index keeps that index.
      a.index = a.kind ? ai : 0;
    }
    // Storing first makes AnnivCount and AnnivTaken see this person's kept anniversaries, so the
    // new indices found below don't collide with them.
    b.persons[idx] = p;  // claim the slot before handing out item indices
    for (HAnniv& a : b.persons[idx].anniv) {
      if (a.kind && a.index == 0) {
        // At the limit a new anniversary is dropped without refusing the whole write, and the
        // answer shows index 0 for that slot.
        if (b.AnnivCount() >= kItemLimit) {
          a = HAnniv{};
          continue;
        }
        a.index = FreeIndex(kItemLimit, [&](uint16_t i) { return AnnivTaken(b, i); });
      }
      if (!a.kind) a = HAnniv{};
    }
    // The answer is two zero bytes, the person index, then three anniversary indices (0 for empty
    // slots).
    std::vector<uint8_t> d = {0, 0};
    Put16(d, idx);
    for (const HAnniv& a : b.persons[idx].anniv) Put16(d, a.index);
    Ack(r, d);
    // Only writes that created a person use up a lost answer; updates always answer.
    if (idx && create && b.loseCreateAnswers > 0) {
      --b.loseCreateAnswers;
      r.respond = false;  // stored, but the answer never reaches the PC
    }
  });
  // 0x0205: delete a person with everything that belongs to it.
  hs.SetHandler(0x0205, [](VirtualHandset& h, const Request& q, Response& r) {
    HandsetBook& b = h.State().book;
    Reader rd(q.data);
    uint16_t idx = rd.U16();
    auto it = b.persons.find(idx);
    if (it == b.persons.end()) return Refuse(r);
    // Speed dials point at number indices, so every dial naming one of this person's numbers is
    // removed; group records stay as they are.
    for (const HNumber& n : it->second.numbers) {
      for (auto sd = b.speedDials.begin(); sd != b.speedDials.end();)
        sd = (n.index && sd->second == n.index) ? b.speedDials.erase(sd) : std::next(sd);
    }
    b.persons.erase(it);
    Ack(r, {});
  });
  // 0x0206: the number record of a person.
  hs.SetHandler(0x0206, [](VirtualHandset& h, const Request& q, Response& r) {
    const HandsetBook& b = h.State().book;
    Widths w = WidthsOf(h.State().description);
    Reader rd(q.data);
    uint16_t idx = rd.U16();
    auto it = b.persons.find(idx);
    HPerson empty;
    // An unknown index answers with an empty record rather than a refusal.
    const HPerson& p = it == b.persons.end() ? empty : it->second;
    r.code = 0x0207;
    Put16(r.data, idx);
    // The index is followed by a count byte, then all five slots of 2 + l + 1 bytes.
    r.data.push_back(UsedUpTo(p.numbers, [](const HNumber& n) { return n.index != 0; }));
    for (const HNumber& n : p.numbers) {
      Put16(r.data, n.index);
      PutStr(r.data, n.digits, w.l);
      r.data.push_back(n.kind);
    }
  });
  // 0x0210: write the numbers of a person.
  hs.SetHandler(0x0210, [](VirtualHandset& h, const Request& q, Response& r) {
    HandsetBook& b = h.State().book;
    Widths w = WidthsOf(h.State().description);
    Reader rd(q.data);
    // The body is a 2-byte index, a count byte, then five slots of index, digits and kind: 3 +
    // 5*(l+3), which is 178 bytes when l is 32.
    if (!rd.Has(3 + 5 * (w.l + 3))) return Refuse(r);
    uint16_t idx = rd.U16();
    // The count byte is skipped; each slot's kind and digits decide whether it is used.
    rd.U8();
    auto it = b.persons.find(idx);
    if (it == b.persons.end()) return Refuse(r);
    std::array<HNumber, 5> in;
    for (HNumber& n : in) {
      n.index = rd.U16();
      n.digits = rd.Str(w.l);
      n.kind = rd.U8();
    }
    // The numbers that stay keep their indices (unless another person holds
    // them); the new ones get free indices.
    // A refusal leaves the person's numbers as they were.
    const std::array<HNumber, 5> old = it->second.numbers;
    std::array<HNumber, 5>& cur = it->second.numbers;
    // Clearing first means NumberTaken below sees only other persons and the slots placed so far,
    // so the person's own kept numbers pass the check.
    cur = {};
    // The first pass keeps each sent number that has a kind, digits and an index nobody else
    // holds. If two slots are sent with index 7, the first keeps 7; the second is seen as taken
    // and gets a new index in the second pass.
    for (size_t j = 0; j < 5; ++j)
      if (in[j].kind && !in[j].digits.isEmpty() && in[j].index && !NumberTaken(b, in[j].index)) cur[j] = in[j];
    for (size_t j = 0; j < 5; ++j) {
      // Slots without a kind or digits stay empty, and slots kept by the first pass are skipped.
      if (in[j].kind == 0 || in[j].digits.isEmpty() || cur[j].index) continue;
      // The refusal restores the old numbers, so a write that fails partway leaves nothing
      // changed.
      if (b.NumberCount() >= kItemLimit) {
        cur = old;
        return Refuse(r);
      }
      in[j].index = FreeIndex(kItemLimit, [&](uint16_t i) { return NumberTaken(b, i); });
      cur[j] = in[j];
    }
    // The answer is two zero bytes, then the five number indices, with 0 for empty slots.
    std::vector<uint8_t> d = {0, 0};
    for (const HNumber& n : cur) Put16(d, n.index);
    Ack(r, d);
  });
  // 0x0803: the e-mail record of a person.
  hs.SetHandler(0x0803, [](VirtualHandset& h, const Request& q, Response& r) {
    const HandsetBook& b = h.State().book;
    Widths w = WidthsOf(h.State().description);
    Reader rd(q.data);
    uint16_t idx = rd.U16();
    auto it = b.persons.find(idx);
    HPerson empty;
    const HPerson& p = it == b.persons.end() ? empty : it->second;
    r.code = 0x0804;
    Put16(r.data, idx);
    // The index is followed by a count byte, then three slots of 2 + e bytes.
    r.data.push_back(UsedUpTo(p.items, [](const HItem& i) { return i.index != 0; }));
    for (const HItem& i : p.items) {
      Put16(r.data, i.index);
      PutStr(r.data, i.text, w.e);
    }
  });
  // 0x0806: write the e-mail items of a person.
  hs.SetHandler(0x0806, [](VirtualHandset& h, const Request& q, Response& r) {
    HandsetBook& b = h.State().book;
    Widths w = WidthsOf(h.State().description);
    Reader rd(q.data);
    // The body is the index, a count byte and three slots of index and text: 3 + 3*(e+2).
    if (!rd.Has(3 + 3 * (w.e + 2))) return Refuse(r);
    uint16_t idx = rd.U16();
    rd.U8();
    auto it = b.persons.find(idx);
    if (it == b.persons.end()) return Refuse(r);
    std::array<HItem, 3> in;
    for (HItem& i : in) {
      i.index = rd.U16();
      i.text = rd.Str(w.e);
    }
    const std::array<HItem, 3> old = it->second.items;
    std::array<HItem, 3>& cur = it->second.items;
    // Same scheme as for numbers, except that non-empty text alone decides whether a slot is used.
    cur = {};
    for (size_t j = 0; j < 3; ++j)
      if (!in[j].text.isEmpty() && in[j].index && !ItemTaken(b, in[j].index)) cur[j] = in[j];
    for (size_t j = 0; j < 3; ++j) {
      if (in[j].text.isEmpty() || cur[j].index) continue;
      if (b.ItemCount() >= kItemLimit) {
        cur = old;
        return Refuse(r);
      }
      in[j].index = FreeIndex(kItemLimit, [&](uint16_t i) { return ItemTaken(b, i); });
      cur[j] = in[j];
    }
    std::vector<uint8_t> d = {0, 0};
    for (const HItem& i : cur) Put16(d, i.index);
    Ack(r, d);
  });
  // 0x0212: the group ids in use.
  hs.SetHandler(0x0212, [](VirtualHandset& h, const Request&, Response& r) {
    const HandsetBook& b = h.State().book;
    r.code = 0x0213;
    // A one-byte count, then the ids in ascending order.
    r.data.push_back(uint8_t(b.groups.size()));
    for (const auto& [id, g] : b.groups) r.data.push_back(id);
  });
  // 0x0214: one group record.
  hs.SetHandler(0x0214, [](VirtualHandset& h, const Request& q, Response& r) {
    const HandsetBook& b = h.State().book;
    Widths w = WidthsOf(h.State().description);
    // An empty request reads as id 0, and an id not in the book is refused.
    uint8_t id = q.data.empty() ? 0 : q.data[0];
    auto it = b.groups.find(id);
    if (it == b.groups.end()) return Refuse(r);
    r.code = 0x0215;
    r.data.push_back(id);
    PutStr(r.data, it->second.name, w.g);
    // The attribute byte is present only when the Description's groupAttrFlag is nonzero; the same
    // rule sets the layout read by 0x0217.
    if (w.attr) r.data.push_back(it->second.attribute);
    // A bell of -1 goes out as 0xFFFF and is followed by a 20-byte file name.
    Put16(r.data, uint16_t(it->second.bell));
    if (it->second.bell == -1) PutStr(r.data, it->second.bellFile, 20);
  });
  // 0x0217: write a group; id 0 takes a free id.
  hs.SetHandler(0x0217, [](VirtualHandset& h, const Request& q, Response& r) {
    HandsetBook& b = h.State().book;
    Widths w = WidthsOf(h.State().description);
    Reader rd(q.data);
    // The fixed part: the id, the name, the optional attribute byte and the 2-byte bell.
    if (!rd.Has(1 + w.g + (w.attr ? 1 : 0) + 2)) return Refuse(r);
    uint8_t id = rd.U8();
    HGroup g;
    g.name = rd.Str(w.g);
    if (w.attr) g.attribute = rd.U8();
    g.bell = int16_t(rd.U16());
    if (g.bell == -1) g.bellFile = rd.Str(20);
    int maxGroup = h.State().description.maxGroup;
    // Id 0 takes the lowest free id up to maxGroup; when none is free it stays 0 and is refused
    // below.
    if (id == 0) id = uint8_t(FreeIndex(maxGroup, [&](uint16_t i) { return b.groups.count(uint8_t(i)) > 0; }));
    if (id == 0 || id > maxGroup) return Refuse(r);
    // An empty name deletes the group; persons that name it are left unchanged.
    if (g.name.isEmpty()) b.groups.erase(id);
    else b.groups[id] = g;
    // The answer is three zero bytes, then the id used.
    Ack(r, {0, 0, 0, id});
  });
  // 0x0220: the speed dials.
  hs.SetHandler(0x0220, [](VirtualHandset& h, const Request&, Response& r) {
    const HandsetBook& b = h.State().book;
    r.code = 0x0221;
    // A count byte, then 3 bytes per dial: the dial number and the 16-bit number index.
    r.data.push_back(uint8_t(b.speedDials.size()));
    for (const auto& [n, idx] : b.speedDials) {
      r.data.push_back(n);
      Put16(r.data, idx);
    }
  });
  // 0x0222: the whole speed-dial table.
  hs.SetHandler(0x0222, [](VirtualHandset& h, const Request& q, Response& r) {
    HandsetBook& b = h.State().book;
    Reader rd(q.data);
    // A count byte, then k entries of 3 bytes each; k = 2 needs 6 more bytes.
    size_t k = rd.U8();
    if (!rd.Has(3 * k)) return Refuse(r);
    // The whole table is replaced. Entries with index 0 are dropped, and a dial sent twice keeps
    // its last entry.
    b.speedDials.clear();
    for (size_t i = 0; i < k; ++i) {
      uint8_t n = rd.U8();
      uint16_t idx = rd.U16();
      if (idx) b.speedDials[n] = idx;
    }
    Ack(r, {});
  });
  // 0x0223: one speed dial (index 0 clears it).
  hs.SetHandler(0x0223, [](VirtualHandset& h, const Request& q, Response& r) {
    HandsetBook& b = h.State().book;
    Reader rd(q.data);
    if (!rd.Has(3)) return Refuse(r);
    uint8_t n = rd.U8();
    uint16_t idx = rd.U16();
    // Any nonzero index is stored as given.
    if (idx) b.speedDials[n] = idx;
    else b.speedDials.erase(n);
    Ack(r, {});
  });
}

// ---- persistence ----

QJsonObject HandsetBook::ToJson() const {
  // All slots are written, empty ones included, so a reload puts every entry back in its slot
  // position; loseCreateAnswers is not saved.
  QJsonObject o;
  QJsonArray ps;
  for (const auto& [idx, p] : persons) {
    QJsonObject po;
    po["index"] = idx;
    po["groupCount"] = p.groupCount;
    po["group1"] = p.group1;
    po["group2"] = p.group2;
    po["name"] = p.name;
    po["memo"] = p.memo;
    QJsonArray an, nu, it;
    for (const HAnniv& a : p.anniv)
      an.append(QJsonObject{{"index", a.index}, {"kind", a.kind}, {"name", a.name}, {"year", a.year},
                            {"month", a.month}, {"day", a.day}, {"lunar", a.lunar}});
    for (const HNumber& n : p.numbers) nu.append(QJsonObject{{"index", n.index}, {"digits", n.digits}, {"kind", n.kind}});
    for (const HItem& i : p.items) it.append(QJsonObject{{"index", i.index}, {"text", i.text}});
    po["anniversaries"] = an;
    po["numbers"] = nu;
    po["items"] = it;
    ps.append(po);
  }
  o["persons"] = ps;
  QJsonArray gs;
  for (const auto& [id, g] : groups)
    gs.append(QJsonObject{{"id", id}, {"name", g.name}, {"attribute", g.attribute}, {"bell", g.bell}, {"bellFile", g.bellFile}});
  o["groups"] = gs;
  QJsonArray sd;
  for (const auto& [n, idx] : speedDials) sd.append(QJsonObject{{"dial", n}, {"number", idx}});
  o["speedDials"] = sd;
  return o;
}

void HandsetBook::FromJson(const QJsonObject& o) {
  // Clearing first makes the object replace the whole book. Missing keys read as 0 or empty,
  // except the group bytes, which default to 1 and 6 as in HPerson. Array entries beyond 3, 5 and
  // 3 are ignored.
  persons.clear();
  groups.clear();
  speedDials.clear();
  for (const auto& v : o["persons"].toArray()) {
    QJsonObject po = v.toObject();
    HPerson p;
    p.groupCount = uint8_t(po["groupCount"].toInt(1));
    p.group1 = uint8_t(po["group1"].toInt(6));
    p.group2 = uint8_t(po["group2"].toInt(0));
    p.name = po["name"].toString();
    p.memo = po["memo"].toString();
    QJsonArray an = po["anniversaries"].toArray(), nu = po["numbers"].toArray(), it = po["items"].toArray();
    for (int j = 0; j < 3 && j < an.size(); ++j) {
      QJsonObject a = an[j].toObject();
      p.anniv[j] = {uint16_t(a["index"].toInt()), uint8_t(a["kind"].toInt()), a["name"].toString(), uint8_t(a["month"].toInt()),
                    uint8_t(a["day"].toInt()), uint8_t(a["lunar"].toInt()), uint16_t(a["year"].toInt())};
    }
    for (int j = 0; j < 5 && j < nu.size(); ++j) {
      QJsonObject n = nu[j].toObject();
      p.numbers[j] = {uint16_t(n["index"].toInt()), n["digits"].toString(), uint8_t(n["kind"].toInt())};
    }
    for (int j = 0; j < 3 && j < it.size(); ++j) {
      QJsonObject i = it[j].toObject();
      p.items[j] = {uint16_t(i["index"].toInt()), i["text"].toString()};
    }
    // A repeated index overwrites the earlier person, and a missing index stores the person under
    // 0. Narrowing casts truncate, so a group1 of 300 becomes 44.
    persons[uint16_t(po["index"].toInt())] = p;
  }
  for (const auto& v : o["groups"].toArray()) {
    QJsonObject g = v.toObject();
    groups[uint8_t(g["id"].toInt())] = {g["name"].toString(), uint8_t(g["attribute"].toInt()), int16_t(g["bell"].toInt()),
                                       g["bellFile"].toString()};
  }
  for (const auto& v : o["speedDials"].toArray()) {
    QJsonObject s = v.toObject();
    speedDials[uint8_t(s["dial"].toInt())] = uint16_t(s["number"].toInt());
  }
}

void HandsetBook::Fill(int n) {
  // Persons and speed dials are cleared, but groups are kept.
  persons.clear();
  speedDials.clear();
  // At 600 this gives 600 numbers, 300 items and 200 anniversaries, so a new number is refused
  // while items and anniversaries still have room.
  n = std::clamp(n, 0, kItemLimit);
  int item = 0, anniv = 0;
  // Person i gets number index i, while item and anniversary indices count up on their own. For i
  // = 12: digits "011" + "1000156", kind 3, group 1, a memo, item index 6, and anniversary index 4
  // on month 1, day 13, 1962.
  for (int i = 1; i <= n; ++i) {
    HPerson p;
    p.name = QString::fromUtf8("사람%1").arg(i, 3, 10, QChar('0'));
    p.group1 = uint8_t(1 + i % 6);
    p.memo = i % 4 == 0 ? QString::fromUtf8("메모 %1").arg(i) : QString();
    p.numbers[0] = {uint16_t(i), QString("011%1").arg(1000000 + i * 13, 7, 10, QChar('0')), uint8_t(1 + i % 5)};
    if (i % 2 == 0) p.items[0] = {uint16_t(++item), QString("p%1@example.co.kr").arg(i)};
    if (i % 3 == 0) p.anniv[0] = {uint16_t(++anniv), 1, "", uint8_t(1 + i % 12), uint8_t(1 + i % 28), 0, uint16_t(1950 + i % 60)};
    persons[uint16_t(i)] = p;
  }
}

// ---- the demo data set ----

void HandsetBook::SetDefaults() {
  persons.clear();
  groups.clear();
  speedDials.clear();
  // Group 3 has a bell of -1 with a file name, so 0x0214 sends the file field for it; group 4 has
  // attribute 1.
  groups[1] = {"가족", 0, 3, ""};
  groups[2] = {"친구", 0, 40, ""};
  groups[3] = {"회사", 0, -1, "office.ma2"};
  groups[4] = {"학교", 1, 0, ""};
  groups[5] = {"동호회", 0, 12, ""};
  groups[6] = {"지정안됨", 0, 0, ""};

  static const char* const kNames[] = {
      "김민준", "이서연", "박지훈", "최수아", "정도윤", "강하은", "조예준", "윤지우", "장시우", "임서윤",
      "한주원", "오지민", "서하준", "신채원", "권민서", "황지호", "안다은", "송유준", "전수빈", "홍길동",
      "유재석", "문가영", "배현우", "백소율", "허준서", "남궁민", "노은지", "심우진", "곽나연", "Tom Lee"};
  static const char* const kMemos[] = {"", "", "생일 선물 준비", "", "점심 약속", "", "", "", "", "자주 연락"};
  int numberIdx = 0, annivIdx = 0, itemIdx = 0;
  // Builds 30 persons with indices 1..30. Their number indices run 1..90 in order, since 1 + i%5
  // summed over 30 persons is 90.
  for (int i = 0; i < 30; ++i) {
    HPerson p;
    p.name = QString::fromUtf8(kNames[i]);
    // i = 6 goes to group 6, and i = 7 goes to group 1 + 2 = 3.
    p.group1 = uint8_t(i % 7 == 6 ? 6 : 1 + i % 5);
    p.groupCount = 1;
    // Persons at i = 4, 13 and 22 also belong to group 2.
    if (i % 9 == 4) {
      p.groupCount = 2;
      p.group2 = 2;
    }
    p.memo = QString::fromUtf8(kMemos[i % 10]);
    // Numbers of every kind: a mobile for everybody, then home, office, pager, the fifth kind.
    int numbers = 1 + i % 5;
    for (int j = 0; j < numbers; ++j) {
      HNumber& n = p.numbers[j];
      n.index = uint16_t(++numberIdx);
      // Kinds rotate starting from 1 + i%5; i = 2 has three numbers of kinds 3, 4 and 5.
      n.kind = uint8_t(1 + (j + i) % 5);
      switch (n.kind) {
        // The prefix is 11 when i%4 is 0, otherwise 16 + i%4. For i = 4, j = 1 (kind 1) the digits
        // are "011" + 2031677.
        case 1: n.digits = QString("0%1%2").arg(16 + i % 4 == 16 ? 11 : 16 + i % 4).arg(2000000 + i * 7919 + j, 7, 10, QChar('0')); break;
        case 2: n.digits = QString("02%1").arg(30000000 + i * 1231 + j, 8, 10, QChar('0')); break;
        case 3: n.digits = QString("031%1").arg(7000000 + i * 37 + j, 7, 10, QChar('0')); break;
        case 4: n.digits = QString("015%1").arg(4000000 + i * 11, 7, 10, QChar('0')); break;
        default: n.digits = QString("0505%1").arg(100000 + i, 6, 10, QChar('0')); break;
      }
    }
    if (i % 3 != 2) p.items[0] = {uint16_t(++itemIdx), QString("user%1@example.co.kr").arg(i + 1)};
    if (i % 6 == 1) p.items[1] = {uint16_t(++itemIdx), QString("work%1@example.com").arg(i + 1)};
    if (i % 8 == 3) p.items[2] = {uint16_t(++itemIdx), QString::fromUtf8("메모 항목")};
    if (i % 4 == 0) p.anniv[0] = {uint16_t(++annivIdx), 1, "", uint8_t(1 + i % 12), uint8_t(1 + i % 28), 0, uint16_t(1970 + i)};
    if (i % 10 == 3) p.anniv[1] = {uint16_t(++annivIdx), 2, "", 5, 20, 0, 2001};
    // This applies at i = 7 and 22, which never meet i%4 == 0, so no earlier anniversary is
    // overwritten.
    if (i % 15 == 7) p.anniv[0] = {uint16_t(++annivIdx), 4, QString::fromUtf8("첫월급"), 3, 1, 1, 2002};
    if (i == 11) p.anniv[2] = {uint16_t(++annivIdx), 3, "", 10, 9, 0, 1999};
    persons[uint16_t(i + 1)] = p;
  }
  speedDials[1] = 1;
  speedDials[2] = 2;
  // persons[5] is i = 4, whose first number has index 11, since persons 1..4 hold 1+2+3+4 = 10
  // numbers.
  speedDials[5] = persons[5].numbers[0].index;
}

}  // namespace tw::handset
