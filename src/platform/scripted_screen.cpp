/*
 * Replays a parsed key script as the keyboard and keeps the display as an array of cells in
 * memory, so that a run can be driven and inspected without a terminal. Script text becomes a list
 * of items; wait_key walks it with one position, handing out keys and taking the snapshots it
 * passes, while present updates the cells that those snapshots copy. The free functions reach the
 * running screen through one file-level pointer set by the constructor, so a screen must exist
 * before keys are appended or the end handler is replaced. format_snapshot and parse_screen_log
 * share one log layout and have to change together.
 */
#include "platform/scripted_screen.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cell_text.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"

namespace kelpo {
namespace {

constexpr int kPatienceTicks = 18;     // a timed wait gets the next key after one second
constexpr int kGiveUpTicks = 18 * 60;  // timed waits of a minute with no script left: the end

class ScriptedScreen;
// The screen constructed last, not owned here; null once that screen is destroyed.
ScriptedScreen* active = nullptr;

class ScriptedScreen final : public ScreenBackend {
 public:
  // The grid starts as grey blanks on black, so the first present counts just the cells that
  // differ from that.
  ScriptedScreen(std::vector<ScriptItem> items, int rows, bool mono)
      : items_(std::move(items)),
        rows_(rows),
        mono_(mono),
        shown_(static_cast<size_t>(rows) * kScreenCols, Cell{' ', 0x07}) {
    active = this;
  }
  ~ScriptedScreen() override {
    // A newer screen may already have taken the pointer; destroying the older one must not clear
    // it.
    if (active == this) active = nullptr;
  }

  int rows() const override { return rows_; }
  bool mono() const override { return mono_; }

  // `cells` must hold rows_ * 80 entries. A call that changes nothing still counts as a flush but
  // adds no cells.
  void present(const Cell* cells, const CursorState& cursor) override {
    ++flushes_;
    for (size_t i = 0; i < shown_.size(); ++i) {
      if (shown_[i].ch != cells[i].ch || shown_[i].attr != cells[i].attr) {
        shown_[i] = cells[i];
        ++cells_sent_;
      }
    }
    cursor_ = cursor;
  }

  RawKey wait_key(int ticks) override {
    // Looks ahead without moving pos_: a wait that ends in kNoKey must leave the marks in place,
    // or their snapshots would be taken before the program is ready for the key.
    size_t next = pos_;
    bool pending = false;
    while (next < items_.size() && items_[next].kind != ScriptItem::kKey) {
      if (items_[next].kind == ScriptItem::kPending) pending = true;
      ++next;
    }
    if (next < items_.size()) {
      // With waits of 5 ticks the first three return no key (5, 10, 15) and the fourth gets it,
      // since 15 + 5 reaches 18. A look with 0 ticks gets a key just when it is marked pending,
      // however long the program has waited.
      const bool now = ticks < 0 || pending || (ticks > 0 && idle_ + ticks >= kPatienceTicks);
      if (!now) {
        if (ticks > 0) idle_ += ticks;
        return kNoKey;
      }
      // The marks come first, while shown_ still holds what the program drew before this key; pos_
      // then steps over the key itself.
      take_marks(next);
      pos_ = next + 1;
      idle_ = 0;
      return items_[next].key;
    }
    // A bare look adds nothing to idle_, so a program that polls with 0 ticks does not run into
    // the end of the script.
    if (ticks == 0) return kNoKey;
    if (ticks > 0) {
      idle_ += ticks;
      // The limit is 1080 ticks: of sixty waits of 18 ticks, 59 return no key and the last one
      // ends the script.
      if (idle_ < kGiveUpTicks) return kNoKey;
    }
    take_marks(items_.size());
    snapshot("script-end");
    // Reset before the handler, which may leave by an exception: pos_ is at the end of the items
    // by now, so a script appended afterwards continues on this screen with a fresh count.
    idle_ = 0;
    if (on_end_) on_end_();
    std::fputs("kelpo: key script ended while waiting for a key\n", stderr);
    // _exit does not flush the stdio streams, so buffered output has to be written out here.
    std::fflush(nullptr);
    _exit(3);
  }

