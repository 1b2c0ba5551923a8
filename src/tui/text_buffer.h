#pragma once
// TextBuffer (module qtxtb2): a row list whose records are the lines of a file on disk. The
// file stays open while the buffer shows it; only the start and length of each line are held in
// memory, and a line is read from the file when it is drawn. The buffer can also append lines
// to its file, search it and, through a subclass that supplies a key, sort its lines.

#include <cstdint>
#include <string>
#include <vector>

#include "storage/file_layer.h"
#include "tui/row_list_window.h"

namespace kelpo {

// A file line longer than this is indexed as several pieces.
constexpr int kLongestIndexedLine = 256;
// The index starts with room for this many lines and grows as the file needs.
constexpr int kInitialLineCapacity = 1000;
// The buffer read_current_line and the rows draw from: a line as the line reader gives it.
constexpr int kTextLineBufferSize = 513;

// The text view's little tune after a search hit; the terminal has one bell for it.
void found_chime();

class TextBuffer : public RowListWindow {
 public:
  enum RowStyle {
    kPlainRows,  // lines as they are
    kCaretRows,  // "^" switches a highlight on and off; the carets are not shown
  };
  // The colour of a highlighted run in caret rows.
  static constexpr Attribute kCaretAttr = 0x4F;

  TextBuffer() = default;
  ~TextBuffer() override;

  void set_row_style(RowStyle style) { row_style_ = style; }
  void set_shadowed(bool on) { shadowed_ = on; }

  // Opens the file for reading and writing (for reading alone when writing is not allowed, so
  // that a read-only file can still be viewed), indexes it and puts current on the first line.
  // Returns 1; 0 when the file cannot be opened, leaving an empty buffer with no file.
  int open(const char* path);
  void close();
  bool is_open() const { return file_.is_open(); }

  struct IndexCount {
    int total = 0;   // lines in the file
    int stored = 0;  // lines entered in the tables
  };
  // Indexes the file from its start into the tables (which are replaced), storing at most
  // `capacity` lines; a line that reaches `longest` bytes without a line end is cut there.
  virtual IndexCount index_lines(Handle handle, std::vector<int32_t>& offsets,
                                 std::vector<uint16_t>& lengths, int capacity, int longest);

  // Writes the text and CR LF at the end of the file and adds it as the last line. Returns 1;
  // 0 when the file cannot take it (nothing is added then).
  int append_line(const char* text);

  // The line at current, as the line reader gives it (line ends dropped), cut to size - 1.
  virtual void read_current_line(char* buffer, int size);

  // Sorting, for subclasses that give the lines a key: sort_key_length() > 0 bytes, and
  // sort_key() writes the key of the line at current into key (sort_key_length() + 1 bytes).
  virtual int sort_key_length() { return 0; }
  virtual void sort_key(char* key) { (void)key; }
  // Orders the lines by key (plain byte order); returns to_top's result, 0 when there is nothing
  // to sort.
  int sort_lines();

  // Asks for a text when `ask` is set or none is held, then finds the next line holding it
  // (letter case and accents ignored) and shows that line on the top row.
  void search_text(int ask);

  // The key loop of every text view: the window behaves like a pager. Returns the last key.
  KeyCode view_loop();
  // The list loop, for buffers shown as pick lists.
  KeyCode run() override;

  // Window slots.
  void draw_title() override {}
  void draw_border(int top, int left, int bottom, int right) override;
  KeyHandling handle_key(KeyCode key) override;
  void draw_row(int row, Attribute attr, int is_current) override;

  const std::string& file_name() const { return file_name_; }
  int32_t line_offset(int line) const { return offsets_.at(static_cast<std::size_t>(line)); }
  int line_length(int line) const { return lengths_.at(static_cast<std::size_t>(line)); }
  const char* search_string() const { return search_text_; }
  int last_found() const { return last_found_; }

 protected:
  Handle handle() const { return file_ ? file_.get() : 0; }

 private:
  // Whether the search text occurs in the first bytes of the line (at most 99 of a long one).
  bool line_holds(int line, const char* needle);
  void draw_caret_row(int row, const char* text, Attribute attr);
  // Makes `line` current without drawing.
  void set_current(int line) { set_list_size(count(), line); }

  File file_;
  std::vector<int32_t> offsets_;
  std::vector<uint16_t> lengths_;
  std::string file_name_;
  char search_text_[20] = {};
  int last_found_ = 0;
  RowStyle row_style_ = kPlainRows;
  bool shadowed_ = false;
  bool shadow_cast_ = false;  // since the loop began
};

}  // namespace kelpo
