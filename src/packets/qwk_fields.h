#pragma once
// The 128-byte QWK message header and the date and time forms of QWK.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/record_layout.h"

namespace kelpo {

inline constexpr int kQwkBlockSize = 128;
inline constexpr uint8_t kQwkActive = 225;

// The block that starts each message in messages.dat and in a reply file. Its texts are
// blank-padded, not terminated; its numbers but the conference are decimal texts.
struct QwkHeader {
  uint8_t status = ' ';  // '*' private
  char number[8] = {};   // the message number; in replies the conference number
  char date[9] = {};     // MM-DD-YY
  char time[6] = {};     // hh:mm
  char to[26] = {};
  char from[26] = {};
  char subject[26] = {};
  char password[13] = {};  // not read
  char reference[9] = {};  // the number of the message replied to
  char blocks[7] = {};     // 128-byte blocks of the message, the header included
  uint8_t active = 0;      // kQwkActive
  uint16_t conference = 0;
};

template <class V>
constexpr void describe(V& v, QwkHeader& r) {
  v.u8(0, r.status);
  v.blank_text(1, 7, r.number);
  v.blank_text(8, 8, r.date);
  v.blank_text(16, 5, r.time);
  v.blank_text(21, 25, r.to);
  v.blank_text(46, 25, r.from);
  v.blank_text(71, 25, r.subject);
  v.blank_text(96, 12, r.password);
  v.blank_text(108, 8, r.reference);
  v.blank_text(116, 6, r.blocks);
  v.u8(122, r.active);
  v.u16(123, r.conference);
}

// `block` holds kQwkBlockSize bytes.
QwkHeader qwk_header_from_bytes(const uint8_t* block);
// The bytes no field names are blanks.
std::array<uint8_t, kQwkBlockSize> qwk_header_bytes(const QwkHeader& header);

// The names of a header with their trailing blanks removed.
struct QwkFields {
  char to[26] = {};
  char from[26] = {};
  char subject[26] = {};
};
QwkFields qwk_fields_of(const QwkHeader& header);

// The decimal number of a text field (leading blanks skipped; 0 when there is none).
int32_t qwk_number(const char* text);
// Writes `text` (at most `width` characters) into a field of blanks.
void put_qwk_text(uint8_t* at, int width, const char* text);

// The top `bits` bits of `key` mixed through every bit of it, for small direct-mapped caches:
// keys that differ in a byte or two (dates, names) still land far apart.
inline std::size_t mixed_bits(uint64_t key, int bits) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ull;
  key ^= key >> 33;
  return static_cast<std::size_t>(key >> (64 - bits));
}

// The slot of a small open-addressed cache for a key of hash slot `home`: the one that holds it
// (`same` says), else a free one near it, else the home slot, whose entry makes room (it is
// marked unused). A packet's few thousand distinct keys stay in a table of a few thousand.
template <class Table, class Same>
typename Table::value_type* probe_slot(Table& table, std::size_t home, const Same& same) {
  constexpr std::size_t kProbes = 8;
  for (std::size_t i = 0; i < kProbes; ++i) {
    auto& e = table[(home + i) % table.size()];
    if (!e.used || same(e)) return &e;
  }
  table[home].used = false;
  return &table[home];
}

// The message dates of a packet in the reader's form, for the index record's 20-byte date
// field: the date through the date picture, a blank and the characters of the time, cut to 19
// and padded with NULs. Formatting a date costs more than the rest of a header and a packet
// holds few distinct dates, so the text of each is kept (by the eight bytes of its field).
// One is made for one run over a packet: the date picture does not change meanwhile.
class QwkDateTexts {
 public:
  static constexpr std::size_t kFieldSize = 20;
  // `date`: the header's 8 date bytes (a NUL ends the text early); `time`: `time_length` bytes.
  void put(const uint8_t* date, const uint8_t* time, std::size_t time_length, char* field);

 private:
  static constexpr int kSlotBits = 10;
  struct Entry {
    bool used = false;
    uint8_t length = 0;
    uint64_t key = 0;
    char text[kFieldSize] = {};  // NUL-padded
  };
  std::array<Entry, 1 << kSlotBits> entries_;
};

// Seconds since 1970 (local time) into the header's date "MM-DD-YY" and time "hh:mm", and
// back; a blank date gives 0.
void put_qwk_date_time(QwkHeader& header, int64_t epoch_seconds);
int64_t qwk_date_time_epoch(const QwkHeader& header);

}  // namespace kelpo