  void bell() override { ++bells_; }
  void suspend() override { ++suspends_; }
  void resume() override {}
  void close() override {
    // Goes to the end of the script, past keys that were not read, so that the snapshots still
    // marked are recorded before "exit".
    take_marks(items_.size());
    snapshot("exit");
  }

  // pos_ is an index, so it stays valid when the vector grows. Marks left at the end of the old
  // script apply to the first key added.
  void append(std::vector<ScriptItem> more) {
    for (auto& item : more) items_.push_back(std::move(item));
  }
  bool exhausted() const {
    for (size_t i = pos_; i < items_.size(); ++i)
      if (items_[i].kind == ScriptItem::kKey) return false;
    return true;
  }
  void set_log(std::string path) { log_path_ = std::move(path); }
  void set_end_handler(std::function<void()> h) { on_end_ = std::move(h); }
  const std::deque<ScreenSnapshot>& snaps() const { return snaps_; }
  int bells() const { return bells_; }
  int suspends() const { return suspends_; }

 private:
  // Moves pos_ up to `until`, recording the snap marks on the way; keys and pending marks in that
  // range are dropped.
  void take_marks(size_t until) {
    for (; pos_ < until; ++pos_)
      if (items_[pos_].kind == ScriptItem::kSnap) snapshot(items_[pos_].name);
  }

  void snapshot(const std::string& name) {
    snaps_.push_back(make_snapshot(name, shown_.data(), rows_, cursor_));
    if (log_path_.empty()) return;
    // Opened and closed for each snapshot, so the block has left the stream's buffer before a
    // later _exit, which runs no destructors.
    std::ofstream log(log_path_, std::ios::app | std::ios::binary);
    log << format_snapshot(snaps_.back());
  }

  std::vector<ScriptItem> items_;
  // The first item not yet used up; it moves forward only.
  size_t pos_ = 0;
  // Ticks of timed waits that brought no key since the last key was handed out.
  int idle_ = 0;
  int rows_;
  bool mono_;
  std::vector<Cell> shown_;
  CursorState cursor_;
  std::deque<ScreenSnapshot> snaps_;  // a deque, so that found snapshots stay where they are
  std::string log_path_;
  std::function<void()> on_end_;
  int bells_ = 0;
  int suspends_ = 0;
};

// For the calls that change the script. The queries below answer with 0, nothing or "exhausted"
// when there is no screen.
ScriptedScreen& require_active() {
  if (!active) throw std::logic_error("no scripted screen is running");
  return *active;
}

}  // namespace

// `cells` must hold rows * 80 entries, row after row. The result is a full copy, so later drawing
// does not alter it.
ScreenSnapshot make_snapshot(const std::string& name, const Cell* cells, int rows,
                             const CursorState& cursor) {
  ScreenSnapshot s;
  s.name = name;
  s.cursor = cursor;
  for (int r = 0; r < rows; ++r) {
    std::string raw(kScreenCols, ' ');
    std::u32string glyphs(kScreenCols, U' ');
    std::vector<Attribute> attrs(kScreenCols);
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell& cell = cells[r * kScreenCols + c];
      // A negative result means code page 437 lacks the character: the byte becomes "?", while
      // glyphs keeps the real one.
      const int b = cp437_of_cell(cell.ch);
      raw[c] = b < 0 ? '?' : static_cast<char>(b);
      glyphs[c] = cell.ch;
      attrs[c] = cell.attr;
    }
    s.cp437.push_back(std::move(raw));
    s.glyphs.push_back(std::move(glyphs));
    s.attrs.push_back(std::move(attrs));
  }
  return s;
}

// --- snapshots ---

std::string ScreenSnapshot::row(int r) const {
  return text_at(r, 0, kScreenCols);
}

