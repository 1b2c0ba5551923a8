/*
 * Saves the marked messages of a list, either into the INBOX folder or as text files in a
 * directory the user names. save_marked_messages asks the questions and fills a SaveTarget;
 * write_marked_messages then walks the index rows, opens an output for each marked message and
 * picks the copier: copy_shown_text while decoding is on, copy_message_text otherwise. Both
 * copiers first move to the end of the output, which is what lets the single-file mode reopen one
 * file for message after message. In the multiple-files mode a counter passed by reference to
 * next_free_name carries the numbering from one message to the next.
 */
#include "reader/save_messages.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "packets/qwk_convert.h"
#include "reader/folder_hooks.h"
#include "reader/message_list_window.h"
#include "reader/shown_text.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

// Bytes read per step. A CR and its LF can fall into two pieces, so copy_message_text keeps its CR
// flag outside the read loop.
constexpr int kPieceSize = 256;
// The box of the question holds this much; a Linux path is longer than a DOS one.
constexpr int kDirectoryWidth = 48;
// Also sizes the buffer in ask_name for both modes, so it must stay the larger of the two widths.
constexpr int kSingleNameWidth = 12;
constexpr int kMultipleNameWidth = 8;
// First number not tried: the numeric form runs from 001 to 999 and so keeps its three digits.
constexpr int kNumericLimit = 1000;
constexpr int kUueLimit = 100000;

// A directory of that name blocks the number just as a file does.
bool name_taken(const std::string& path) {
  return file_exists(path.c_str(), 0) || file_exists(path.c_str(), kAttrDirectory);
}

// A short write counts as failure; an empty string succeeds without a write.
bool write_all(Handle out, const std::string& bytes) {
  if (bytes.empty()) return true;
  const int n = static_cast<int>(bytes.size());
  return file_write(out, bytes.data(), n) == n;
}

void tell(const char* text) {
  show_message(text);
}

// The typed directory with its separator; "" when the user gave up.
std::string ask_directory() {
  char typed[kDirectoryWidth + 1] = {};
  if (ask_line(prompt_row(), " Directory path to save: ", typed, kDirectoryWidth, "@X") !=
      key::kEnter)
    return {};
  // An answer of blanks alone becomes empty here and counts as giving up.
  trim_both(typed, typed);
  if (!typed[0]) return {};
  std::string dir = typed;
  // A relative path means the user's own directory, where Kelpo was started: the current
  // directory is the work directory, which is wiped at the end and would lose the files.
  if (dir[0] != '/' && !start_dir().empty()) dir = start_dir() + "/" + dir;
  // No drives here: a path is checked where it is, not entered, so the current directory
  // (the work directory) never changes underneath the rest of the program.
  if (dir.back() != '/') dir += '/';
  // The check is made without the closing slash, "/tmp/" as "/tmp", but the root "/" is kept
  // whole.
  const std::string check = dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir;
  if (!file_exists(check.c_str(), kAttrDirectory)) {
    // Large enough for the longest answer: 48 characters, the 15 of the message and the final zero
    // make 64 of the 80 bytes.
    char text[kDirectoryWidth + 32];
    std::snprintf(text, sizeof text, "%s does not exist", typed);
    tell(text);
    return {};
  }
  return dir;
}

// Quitting and a blank answer both give "", which the caller takes as the wish to stop.
std::string ask_name(bool single) {
  char typed[kSingleNameWidth + 1] = {};
  const char* label =
      single ? " Enter file name to save : " : " Enter file name to save(no ext.) : ";
  // Letters keep their case: names on this system are case-sensitive.
  if (ask_line(prompt_row(), label, typed, single ? kSingleNameWidth : kMultipleNameWidth, "@X") !=
      key::kEnter)
    return {};
  trim_both(typed, typed);
  return typed;
}

}  // namespace

