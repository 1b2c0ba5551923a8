#include "platform/terminal_screen.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/cell_text.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"

namespace kelpo {
namespace {

constexpr int kEscWaitMs = 25;  // a lone ESC is the Esc key after this pause

int winch_pipe[2] = {-1, -1};

void on_winch(int) {
  const int saved = errno;
  const char byte = 1;
  if (winch_pipe[1] >= 0) (void)!write(winch_pipe[1], &byte, 1);
  errno = saved;
}

bool terminal_size(int& rows, int& cols) {
  winsize ws{};
  for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows = ws.ws_row;
      cols = ws.ws_col;
      return true;
    }
  }
  return false;
}

// Kelpo draws in UTF-8. A locale without it (LANG unset, as in many services) would turn every
// line-drawing glyph into "?", so the neutral C.UTF-8 locale stands in for it.
void use_utf8_locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

const char* string_cap(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

class TerminalScreen final : public ScreenBackend {
 public:
  TerminalScreen(SCREEN* screen, int rows) : screen_(screen), rows_(rows) {
    sent_.assign(static_cast<size_t>(rows) * kScreenCols, Cell{0, 0});
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);  // sends the "application keys" string the key descriptions assume
    setup_colours();
    for (const TerminfoKey& k : terminfo_keys())
      if (const char* seq = string_cap(k.name.c_str())) decoder_.add_sequence(seq, k.key);
    cursor_style_ = string_cap("Ss");
    cursor_reset_ = string_cap("Se");
    if (pipe(winch_pipe) == 0) {
      for (int fd : winch_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      struct sigaction sa {};
      sa.sa_handler = on_winch;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      sigaction(SIGWINCH, &sa, nullptr);
    }
  }

  ~TerminalScreen() override {
    if (!closed_) leave();
    signal(SIGWINCH, SIG_DFL);
    for (int& fd : winch_pipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    delscreen(screen_);
  }

  int rows() const override { return rows_; }
  bool mono() const override { return colour_mode_ == 0; }

  void present(const Cell* cells, const CursorState& cursor) override {
    if (closed_ || suspended_) return;
    if (repaint_all_) {
      werase(stdscr);
      clearok(curscr, TRUE);
    }
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < kScreenCols; ++c) {
        const size_t i = static_cast<size_t>(r) * kScreenCols + c;
        if (!repaint_all_ && sent_[i].ch == cells[i].ch && sent_[i].attr == cells[i].attr) continue;
        sent_[i] = cells[i];
        draw_cell(r, c, cells[i]);
        ++cells_sent_;
      }
    }
    repaint_all_ = false;
    cursor_ = cursor;
    place_cursor();
    wnoutrefresh(stdscr);
    doupdate();
    ++flushes_;
    send_cursor_shape();
  }

  RawKey wait_key(int ticks) override {
    using Clock = std::chrono::steady_clock;
    const bool forever = ticks < 0;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(ticks > 0 ? ticks * 10000 / 182 : 0);
    for (;;) {
      while (!input_.empty()) {
        DecodedKey d = decoder_.decode(input_, false);
        if (d.status == DecodedKey::kIncomplete) {
          if (read_input(kEscWaitMs)) continue;
          d = decoder_.decode(input_, true);
        }
        if (d.status == DecodedKey::kIncomplete) break;
        input_.erase(0, d.length);
        if (d.status == DecodedKey::kKey) return d.key;
      }
      int wait_ms = -1;
      if (!forever) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      }
      if (!read_input(wait_ms) && !forever && Clock::now() >= deadline) return kNoKey;
    }
  }

  void bell() override {
    if (!closed_ && !suspended_) ::beep();
  }

  void suspend() override {
    if (closed_ || suspended_) return;
    reset_cursor_shape();
    def_prog_mode();
    endwin();
    suspended_ = true;
  }

  void resume() override {
    if (closed_ || !suspended_) return;
    reset_prog_mode();
    keypad(stdscr, FALSE);
    keypad(stdscr, TRUE);
    suspended_ = false;
    repaint_all_ = true;
    shape_sent_ = -1;
  }

  // The last screen (the exit screen) would vanish with the terminal's alternate screen, so
  // its text is written out again below the shell's last output, as it stayed on a PC.
  void close() override {
    if (closed_) return;
    leave();
    closed_ = true;
    int last = rows_ - 1;
    // the cells of a row up to its last one that is not blank
    auto row_length = [&](int r) {
      int n = kScreenCols;
      while (n > 0 &&
             (sent_[r * kScreenCols + n - 1].ch == U' ' || sent_[r * kScreenCols + n - 1].ch == 0))
        --n;
      return n;
    };
    while (last >= 0 && row_length(last) == 0) --last;
    for (int r = 0; r <= last; ++r) {
      if (colour_mode_)
        write_coloured_row(r, row_length(r));
      else
        std::printf("%s\n", cells_to_utf8(&sent_[r * kScreenCols], row_length(r)).c_str());
    }
    std::fflush(stdout);
  }

 private:
  // Pair numbers are background * 16 (or 8) + foreground. Pair 0 is the terminal's own default
  // colours and stays unused: its black on black, like every colour on itself, is drawn as a
  // blank in another foreground, which looks the same.
  void setup_colours() {
    if (!has_colors() || start_color() == ERR) return;
    // DOS colour numbers in curses order: black, blue, green, cyan, red, magenta, brown, grey
    static constexpr short kCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                         COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
      colour_mode_ = 16;
      bright_bg_ = COLOR_PAIRS >= 256;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      colour_mode_ = 8;
    } else {
      return;
    }
    const int fgs = colour_mode_;
    const int bgs = colour_mode_ == 16 && bright_bg_ ? 16 : 8;
    for (int bg = 0; bg < bgs; ++bg)
      for (int fg = 0; fg < fgs; ++fg)
        if (bg || fg)
          init_pair(static_cast<short>(bg * fgs + fg),
                    static_cast<short>(kCurses[fg & 7] + (fg & 8)),
                    static_cast<short>(kCurses[bg & 7] + (bg & 8)));
  }

  // The cells hold one-column characters already; one the locale cannot show as one column
  // still becomes "?", so that the grid never shifts.
  static wchar_t shown_glyph(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<wchar_t>(ch);
    // a control character never reaches the terminal
    const wchar_t w = static_cast<wchar_t>(ch < 0x20 ? cp437_glyph(static_cast<uint8_t>(ch)) : ch);
    return wcwidth(w) == 1 ? w : L'?';
  }

  void draw_cell(int r, int c, Cell cell) {
    int fg = cell.attr & 0x0F;
    int bg = (cell.attr >> 4) & 0x07;
    attr_t a = A_NORMAL;
    short pair = 0;
    wchar_t glyph = shown_glyph(cell.ch);
    if (colour_mode_) {
      if (colour_mode_ == 16 && bright_bg_ && (cell.attr & 0x80)) bg += 8;
      if (fg == bg) {
        glyph = L' ';
        fg = bg ? 0 : 7;
      }
      if (colour_mode_ == 16) {
        pair = static_cast<short>(bg * 16 + fg);
      } else {
        pair = static_cast<short>(bg * 8 + (fg & 7));
        if (fg & 8) a |= A_BOLD;
      }
    } else {
      // the monochrome display: a background is reverse video, bright is bold, blue underlines
      if (bg) a |= A_REVERSE;
      if (fg & 8) a |= A_BOLD;
      if (!bg && (fg & 7) == 1) a |= A_UNDERLINE;
    }
    const wchar_t text[2] = {glyph, L'\0'};
    cchar_t cc;
    setcchar(&cc, text, a, pair, nullptr);
    mvwadd_wch(stdscr, r, c, &cc);
  }

  // One row of the last screen in its colours, `length` cells, through the terminal's own
  // colour strings (the terminal description stays loaded after endwin). Grey on black, the
  // colour the screen was cleared with, is written in the terminal's own colours, and so is
  // what follows the row, such as the shell's prompt.
  void write_coloured_row(int r, int length) {
    const char* foreground = string_cap("setaf");
    const char* background = string_cap("setab");
    const char* bold = string_cap("bold");
    const char* plain = string_cap("sgr0");
    static constexpr int kCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    const bool colours = foreground && background && plain;
    int shown = 0x07;
    std::string out;
    for (int c = 0; c < length; ++c) {
      const Cell cell = sent_[r * kScreenCols + c];
      if (colours && cell.attr != shown) {
        out += plain;
        const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
        if (cell.attr != 0x07) {
          if (colour_mode_ == 16) {
            out += tiparm(foreground, kCurses[fg & 7] + (fg & 8));
          } else {
            out += tiparm(foreground, kCurses[fg & 7]);
            if ((fg & 8) && bold) out += bold;
          }
          out += tiparm(background, kCurses[bg]);
        }
        shown = cell.attr;
      }
      const bool hidden = (cell.attr & 0x0F) == ((cell.attr >> 4) & 0x07);
      out += hidden ? std::string(" ") : utf8_encode(shown_glyph(cell.ch));
    }
    if (colours && shown != 0x07) out += plain;
    std::printf("%s\n", out.c_str());
  }

  void place_cursor() {
    wmove(stdscr, cursor_.row, cursor_.col);
    curs_set(cursor_.visible ? 1 : 0);
  }

  // DECSCUSR styles: 3 blinking underline, 1 blinking block
  void send_cursor_shape() {
    const int style = cursor_.shape == 0 ? 3 : 1;
    if (!cursor_style_ || style == shape_sent_ || !cursor_.visible) return;
    putp(tiparm(cursor_style_, style));
    std::fflush(stdout);
    shape_sent_ = style;
  }

  void reset_cursor_shape() {
    if (cursor_reset_ && shape_sent_ >= 0) {
      putp(cursor_reset_);
      std::fflush(stdout);
    }
    shape_sent_ = -1;
  }

  void leave() {
    if (suspended_) return;
    reset_cursor_shape();
    curs_set(1);
    endwin();
  }

  // Reads what the terminal has sent within `wait_ms` (-1 without limit); a size change is
  // handled on the way. True when bytes came.
  bool read_input(int wait_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {winch_pipe[0], POLLIN, 0}};
    const int n = poll(fds, winch_pipe[0] >= 0 ? 2 : 1, wait_ms);
    if (n <= 0) return false;
    if (winch_pipe[0] >= 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (read(winch_pipe[0], drain, sizeof drain) > 0) {
      }
      resized();
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return false;
    char buf[256];
    const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got > 0) {
      input_.append(buf, static_cast<size_t>(got));
      return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    hang_up();
  }

  // The grid keeps the size it had at start; the terminal is told its new size and gets the
  // whole grid again.
  void resized() {
    int r, c;
    if (terminal_size(r, c)) resize_term(r, c);
    repaint_all_ = true;
    present(sent_copy(), cursor_);
  }

  const Cell* sent_copy() {
    repaint_buffer_ = sent_;
    return repaint_buffer_.data();
  }

  [[noreturn]] void hang_up() {
    leave();
    closed_ = true;
    std::fputs("kelpo: the terminal has gone away\n", stderr);
    _exit(1);
  }

  SCREEN* screen_;
  int rows_;
  int colour_mode_ = 0;  // 0 monochrome, 8 or 16 colours
  bool bright_bg_ = false;
  std::vector<Cell> sent_;
  std::vector<Cell> repaint_buffer_;
  bool repaint_all_ = true;
  CursorState cursor_;
  const char* cursor_style_ = nullptr;
  const char* cursor_reset_ = nullptr;
  int shape_sent_ = -1;
  KeyDecoder decoder_;
  std::string input_;
  bool suspended_ = false;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<ScreenBackend> open_terminal_screen() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("kelpo: standard input and output must be a terminal\n", stderr);
    return nullptr;
  }
  int rows = 0, cols = 0;
  if (!terminal_size(rows, cols)) {
    std::fputs("kelpo: cannot learn the size of the terminal\n", stderr);
    return nullptr;
  }
  if (rows < kMinScreenRows || cols < kScreenCols) {
    std::fprintf(stderr,
                 "kelpo: the terminal has %d columns and %d rows; Kelpo needs at least %d "
                 "columns and %d rows\n",
                 cols, rows, kScreenCols, kMinScreenRows);
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    std::fputs("kelpo: TERM is not set, so the terminal type is unknown\n", stderr);
    return nullptr;
  }
  use_utf8_locale();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) {
    std::fprintf(stderr, "kelpo: the terminal type \"%s\" is unknown\n", term);
    return nullptr;
  }
  set_term(screen);
  return std::make_unique<TerminalScreen>(screen, rows);
}

}  // namespace kelpo