// Columns outside the row are cut off, not moved: c = -2 with n = 5 gives the three cells 0 to 2.
// The result can have more bytes than cells, so a byte offset in it is not a column; cp437 serves
// for that.
std::string ScreenSnapshot::text_at(int r, int c, int n) const {
  if (r < 0 || r >= rows() || static_cast<std::size_t>(r) >= glyphs.size()) return "";
  const std::u32string& g = glyphs[static_cast<std::size_t>(r)];
  std::string out;
  for (int i = std::max(c, 0); i < c + n && i < static_cast<int>(g.size()); ++i)
    out += utf8_encode(g[static_cast<std::size_t>(i)] == 0 ? U' ' : g[static_cast<std::size_t>(i)]);
  return out;
}

// Relies on attrs having as many rows as cp437 and 80 entries in each, which make_snapshot and
// parse_screen_log both provide.
Attribute ScreenSnapshot::attr(int r, int c) const {
  if (r < 0 || r >= rows() || c < 0 || c >= kScreenCols) return 0;
  return attrs[r][c];
}

bool ScreenSnapshot::contains(std::string_view utf8) const {
  for (int r = 0; r < rows(); ++r)
    if (row(r).find(utf8) != std::string::npos) return true;
  return false;
}

std::string ScreenSnapshot::text() const {
  std::string s;
  for (int r = 0; r < rows(); ++r) s += row(r) + "\n";
  return s;
}

std::string format_snapshot(const ScreenSnapshot& snap) {
  std::ostringstream out;
  out << "snapshot " << snap.name << "\n";
  out << "cursor " << snap.cursor.row << ' ' << snap.cursor.col << ' '
      << (snap.cursor.visible ? "on" : "off") << ' ' << snap.cursor.shape << "\n";
  out << "text\n";
  for (int r = 0; r < snap.rows(); ++r) out << snap.row(r) << "\n";
  out << "attributes\n";
  static const char kHex[] = "0123456789ABCDEF";
  for (int r = 0; r < snap.rows(); ++r) {
    std::string line;
    // High half first: attribute 0x1F is written as "1F", so column c starts at digit 2 * c.
    for (Attribute a : snap.attrs[r]) line += {kHex[a >> 4], kHex[a & 15]};
    out << line << "\n";
  }
  out << "end\n";
  return out.str();
}

// Reads line by line, with `part` telling which section a line belongs to. Lines between blocks
// that fit no heading are skipped, and so are cursor and text headings before the first snapshot.
std::vector<ScreenSnapshot> parse_screen_log(std::string_view log) {
  std::vector<ScreenSnapshot> snaps;
  std::istringstream in{std::string(log)};
  std::string line;
  enum { kOutside, kText, kAttrs } part = kOutside;
  while (std::getline(in, line)) {
    if (part == kOutside) {
      if (line.rfind("snapshot ", 0) == 0) {
        snaps.emplace_back();
        snaps.back().name = line.substr(9);
      } else if (line.rfind("cursor ", 0) == 0 && !snaps.empty()) {
        std::istringstream f(line.substr(7));
        std::string on;
        CursorState& c = snaps.back().cursor;
        f >> c.row >> c.col >> on >> c.shape;
        c.visible = on == "on";
      } else if (line == "text" && !snaps.empty()) {
        part = kText;
      }
    } else if (part == kText) {
      // A logged row is 80 characters long, so no screen content can be mistaken for this heading.
      if (line == "attributes") {
        part = kAttrs;
      } else {
        std::u32string glyphs;
        std::string raw;
        for (std::size_t pos = 0; pos < line.size();) {
          char32_t c = U'?';
          const std::size_t len = utf8_decode(line, pos, c);
          // A length of 0 means nothing could be decoded; the rest of the line is then given up,
          // since the loop would otherwise stay on the same byte.
          pos += len ? len : line.size() - pos;
          const int b = cp437_of_cell(c);
          glyphs += c;
          raw += b < 0 ? '?' : static_cast<char>(b);
        }
        snaps.back().cp437.push_back(std::move(raw));
        snaps.back().glyphs.push_back(std::move(glyphs));
      }
    } else {
      if (line == "end") {
        part = kOutside;
        continue;
      }
      std::vector<Attribute> attrs;
      for (size_t i = 0; i + 1 < line.size(); i += 2) {
        unsigned v = 0;
        // from_chars leaves v alone on failure, so a pair that does not begin with a hex digit
        // reads as 0. An odd last digit is ignored.
        std::from_chars(line.data() + i, line.data() + i + 2, v, 16);
        attrs.push_back(static_cast<Attribute>(v));
      }
      snaps.back().attrs.push_back(std::move(attrs));
    }
  }
  // A log cut off in the middle can have fewer attributes than text; the gaps are filled with 0 to
  // keep the shape attr() indexes by.
  for (ScreenSnapshot& s : snaps) {
    s.attrs.resize(s.cp437.size());
    for (auto& row : s.attrs) row.resize(kScreenCols, 0);
  }
  return snaps;
}