bool copy_message_text(Handle text, uint32_t offset, uint32_t length, int kind, Handle out) {
  if (text <= 0 || out < 0) return false;
  if (file_seek(out, 0, 2) < 0) return false;
  // Nothing to copy is not a write failure, so the caller does not report a full disk for it.
  if (length == 0 || file_seek(text, static_cast<int32_t>(offset), 0) < 0) return true;
  char piece[kPieceSize];
  bool after_cr = false;  // a Bluewave CR was written with its LF: a LF after it is dropped
  uint32_t left = length;
  while (left > 0) {
    const int want = static_cast<int>(std::min<uint32_t>(left, kPieceSize));
    const int got = file_read(text, piece, want);
    if (got <= 0) break;  // the text file ends before the message does
    left -= static_cast<uint32_t>(got);
    std::string converted;
    // A byte can turn into two, so twice the piece is the upper bound.
    converted.reserve(static_cast<std::size_t>(got) * 2);
    for (int i = 0; i < got; ++i) {
      const unsigned char c = static_cast<unsigned char>(piece[i]);
      if (kind == kPacketQwk && c == kQwkLineEnd) {
        converted += "\r\n";
      } else if (kind == kPacketBluewave && c == '\r') {
        converted += "\r\n";
        after_cr = true;
        // Skips the reset below, so the flag lasts until the next byte, even when that byte opens
        // the next piece.
        continue;
      } else if (kind == kPacketBluewave && c == '\n' && after_cr) {
        // already written
      } else {
        converted += static_cast<char>(c);
      }
      // Only one LF is dropped per CR: CR LF LF comes out as CR LF LF, with the second LF copied
      // as it stands.
      after_cr = false;
    }
    if (!write_all(out, converted)) return false;
    if (got < want) break;
  }
  return true;
}

