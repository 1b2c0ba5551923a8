#include "tui/ansi_renderer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "storage/file_layer.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

constexpr int kMaxParameters = 512;
constexpr int kBlockSize = 512;
constexpr int kTabWidth = 8;
constexpr Attribute kPlainAttr = 0x07;
// The colour numbers 30-37 and 40-47 name black, red, green, brown, blue, magenta, cyan and
// white; the display's bits order them blue, green, red.
constexpr uint8_t kColourBits[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Parameters are outside input: numbers are clamped far beyond any screen so they never
// overflow.
constexpr int kNumberLimit = 100000;

enum class State { kText, kEscape, kSequence };

struct Renderer {
  Attribute attr = kPlainAttr;
  int row = 0;
  int col = 0;
  int rows = 25;
  int cols = 80;
  State state = State::kText;
  std::string params;
  bool saved = false;
  int saved_row = 0;
  int saved_col = 0;
};

Renderer renderer;

void measure_display(Renderer& r) {
  r.cols = std::max(80, screen_last_col() + 1);
  r.rows = screen_rows() > 0 ? screen_rows() : 25;
  r.row = std::clamp(r.row, 0, r.rows - 1);
  r.col = std::clamp(r.col, 0, r.cols - 1);
}

void line_feed(Renderer& r) {
  if (r.row + 1 < r.rows) {
    ++r.row;
    return;
  }
  scroll_region(0, 0, r.rows - 1, r.cols - 1, 1, r.attr, ' ');
  r.row = r.rows - 1;
}

void write_char(Renderer& r, uint8_t ch) {
  put_char(r.row, r.col, ch, r.attr);
  if (++r.col >= r.cols) {
    r.col = 0;
    line_feed(r);
  }
}

// The decimal number (with its sign) at the start of `text`; 0 when there is none.
int leading_number(const char* text, const char** end = nullptr) {
  int n = 0;
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  while (*p >= '0' && *p <= '9') {
    n = std::min(kNumberLimit, n * 10 + (*p - '0'));
    ++p;
  }
  if (end) *end = p;
  return negative ? -n : n;
}

void set_position(Renderer& r) {
  if (r.params.empty()) {
    r.row = r.col = 0;
    return;
  }
  const char* rest = nullptr;
  const int row = leading_number(r.params.c_str(), &rest);
  if (row < 1 || *rest != ';') return;
  const int col = leading_number(rest + 1);
  if (col < 1) return;
  // A position past the screen stops at its edge rather than drawing outside it.
  r.row = std::min(row, r.rows) - 1;
  r.col = std::min(col, r.cols) - 1;
}

void apply_colour(Renderer& r, int n) {
  const int a = r.attr;
  if (n == 0)
    r.attr = kPlainAttr;
  else if (n == 1)
    r.attr = static_cast<Attribute>(a | 0x08);
  else if (n == 2)
    r.attr = static_cast<Attribute>(a & ~0x08);
  else if (n == 5)
    r.attr = static_cast<Attribute>(a | 0x80);
  else if (n == 7)
    r.attr = 0x70;
  else if (n == 8)
    r.attr = 0x00;
  else if (n >= 30 && n <= 37)
    r.attr = static_cast<Attribute>((a & ~0x07) | kColourBits[n - 30]);
  else if (n >= 40 && n <= 47)
    r.attr = static_cast<Attribute>((a & ~0x70) | (kColourBits[n - 40] << 4));
}

void set_colours(Renderer& r) {
  if (r.params.empty()) return;
  const char* p = r.params.c_str();
  for (;;) {
    const char* end = nullptr;
    apply_colour(r, leading_number(p, &end));
    const char* next = std::strchr(end, ';');
    if (!next) break;
    p = next + 1;
  }
}

void run_command(Renderer& r, char final) {
  const int n = std::max(1, leading_number(r.params.c_str()));
  switch (final) {
    case 'A':
      r.row = std::max(0, r.row - n);
      break;
    case 'B':
      r.row = std::min(r.rows - 1, r.row + n);
      break;
    case 'C':
      r.col = std::min(r.cols - 1, r.col + n);
      break;
    case 'D':
      r.col = std::max(0, r.col - n);
      break;
    case 'H':
    case 'F':
    case 'f':
      set_position(r);
      break;
    case 'J':
      fill_region(0, 0, r.rows - 1, r.cols - 1, r.attr, ' ');
      r.row = r.col = 0;
      break;
    case 'K':
      fill_region(r.row, r.col, r.row, r.cols - 1, r.attr, ' ');
      break;
    case 'm':
      set_colours(r);
      break;
    case 's':
      r.saved = true;
      r.saved_row = r.row;
      r.saved_col = r.col;
      break;
    case 'u':
      if (r.saved) {
        r.row = std::min(r.saved_row, r.rows - 1);
        r.col = std::min(r.saved_col, r.cols - 1);
        r.saved = false;
      }
      break;
    default:  // n, p: status reports and key redefinitions are not ours to answer
      break;
  }
}

void feed(Renderer& r, uint8_t ch) {
  switch (r.state) {
    case State::kText:
      switch (ch) {
        case 7:
          chime();
          break;
        case 8:
          if (r.col > 0) --r.col;
          break;
        case 9:
          for (int i = 0; i < kTabWidth; ++i) write_char(r, ' ');
          break;
        case 10:
          line_feed(r);
          break;
        case 13:
          r.col = 0;
          break;
        case 27:
          r.state = State::kEscape;
          break;
        default:
          write_char(r, ch);
          break;
      }
      break;
    case State::kEscape:
      if (ch == '[') {
        r.state = State::kSequence;
        r.params.clear();
      } else {
        r.state = State::kText;
      }
      break;
    case State::kSequence:
      // "f" is the other common name of the position command; BBS art uses both.
      if (ch != 0 && std::strchr("HFfABCDnsuJKmp", ch)) {
        run_command(r, static_cast<char>(ch));
        r.state = State::kText;
        r.params.clear();
      } else if (r.params.size() < kMaxParameters) {
        r.params.push_back(static_cast<char>(ch));
      }
      break;
  }
}

// Feeds `length` bytes, stopping at a NUL; returns the bytes consumed.
int feed_text(const char* text, int length) {
  Renderer& r = renderer;
  measure_display(r);
  int used = 0;
  while (used < length && text[used] != '\0') feed(r, static_cast<uint8_t>(text[used++]));
  set_cursor(r.row, r.col);
  return used;
}

}  // namespace

