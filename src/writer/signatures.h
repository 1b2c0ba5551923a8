#pragma once
// Signatures: a signature file holds blocks of lines, apart by lines starting with "+". The
// block (picked from a list when there are several) is appended to a message with its
// macros expanded for that message.

#include <cstdint>
#include <string>
#include <vector>

#include "storage/file_layer.h"
#include "tui/text_buffer.h"
#include "writer/macro_context.h"

namespace kelpo {

inline constexpr int kSignatureMax = 4096;  // characters of one appended signature

class SignatureList : public TextBuffer {
 public:
  explicit SignatureList(MacroContext& macros) : macros_(macros) {}

  // Opens the list on the file and finds its blocks; false when it cannot be opened.
  bool load(const std::string& path);
  int block_count() const { return static_cast<int>(block_starts_.size()); }
  // The block holding line `line`: the last one that starts at or before it.
  int block_of_line(int line) const;
  // The block's lines, each expanded, joined by CR LF (none after the last), at most 4096.
  std::string block_text(int block);

  // 1 or more blocks: the first one without asking when there are fewer than 2, else the
  // list; nothing (-1) when the user pressed Esc.
  int choose_block();

  void draw_border(int top, int left, int bottom, int right) override;
  void draw_row(int row, Attribute attr, int is_current) override;
  KeyHandling handle_key(KeyCode key) override;

 private:
  std::string line_at(int line);

  MacroContext& macros_;
  std::vector<int32_t> block_starts_;  // file offsets
  std::vector<uint16_t> block_lines_;  // lines of each block
  std::vector<int> block_first_line_;  // line number of each block's first line
};

// Appends a signature of `signature_path` at the current position of the open message file;
// nothing when the path names no file or the user left the list with Esc. True when one was
// written.
bool append_signature_block(Handle message_file, MacroContext& macros, const char* signature_path);

}  // namespace kelpo
