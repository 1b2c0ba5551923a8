/*
 * Converts QWK message headers between their 128-byte blocks and structs, and turns their texts,
 * dates and times into forms the rest of the program uses. Blocks pass through the field layout
 * described for the header struct, in both directions. Names are trimmed on a copy, so the header
 * itself stays as read. Index dates go through a small cache that lives as long as its object,
 * while the epoch conversions keep no state.
 */
#include "packets/qwk_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "text/text_utils.h"

namespace kelpo {

QwkHeader qwk_header_from_bytes(const uint8_t* block) {
  QwkHeader h;
  read_record(block, h);
  return h;
}

std::array<uint8_t, kQwkBlockSize> qwk_header_bytes(const QwkHeader& header) {
  std::array<uint8_t, kQwkBlockSize> b;
  // The fill must come before the fields are written: bytes 125 to 127 belong to no field and keep
  // these blanks.
  b.fill(' ');
  write_record(header, b.data());
  return b;
}

int32_t qwk_number(const char* text) {
  return text_to_number(text);
}

void put_qwk_text(uint8_t* at, int width, const char* text) {
  std::memset(at, ' ', static_cast<std::size_t>(width));
  // A null text leaves the field all blanks, a longer one is cut at the width, and no NUL is
  // written.
  for (int i = 0; i < width && text && text[i]; ++i) at[i] = static_cast<uint8_t>(text[i]);
}

QwkFields qwk_fields_of(const QwkHeader& header) {
  QwkFields f;
  std::memcpy(f.to, header.to, sizeof f.to);
  std::memcpy(f.from, header.from, sizeof f.from);
  std::memcpy(f.subject, header.subject, sizeof f.subject);
  trim_right(f.to, nullptr);
  trim_right(f.from, nullptr);
  trim_right(f.subject, nullptr);
  return f;
}

void QwkDateTexts::put(const uint8_t* date, const uint8_t* time, std::size_t time_length,
                       char* field) {
  uint64_t key = 0;
  std::memcpy(&key, date, sizeof key);
  // When all probed slots hold other dates, the home slot comes back marked unused, so the block
  // below rebuilds it for this key.
  Entry& e = *probe_slot(entries_, mixed_bits(key, kSlotBits),
                         [key](const Entry& x) { return x.key == key; });
  if (!e.used) {
    char text[9];
    std::memcpy(text, date, 8);
    text[8] = 0;
    int year = 0, month = 0, day = 0;
    parse_fixed_date(text, &year, &month, &day);
    char formatted[256 + 16];
    format_date(year, month, day, formatted);
    std::string shown = formatted;
    // The blank before the time, unless the picture already ends in blanks.
    if (!shown.empty() && shown.back() != ' ') shown += ' ';
    e.length = static_cast<uint8_t>(std::min(shown.size(), kFieldSize - 1));
    std::memset(e.text, 0, sizeof e.text);
    std::memcpy(e.text, shown.data(), e.length);
    e.key = key;
    e.used = true;
  }
  // The date with its padding, then the time over the padding, cut to the field.
  std::memcpy(field, e.text, kFieldSize);
  // The length is at most 19, so this cannot wrap below zero, and the last byte stays NUL. A date
  // of 9 characters with its blank leaves room for 10 of the time.
  const std::size_t m = std::min(time_length, kFieldSize - 1 - e.length);
  for (std::size_t i = 0; i < m; ++i) field[e.length + i] = static_cast<char>(time[i]);
}

void put_qwk_date_time(QwkHeader& header, int64_t epoch_seconds) {
  LocalTime t = local_time_of(epoch_seconds);
  char text[32];
  // The remainders hold each part to two digits, 2024 giving 24, so the text fits the 9-byte field
  // with its NUL.
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", t.month % 100, t.day % 100, t.year % 100);
  u4ncpy(header.date, text, sizeof header.date);
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour % 100, t.minute % 100);
  u4ncpy(header.time, text, sizeof header.time);
}

int64_t qwk_date_time_epoch(const QwkHeader& header) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  parse_fixed_date(header.date, &year, &month, &day);
  if (year == 0 || month == 0 || day == 0) return 0;
  parse_time(header.time, &hour, &minute, &second);
  LocalTime t{};
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return epoch_of_local(t);
}

}  // namespace kelpo
