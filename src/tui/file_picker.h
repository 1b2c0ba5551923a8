#pragma once
// The file picker: wherever the user may give a file name, a name with "*" or "?" opens a list
// of the matching directories and files instead. The user moves through it, goes into
// directories or up with "..", views a file and picks one with Enter. The same list, with a
// title and an empty message of its own, serves other lists of files (a packet's bulletins).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/file_layer.h"
#include "tui/row_list_window.h"

namespace kelpo {

// One listed entry. The name field is wider than an 8.3 name: names on this system are long,
// and a cut name would lead to another file.
struct FileEntry {
  char name[kNameBufferSize];
  char date[9];  // "MM-DD-YY"
  char time[7];  // "hh:mma"
  int32_t size;
  int16_t directory;  // 16 for a directory, else 0
};

// Called with the full path of a file; 0 keeps the list open, anything else ends it. The
// caller's context travels in the closure.
using FileAction = std::function<int(const char* path)>;

struct FilePickerOptions {
  FileAction action;            // Enter (pick_file) or F3 (pick_file_viewable); may be empty
  const char* title = nullptr;  // shown above the list; none shows the mask
  const char* empty_message = nullptr;  // none: "No file found for <mask>"
};

class FilePicker : public RowListWindow {
 public:
  enum class Form { kPlain, kViewable };

  FilePicker(const char* mask, Form form, const FilePickerOptions& options);

  // Reads the entries of the mask: directories first, each group in name order, letters
  // compared without regard to case, "." left out. A mask list keeps only its first item.
  void load();
  // Enter on a directory: up for "..", else into it; the file mask is kept.
  void change_directory(const FileEntry& entry);
  // The mask with its last component replaced by the current entry's name.
  std::string chosen_path() const;

  const std::string& mask() const { return mask_; }
  const std::vector<FileEntry>& entries() const { return entries_; }
  const FileEntry* current_entry() const;

  void draw_title() override;
  void draw_border(int top, int left, int bottom, int right) override;
  void draw_row(int row, Attribute attr, int is_current) override;
  KeyHandling handle_key(KeyCode key) override;

 private:
  std::string mask_;
  Form form_;
  FilePickerOptions options_;
  std::vector<FileEntry> entries_;  // without a leading "."
};

// The row text of an entry (78 characters): name at 1, size or "<DIR>" right-aligned in 8 at
// 13, date at 23, time at 33.
std::string file_entry_row(const FileEntry& entry);

// Shows the picker over `mask`. Returns the chosen path (the mask itself when nothing was
// listed), valid until the next call; `out_key` (may be null) gets Enter or Esc, or 0 when
// there was nothing to list. The viewable form shows a status line and offers F3 on a file,
// which calls the action.
const char* pick_file(const char* mask, KeyCode* out_key, const FilePickerOptions& options = {});
const char* pick_file_viewable(const char* mask, KeyCode* out_key,
                               const FilePickerOptions& options = {});

// With `ask` set, first asks " File Name : " over the buffer's text (a blank answer or Esc
// returns that key at once). A name with wildcards then opens the viewable picker, F3 viewing
// a file, and the chosen path replaces the name. The buffer (size bytes) gets the result.
// Returns the key that ended it.
KeyCode ask_file_name(char* buffer, int size, int ask, const char* title = nullptr,
                      const char* empty_message = nullptr);

}  // namespace kelpo
