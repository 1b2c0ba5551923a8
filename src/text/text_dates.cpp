// Date pictures, fixed date and time texts, their parsing, and day numbers.
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

// Turns dates and times into text, reads the fixed layouts back, and converts calendar dates to
// and from day numbers. One date picture is shared by the whole program: set_date_picture fills
// it, and format_date compares it with its own remembered copy on each call, so a new picture
// takes effect without a reset. Texts go into buffers the caller supplies, which must be large
// enough. Numeric fields pass through last_two_digits or a similar wrap, which keeps the fixed
// layouts at a constant width.
constexpr std::size_t kPictureMax = 255;

char date_picture[kPictureMax + 1] = "MM/DD/YY";

const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
const char* const kMonthShort[12] = {"Jan.", "Feb.", "Mar.", "Apr.", "May",  "Jun.",
                                     "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};

// Fixed-width fields keep their width even for values out of range.
int last_two_digits(int value) {
  // The remainder keeps the sign of the value, so a second step is needed: -5 gives -5, then 95,
  // and 105 gives 5.
  return ((value % 100) + 100) % 100;
}

// As "%0*d" would print it; without the formatter, since converters format a date per message.
std::string digits(int value, int width) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string s(buffer, end);
  // Zeros go in after a minus sign: -5 at width 3 becomes "-05".
  const std::size_t sign = value < 0 ? 1 : 0;
  if (width > 0 && s.size() < static_cast<std::size_t>(width))
    s.insert(sign, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

std::string month_text(const std::string& token, int month) {
  // Outside 1 to 12 the named forms give an empty text, which also keeps the name tables from
  // being read out of range.
  bool named = month >= 1 && month <= 12;
  if (token == "MMMM") return named ? kMonthNames[month - 1] : "";
  if (token == "MMM") return named ? kMonthShort[month - 1] : "";
  if (token == "MM") return digits(last_two_digits(month), 2);
  return std::to_string(last_two_digits(month));
}

std::string day_text(const std::string& token, int day) {
  int d = last_two_digits(day);
  if (token == "DDDD") {
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" although they end in 1, 2 and 3; 21 gives "21st".
    if (d < 11 || d > 13) {
      if (d % 10 == 1) suffix = "st";
      if (d % 10 == 2) suffix = "nd";
      if (d % 10 == 3) suffix = "rd";
    }
    return std::to_string(d) + suffix;
  }
  if (token == "DD") return digits(d, 2);
  return std::to_string(d);
}

std::string year_text(const std::string& token, int year) {
  if (token == "YYYY") return digits(((year % 10000) + 10000) % 10000, 4);
  return digits(last_two_digits(year), 2);
}

// `text` starts as the token found and is later replaced by what is printed for it. A missing
// token keeps `pos` at npos, which no index in the picture equals.
struct PictureHit {
  std::size_t pos = std::string::npos;
  std::size_t length = 0;
  std::string text;
};

// The first of the tokens (tried in order) that the picture holds.
PictureHit find_token(const std::string& picture, std::initializer_list<const char*> tokens) {
  // Longer tokens must be listed first: "MM" is also found inside "MMMM" and would leave the other
  // two letters as plain text.
  for (const char* token : tokens) {
    std::size_t pos = picture.find(token);
    if (pos != std::string::npos) return {pos, std::strlen(token), token};
  }
  return {};
}

// A field of `length` characters at `pos`: leading blanks skipped, then digits. Parsing stops at
// the end of the text, so short texts give 0 for what they lack.
int field(const char* text, std::size_t text_length, std::size_t pos, std::size_t length) {
  int value = 0;
  // If `pos` lies past the end of the text, `end` is below `pos`, neither loop runs and the result
  // is 0.
  std::size_t end = pos + length < text_length ? pos + length : text_length;
  std::size_t i = pos;
  while (i < end && text[i] == ' ') ++i;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

void put(int* out, int value) {
  if (out) *out = value;
}

char* copy_out(const char* text, char* out) {
  if (!out) return nullptr;
  std::memcpy(out, text, std::strlen(text) + 1);
  return out;
}

char* fixed_date_with(int year, int month, int day, char separator, char* out) {
  // A date without month and day becomes eight blanks, as wide as a real date, whatever the year.
  // parse_fixed_date turns them back into zeros.
  if (month + day == 0) return copy_out("        ", out);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%02d", last_two_digits(month), separator,
                last_two_digits(day), separator, last_two_digits(year));
  return copy_out(buffer, out);
}

}  // namespace

void set_date_picture(const char* picture) {
  u4ncpy(date_picture, picture ? picture : "", sizeof date_picture);
}

char* get_date_picture(char* out) {
  return copy_out(date_picture, out);
}

// The output needs the picture's length + 6 bytes: a full month name is 5 longer than "MMMM".
char* format_date(int year, int month, int day, char* out) {
  if (!out) return nullptr;
  // The picture's tokens are looked for once per picture, not once per date.
  static std::string picture;
  static PictureHit tokens[3];
  // The tokens must be searched again whenever the picture differs from the one they were found
  // in, as their positions belong to that picture.
  if (picture.empty() || picture != date_picture) {
    picture = date_picture;
    // Lower-case "mm" and "dd" print without a leading zero: "mm/dd/YY" gives "3/5/24" for 5 March
    // 2024.
    tokens[0] = find_token(picture, {"MMMM", "MMM", "MM", "mm"});
    tokens[1] = find_token(picture, {"DDDD", "DD", "dd"});
    tokens[2] = find_token(picture, {"YYYY", "YY"});
  }
  // Work on copies: the cached entries must keep the token names, which the next call needs to
  // choose the form.
  PictureHit hits[3] = {tokens[0], tokens[1], tokens[2]};
  hits[0].text = month_text(hits[0].text, month);
  hits[1].text = day_text(hits[1].text, day);
  hits[2].text = year_text(hits[2].text, year);
  char* end = out;
  for (std::size_t i = 0; i < picture.size();) {
    const PictureHit* hit = nullptr;
    for (const PictureHit& h : hits)
      if (h.pos == i) hit = &h;
    if (hit) {
      // The output moves by the printed length and the picture by the token's length, as these can
      // differ: "MMMM" takes 4 characters, "March" writes 5.
      std::memcpy(end, hit->text.data(), hit->text.size());
      end += hit->text.size();
      i += hit->length;
    } else {
      *end++ = picture[i++];
    }
  }
  *end = 0;
  return out;
}

char* today_text(char* out) {
  LocalTime now = local_time_now();
  return format_date(now.year, now.month, now.day, out);
}

char* fixed_date_text(int year, int month, int day, char* out) {
  return fixed_date_with(year, month, day, '/', out);
}

char* fixed_file_date_text(int year, int month, int day, char* out) {
  return fixed_date_with(year, month, day, '-', out);
}

char* fixed_time_text(int hour, int minute, int second, char* out) {
  // Exactly 0:00:00 counts as no time and gives six blanks, the width of a real time; one second
  // later prints "12:00a".
  if (hour == 0 && minute == 0 && second == 0) return copy_out("      ", out);
  int h = ((hour % 24) + 24) % 24;
  char buffer[16];
  // Hours 0 and 12 both show as 12: 0:05 is "12:05a", 12:05 is "12:05p" and 13:30 is " 1:30p".
  std::snprintf(buffer, sizeof buffer, "%2d:%02d%c", h % 12 == 0 ? 12 : h % 12,
                last_two_digits(minute), h < 12 ? 'a' : 'p');
  return copy_out(buffer, out);
}

void parse_fixed_date(const char* text, int* year, int* month, int* day) {
  // Without this case a blank text would come out as the year 2000, since its year field reads as
  // 0.
  if (!text || is_blank(text)) {
    put(year, 0);
    put(month, 0);
    put(day, 0);
    return;
  }
  std::size_t n = std::strlen(text);
  // Fields are found by position alone, so "03/05/24" and "03-05-24" read the same.
  int yy = field(text, n, 6, 2);
  put(month, field(text, n, 0, 2));
  put(day, field(text, n, 3, 2));
  put(year, yy < 80 ? 2000 + yy : 1900 + yy);
}

void parse_time(const char* text, int* hour, int* minute, int* second) {
  const char* t = text ? text : "";
  std::size_t n = std::strlen(t);
  int h = field(t, n, 0, 2);
  int m = field(t, n, 3, 2);
  // The character after "hh:mm" decides the form: a colon brings seconds, a letter a or p the half
  // of the day.
  char mark = n > 5 ? t[5] : 0;
  int s = mark == ':' ? field(t, n, 6, 2) : 0;
  if (h > 23) h = 0;
  if (m >= 60) m = 0;
  if (s >= 60) s = 0;
  // "12:10p" stays 12, "01:10p" becomes 13 and "12:10a" becomes 0.
  if ((mark == 'p' || mark == 'P') && h < 12) h += 12;
  if ((mark == 'a' || mark == 'A') && h > 11) h -= 12;
  put(hour, h);
  put(minute, m);
  put(second, s);
}

long date_to_days(int year, int month, int day) {
  if (year < 1584) return 0;
  long long y = year, m = month;
  // Years are counted from March, so a leap day falls at the very end. January 2000 becomes month
  // 10 of 1999.
  if (m > 2) {
    m -= 3;
  } else {
    m += 9;
    y -= 1;
  }
  // Whole centuries, years and months are turned into days separately, each rounded down. For 1
  // January 2000: 693960 + 36159 + 306 + 1 + 1721119 = 2451545. Month and day are not checked.
  long long century = y / 100, rest = y - 100 * century;
  return static_cast<long>((146097 * century) / 4 + (1461 * rest) / 4 + (153 * m + 2) / 5 + day +
                           1721119);
}

void days_to_date(long days, int* year, int* month, int* day) {
  // Day numbers outside what an int year can hold are as invalid as those before 1584.
  static const long first = date_to_days(1584, 1, 1);
  static const long last = date_to_days(INT_MAX - 1, 12, 31);
  if (days < first || days > last) {
    put(year, 0);
    put(month, 0);
    put(day, 0);
    return;
  }
  // Undoes date_to_days step by step: century, year in the century, day in the March-based year,
  // then month and day. 2451545 gives century 19, year 99, day 307, then month 10 and day 1.
  long long j = days - 1721119;
  long long y = (4 * j - 1) / 146097;
  j = 4 * j - 1 - 146097 * y;
  long long d = j / 4;
  j = (4 * d + 3) / 1461;
  d = 4 * d + 3 - 1461 * j;
  d = (d + 4) / 4;
  long long m = (5 * d - 3) / 153;
  d = 5 * d - 3 - 153 * m;
  d = (d + 5) / 5;
  y = 100 * y + j;
  // Back to January-based years: month 10 of 1999 becomes January 2000.
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    y += 1;
  }
  put(year, static_cast<int>(y));
  put(month, static_cast<int>(m));
  put(day, static_cast<int>(d));
}

}  // namespace kelpo
