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
  b.fill(' ');
  write_record(header, b.data());
  return b;
}

int32_t qwk_number(const char* text) {
  return text_to_number(text);
}

void put_qwk_text(uint8_t* at, int width, const char* text) {
  std::memset(at, ' ', static_cast<std::size_t>(width));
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

namespace {

// Formatting a date through the picture costs more than the rest of a header, and a packet
// holds few distinct dates: the text of each is kept, found by the eight characters of its
// field, until the picture changes.
class DateTexts {
 public:
  const std::string& text_of(const char (&date)[9]) {
    char picture[256];
    get_date_picture(picture);
    if (picture_ != picture) {
      picture_ = picture;
      for (Entry& e : entries_) e.used = false;
    }
    uint64_t key = 0;
    std::memcpy(&key, date, sizeof key);
    Entry& e = entries_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
    if (!e.used || e.key != key) {
      int year = 0, month = 0, day = 0;
      parse_fixed_date(date, &year, &month, &day);
      char text[sizeof picture + 16];
      format_date(year, month, day, text);
      e.text = text;
      // The blank before the time, unless the picture already ends in blanks.
      if (!e.text.empty() && e.text.back() != ' ') e.text += ' ';
      e.key = key;
      e.used = true;
    }
    return e.text;
  }

 private:
  static constexpr int kSlotBits = 10;
  struct Entry {
    bool used = false;
    uint64_t key = 0;
    std::string text;
  };
  std::string picture_;
  Entry entries_[1 << kSlotBits];
};

}  // namespace

void qwk_fti_date(const QwkHeader& header, char* out, std::size_t size) {
  static DateTexts dates;
  if (size == 0) return;
  // The date, a blank and the time, cut to the output. A date picture that already ends in
  // blanks keeps its own spacing.
  const std::string& date = dates.text_of(header.date);
  const std::size_t n = std::min(date.size(), size - 1);
  std::memcpy(out, date.data(), n);
  const std::size_t m = std::min(strnlen(header.time, sizeof header.time), size - 1 - n);
  std::memcpy(out + n, header.time, m);
  out[n + m] = 0;
}

void put_qwk_date_time(QwkHeader& header, int64_t epoch_seconds) {
  LocalTime t = local_time_of(epoch_seconds);
  char text[32];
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