int render_ansi_file(const char* path) {
  const Handle h = file_open(path, kOpenRead);
  if (h < 0) return 0;
  Renderer& r = renderer;
  r.state = State::kText;
  r.params.clear();
  r.row = r.col = 0;
  measure_display(r);
  fill_region(0, 0, r.rows - 1, r.cols - 1, kPlainAttr, ' ');
  set_cursor(0, 0);
  char block[kBlockSize];
  for (;;) {
    const int got = file_read(h, block, kBlockSize);
    if (got <= 0) break;
    feed_text(block, got);
  }
  file_close(h);
  return 1;
}

int render_ansi_text(const char* text) {
  if (!text) return 0;
  return feed_text(text, static_cast<int>(std::strlen(text)));
}

void reset_ansi_renderer() {
  renderer = Renderer{};
}

void strip_ansi(const char* text, char* output, std::size_t size) {
  if (!output || size == 0) return;
  std::memset(output, 0, size);
  if (!text) return;
  std::size_t written = 0;
  auto put = [&](char c) {
    if (written + 1 < size) output[written++] = c;
  };
  const char* p = text;
  while (*p) {
    if (*p != 27) {
      put(*p++);
      continue;
    }
    // Only the first characters of a sequence matter for what it becomes.
    char collected[20] = {};
    std::size_t stored = 0;
    ++p;
    while (*p && !((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) {
      if (stored < sizeof collected - 1) collected[stored++] = *p;
      ++p;
    }
    if (!*p) break;  // an unterminated sequence at the end of the line is dropped
    const char final = *p++;
    if (final == 'H' || final == 'f') {
      const char* semicolon = std::strchr(collected, ';');
      if (semicolon && std::strcmp(semicolon + 1, "1") == 0) put('\n');
    } else if (final == 'C') {
      // The blanks the cursor moved over keep the columns of the line in place.
      const char* digits = collected[0] == '[' ? collected + 1 : collected;
      const int n = std::min(80, std::max(1, leading_number(digits)));
      for (int i = 0; i < n; ++i) put(' ');
    }
  }
}

}  // namespace kelpo