// --- the script ---

namespace {
ScriptItem key_item(RawKey k) {
  return {ScriptItem::kKey, k, {}};
}
}  // namespace

std::vector<ScriptItem> parse_key_script(std::string_view script) {
  std::vector<ScriptItem> items;
  // True until something is typed on the line, so "#" opens a comment in the first column but is
  // an ordinary key in "a#" or after a blank.
  bool line_start = true;
  size_t pos = 0;
  // Does not return, and the code after each call depends on that. pos still stands at the start
  // of the bad token, so the line breaks before it give the line number.
  auto fail = [&](const std::string& what) {
    size_t line = 1;
    for (size_t i = 0; i < pos && i < script.size(); ++i) line += script[i] == '\n';
    throw ScriptError("line " + std::to_string(line) + ": " + what);
  };
  while (pos < script.size()) {
    const char c = script[pos];
    // Carriage returns count as line breaks too, so scripts with CRLF endings type nothing extra.
    if (c == '\n' || c == '\r') {
      line_start = true;
      ++pos;
      continue;
    }
    if (line_start && c == '#') {
      while (pos < script.size() && script[pos] != '\n') ++pos;
      continue;
    }
    line_start = false;
    if (c == '<') {
      // The first ">" closes the token, so <<> yields the token "<" and a snapshot name cannot
      // contain ">". Outside brackets ">" is typed as it is.
      const size_t close = script.find('>', pos + 1);
      if (close == std::string_view::npos) fail("\"<\" without \">\" (type \"<\" as <<>)");
      std::string_view token = script.substr(pos + 1, close - pos - 1);
      if (close == pos + 1) fail("empty <>");
      if (token == "<") {
        items.push_back(key_item('<'));
      } else if (token == "#") {
        items.push_back(key_item('#'));
      } else if (token.rfind("snap ", 0) == 0 && token.size() > 5) {
        items.push_back({ScriptItem::kSnap, kNoKey, std::string(token.substr(5))});
      } else if (token == "pending") {
        items.push_back({ScriptItem::kPending, kNoKey, {}});
      } else if (token.rfind("0x", 0) == 0) {
        int v = 0;
        auto [p, ec] = std::from_chars(token.data() + 2, token.data() + token.size(), v, 16);
        // The whole token has to be a number, so <0x11zz> is refused. Zero is refused because it
        // equals kNoKey and the program would take it for no key; the sign in <0x-5> is caught by
        // the same test.
        if (ec != std::errc() || p != token.data() + token.size() || v <= 0 || v > 0xFFFF)
          fail("bad key code <" + std::string(token) + ">");
        items.push_back(key_item(v));
      } else {
        RawKey k = key_by_name(token);
        if (k == kNoKey) fail("unknown key <" + std::string(token) + ">");
        items.push_back(key_item(k));
      }
      pos = close + 1;
      continue;
    }
    char32_t u;
    const size_t len = utf8_decode(script, pos, u);
    if (len == 0) fail("text ends inside a UTF-8 character");
    // A tab is passed on as key 9 directly, without the code page lookup.
    const int b = u == '\t' ? 9 : cp437_from_unicode(u);
    if (b < 0) fail("a character that code page 437 cannot type");
    items.push_back(key_item(b));
    pos += len;
  }
  return items;
}