namespace {

// The text as the viewer shows it (decoded), with the line ends copy_message_text writes.
bool copy_shown_text(Handle text, uint32_t offset, uint32_t length, int kind, Handle out) {
  if (text <= 0 || out < 0 || file_seek(out, 0, 2) < 0) return false;
  // a damaged header may claim more than the text file holds
  const int32_t file_bytes = file_length(text);
  // With an offset of 900 in a file of 1000 bytes, a claimed length of 500 is held to 100; an
  // offset at or past the end gives 0. This bounds the allocation below.
  const uint32_t held = file_bytes > 0 && offset < static_cast<uint32_t>(file_bytes)
                            ? static_cast<uint32_t>(file_bytes) - offset
                            : 0;
  std::string stored(std::min(length, held), '\0');
  std::size_t got = 0;
  // The seek takes a signed 32-bit offset; a larger one is not tried and leaves the text empty.
  if (length > 0 && offset <= static_cast<uint32_t>(INT32_MAX) &&
      file_seek(text, static_cast<int32_t>(offset), 0) >= 0) {
    while (got < stored.size()) {
      const int n =
          file_read(text, stored.data() + got,
                    static_cast<int>(std::min<std::size_t>(stored.size() - got, 1 << 20)));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  stored.resize(got);
  const ShownText shown = shown_message_text(stored, kind);
  std::string converted;
  converted.reserve(shown.text.size() + shown.text.size() / 8);
  // A QWK line end is looked for as LF here, not as byte 227 as in copy_message_text. The whole
  // text is in one string, so a look at the previous character replaces the flag carried between
  // pieces.
  for (std::size_t i = 0; i < shown.text.size(); ++i) {
    const char c = shown.text[i];
    const bool after_cr = i > 0 && shown.text[i - 1] == '\r';
    if ((kind == kPacketQwk && c == '\n') || (kind == kPacketBluewave && c == '\r'))
      converted += "\r\n";
    else if (!(kind == kPacketBluewave && c == '\n' && after_cr))
      converted += c;
  }
  return write_all(out, converted);
}

}  // namespace

std::string next_free_name(const std::string& dir, const std::string& name, FileNumbering style,
                           int& counter) {
  // With NAME.001 and NAME.002 present, a counter of 1 ends on 3 and NAME.003 is returned. The
  // name is only found free, not reserved.
  if (counter < 1) counter = 1;
  const int limit = style == FileNumbering::kNumeric ? kNumericLimit : kUueLimit;
  for (; counter < limit; ++counter) {
    char tail[24];
    if (style == FileNumbering::kNumeric)
      std::snprintf(tail, sizeof tail, ".%03d", counter);
    else
      std::snprintf(tail, sizeof tail, "%d.UUE", counter);
    const std::string path = dir + name + tail;
    if (!name_taken(path)) return path;
  }
  return {};
}

int write_marked_messages(MessageListWindow& list, const SaveTarget& target) {
  MessageBase* base = list.base();
  if (!base) return 0;
  const MessageIndex& index = list.index();
  int counter = 1;
  int written = 0;
  for (int row = 0; row < index.count(); ++row) {
    if (!index.marked(row)) continue;
    FtiRecord header;
    // A row whose header cannot be read is passed over and uses up no number.
    if (!index.read_header(row, header)) continue;
    std::string path;
    if (target.single)
      path = target.dir + target.name;
    else
      path = next_free_name(target.dir, target.name, target.numbering, counter);
    // Stays closed when the numbers have run out, so an empty path ends in the same message as a
    // failed create.
    File out;
    if (!path.empty()) {
      // An existing single file is opened without being emptied: later messages go after earlier
      // ones, and after whatever the file held before this run.
      if (target.single && file_exists(path.c_str(), 0))
        out = File::open(path.c_str(), kOpenReadWrite);
      else
        out = File::create(path.c_str(), 0);
    }
    if (!out) {
      tell("Can not create file");
      break;
    }
    bool ok;
    {
      // The notice lives only in this block, so it is gone before an error message is put up.
      SavedScreen screen;
      const std::string text = "Writing file " + path;
      message_box(text.c_str(), kNoticeAttr);
      ok = decoding_on() ? copy_shown_text(base->text_handle(), header.text_offset,
                                           header.text_length, base->kind(), out.get())
                         : copy_message_text(base->text_handle(), header.text_offset,
                                             header.text_length, base->kind(), out.get());
    }
    out.close();
    if (!ok) {
      tell("Disk full");
      break;
    }
    ++written;
    // The number just used is now taken; moving on spares next_free_name a test of it.
    if (!target.single) ++counter;
  }
  return written;
}

void save_marked_messages(MessageListWindow& list) {
  if (list.index().marked_count() == 0) {
    tell("No message has been marked for this process");
    return;
  }
  const KeyCode where = ask_choice(
      " Save marked messages to  :;I) INBOX, M) Multiple files, S) Single file, Esc) quit ", "IMS",
      kAlertAttr);
  if (where == key::kEsc) return;
  if (where == 'I') {
    int saved;
    {
      SavedScreen screen;
      message_box("Saving marked messages to INBOX, please wait", kNoticeAttr);
      // Puts the notice on the screen before the saving starts.
      screen_flush();
      saved = save_listed_to_folder(list.index(), true, ReceivedFolderChoice::kLocal);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d messages saved to the INBOX", saved);
    tell(text);
    return;
  }
  SaveTarget target;
  target.single = where == 'S';
  target.dir = ask_directory();
  if (target.dir.empty()) return;
  target.name = ask_name(target.single);
  if (target.name.empty()) return;
  if (!target.single) {
    const KeyCode style =
        ask_choice(" File extension type : U) UUE, N) Numeric, Esc) quit ", "UN", kAlertAttr);
    if (style == key::kEsc) return;
    target.numbering = style == 'U' ? FileNumbering::kUue : FileNumbering::kNumeric;
  }
  // The count is not needed here: failures have already been told to the user.
  write_marked_messages(list, target);
}

}  // namespace kelpo