// --- in-process use ---

std::unique_ptr<ScreenBackend> make_in_process_scripted_screen(const std::string& script, int rows,
                                                               bool mono) {
  if (rows < 1 || rows > 1000) throw ScriptError("bad row count");
  // The script is parsed before the screen is constructed, so a ScriptError leaves the active
  // pointer as it was.
  auto backend = std::make_unique<ScriptedScreen>(parse_key_script(script), rows, mono);
  // The exception travels out of wait_key into the program under test.
  backend->set_end_handler([] { throw ScriptEnded(); });
  return backend;
}

void append_script(const std::string& script) {
  require_active().append(parse_key_script(script));
}

void set_script_end_handler(std::function<void()> handler) {
  require_active().set_end_handler(std::move(handler));
}

bool script_exhausted() {
  return !active || active->exhausted();
}

const ScreenSnapshot* find_snapshot(const std::string& name) {
  if (!active) return nullptr;
  const auto& s = active->snaps();
  // Newest first, so a name used twice finds its latest snapshot.
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

std::vector<ScreenSnapshot> snapshots() {
  if (!active) return {};
  // Copies, which outlive the screen.
  return {active->snaps().begin(), active->snaps().end()};
}

int screen_flushes() {
  return active ? active->flush_count() : 0;
}
long screen_cells_sent() {
  return active ? active->cells_sent() : 0;
}
int bell_count() {
  return active ? active->bells() : 0;
}
int suspend_count() {
  return active ? active->suspends() : 0;
}

// --- from the environment ---

std::unique_ptr<ScreenBackend> open_scripted_screen_from_environment(const char* script_path) {
  std::ifstream in(script_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kelpo: cannot read the key script %s\n", script_path);
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  int rows = kMinScreenRows;
  if (const char* r = std::getenv("KELPO_SCRIPT_ROWS"); r && *r) {
    std::string_view v(r);
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), rows);
    // The whole value must be a number: "40" passes, "40x" and "24" are refused. An empty variable
    // counts as unset and keeps the default.
    if (ec != std::errc() || p != v.data() + v.size() || rows < kMinScreenRows || rows > 1000) {
      std::fprintf(stderr, "kelpo: KELPO_SCRIPT_ROWS must be a row count from %d to 1000\n",
                   kMinScreenRows);
      return nullptr;
    }
  }
  std::vector<ScriptItem> items;
  try {
    items = parse_key_script(text.str());
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "kelpo: bad key script %s: %s\n", script_path, e.what());
    return nullptr;
  }
  const char* mono = std::getenv("KELPO_SCRIPT_MONO");
  // No end handler is set here, so running out of keys goes on to the message and exit status 3.
  auto backend = std::make_unique<ScriptedScreen>(std::move(items), rows,
                                                  mono && std::string_view(mono) == "1");
  if (const char* log = std::getenv("KELPO_SCREEN_LOG"); log && *log) {
    // Empties the log once at the start, because each snapshot appends to it, and reports an
    // unwritable path before the program runs.
    std::ofstream truncate(log, std::ios::trunc | std::ios::binary);
    if (!truncate) {
      std::fprintf(stderr, "kelpo: cannot write the screen log %s\n", log);
      return nullptr;
    }
    // the program changes its directory later: keep the log where the caller meant it
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(log, ec);
    backend->set_log(ec ? std::string(log) : full.string());
  }
  return backend;
}

}  // namespace kelpo
