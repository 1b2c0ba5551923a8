/*
 * Carries out the viewer's commands on the current message: print it, write it to a file, export
 * it, save it to a folder or show its header block. The three file commands share one writer,
 * which puts out either the decoded text as shown or the stored bytes converted for the packet
 * kind. The names of the last written and last exported files are kept between calls; they start
 * the next prompt, and the written one can be viewed again.
 */
#include "reader/message_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "packets/message_base.h"
#include "reader/message_viewer.h"
#include "reader/rfc_header_view.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "text/text_utils.h"
#include "tui/file_prompt.h"
#include "tui/prompts.h"
#include "tui/shell_hooks.h"
#include "tui/text_viewer.h"

namespace kelpo {

namespace {

constexpr std::size_t kPiece = 1 << 16;
constexpr unsigned char kQwkLineEnd = 0xE3;
constexpr char kPrintFile[] = "temp.$$$";

std::string last_written;
std::string last_export;

bool is_rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A decoded text as files get it: LF line ends, Bluewave's leading blank and QWK's block fill
// left out, as the stored bytes are copied below.
std::string decoded_for_file(const std::string& text, int kind) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (kind == kPacketBluewave) {
      if (i == 0 && c == ' ') continue;
      // CR becomes the line end and LF is dropped, so "a\r\nb" gives "a\nb" and not an empty line
      // between the two.
      if (c == '\r')
        out += '\n';
      else if (c != '\n')
        out += c;
    } else {
      out += c;
    }
  }
  // The length 2 is needed, since a plain literal would end at its zero byte and leave only the
  // blank in the set. A text that is all fill becomes empty, as npos + 1 is 0.
  if (kind == kPacketQwk) out.erase(out.find_last_not_of(std::string(" \0", 2)) + 1);
  return out;
}

// The text of the current message, the printable header before it when asked; `shown` takes
// the text as the viewer shows it (decoded), else the stored bytes.
FileWriter message_writer(MessageViewer& viewer, bool with_header, bool shown = true) {
  // The writer holds the viewer by reference and reads its message only when run, so it must be
  // used while the viewer is alive and still on the same message.
  return [&viewer, with_header, shown](Handle out) {
    MessageBase* base = viewer.base();
    if (!base) return false;
    if (with_header && viewer.header_to_file(out) != 1) return false;
    if (shown && viewer.shown().utf8) {
      const std::string text = decoded_for_file(viewer.shown().text, viewer.packet_kind());
      return write_bytes(out, text.data(), text.size());
    }
    return copy_message_for_file(base->text_handle(), viewer.header(), viewer.packet_kind(), out);
  };
}

}  // namespace

// Copies in pieces, so memory use does not grow with the message. False means a bad handle or
// offset, or a failed write, and out may then hold part of the text; a text file that ends early
// still counts as success.
bool copy_message_for_file(Handle text, const FtiRecord& header, int kind, Handle out) {
  if (text <= 0 || out < 0) return false;
  // The offset is unsigned but the seek takes a signed 32-bit value, so anything larger would turn
  // negative.
  if (header.text_offset > static_cast<uint32_t>(INT32_MAX) ||
      file_seek(text, static_cast<int32_t>(header.text_offset), 0) < 0)
    return false;
  std::vector<char> in(kPiece);
  std::string converted;
  std::string fill;  // QWK blanks and zeros held back until something follows them
  bool first = true;
  uint32_t left = header.text_length;
  while (left > 0) {
    const int want = static_cast<int>(std::min<uint32_t>(left, kPiece));
    const int got = file_read(text, in.data(), want);
    if (got <= 0) break;  // the text file ends early: what it holds is copied
    left -= static_cast<uint32_t>(got);
    converted.clear();
    for (int i = 0; i < got; ++i) {
      const unsigned char c = static_cast<unsigned char>(in[static_cast<std::size_t>(i)]);
      // The flag lives outside the piece loop, so only the first byte of the message counts as
      // leading, not the first byte of each 65536-byte piece.
      const bool leading = first;
      first = false;
      switch (kind) {
        case kPacketBluewave:
          if (leading && c == ' ') break;
          // Each byte is judged without looking at its neighbour, so a CR LF pair split between
          // two pieces still gives one line end.
          if (c == '\r')
            converted += '\n';
          else if (c != '\n')
            converted += static_cast<char>(c);
          break;
        case kPacketQwk:
          if (c == ' ' || c == '\0') {
            fill += static_cast<char>(c);
            break;
          }
          // Something follows the held blanks, so they belong to the text: "a  b" keeps both.
          // Blanks before a line end are kept as well. Fill still held when the loop ends is never
          // written, which removes the padding at the end of the message.
          converted += fill;
          fill.clear();
          converted += c == kQwkLineEnd ? '\n' : static_cast<char>(c);
          break;
        default:
          converted += static_cast<char>(c);
      }
    }
    if (!write_bytes(out, converted.data(), converted.size())) return false;
    if (got < want) break;
  }
  return true;
}

// --- print and write ---

void print_message(MessageViewer& viewer) {
  if (ask_yes_no("Do you want to print this message", kAlertAttr) != 1) return;
  bool written;
  {
    // The inner block has the file closed before it is handed to the printer.
    File out = File::create(kPrintFile, 0);
    if (!out) {
      show_message((std::string("Error in opening file ") + kPrintFile).c_str());
      return;
    }
    written = message_writer(viewer, true)(out.get());
    // close() stands first so that it runs even after a failed write, and its own failure counts
    // as a failed write too.
    written = out.close() && written;
  }
  if (written)
    shell_print_file(kPrintFile);
  else
    show_message((std::string("Error in writing file ") + kPrintFile).c_str());
  // The temporary file is removed whether it was printed or not.
  file_delete(kPrintFile);
}

void write_message_to_file(MessageViewer& viewer) {
  const ConfigRecord& c = config();
  // A set default wins: the prompt always starts from it.
  if (!is_blank(c.Incoming_Export_File)) last_written.clear();
  FilePromptOptions options;
  // The order is the last file written, then the configured default, then all files in the start
  // directory.
  options.start = !last_written.empty()               ? last_written
                  : !is_blank(c.Incoming_Export_File) ? std::string(c.Incoming_Export_File)
                                                      : join(start_dir(), "*.*");
  // The current directory is the work directory, which is wiped: a bare name means the
  // user's own directory.
  options.relative_to = start_dir();
  const std::string path = write_with_file_prompt(options, message_writer(viewer, true));
  // An empty path means nothing was written, so the earlier name stays.
  if (!path.empty()) last_written = path;
}

void export_rfc_message(MessageViewer& viewer) {
  // SOUP messages also have RFC headers, but the export is refused for them as for the other
  // kinds.
  if (viewer.packet_kind() != kPacketInternet) {
    show_message("This option is only available to Internet mode ( kelpo /i )");
    return;
  }
  const ConfigRecord& c = config();
  FilePromptOptions options;
  // Unlike the write prompt, the last export wins over the configured name here; that name, or
  // "*.*" when it is blank, is placed in the download directory.
  options.start = !last_export.empty()
                      ? last_export
                      : join(c.down_load, is_blank(c.Saved_RFC_To) ? std::string("*.*")
                                                                   : std::string(c.Saved_RFC_To));
  options.relative_to = start_dir();
  // the export is the message as it came, for other mail programs
  const std::string path = write_with_file_prompt(options, message_writer(viewer, false, false));
  if (!path.empty()) last_export = path;
}

void view_written_file() {
  // The file is looked for again each time, since it may have been deleted or moved after it was
  // written.
  if (last_written.empty() || !file_exists(last_written.c_str(), 0)) {
    show_message("No message has been saved yet");
    return;
  }
  view_file(last_written.c_str());
}

const std::string& last_written_file() {
  return last_written;
}

const std::string& last_rfc_export() {
  return last_export;
}

void forget_written_files() {
  last_written.clear();
  last_export.clear();
}

// --- the folders ---

void save_message_to_folder(MessageViewer& viewer, ReceivedFolderChoice which) {
  MessageBase* base = viewer.base();
  uint8_t* status = viewer.xti();
  if (!base || !status || !folder_available(which)) {
    show_message("Inbox is empty, can't save messages");
    return;
  }
  // The question is asked only when the saved bit is set; any answer but yes leaves the folder as
  // it is.
  if ((status[1] & kXtiSavedToFolder) &&
      ask_yes_no("Message has been marked as 'SAVED', save anyway", kAlertAttr) != 1)
    return;
  const AreaInfo area = viewer.area();
  // The status pointer leads to the packet's own bytes, so the folder can mark the message there.
  // The title is measured within its array, as it may fill it with no zero at the end.
  const ReceivedMessage message{
      .header = viewer.header(),
      .status = status,
      .area_title = std::string(area.title, strnlen(area.title, sizeof area.title)),
      .text = base->text_handle(),
      .kind = viewer.packet_kind()};
  // A failed save ends here, with no commit and no message from this function.
  if (save_to_folder(which, message, base->base_name().c_str()) != 1) return;
  commit_folder(which);
  char text[160];
  // A long folder name is cut to fit the buffer, and the text still ends in a zero.
  std::snprintf(text, sizeof text, "Message has been saved to the folder - %s",
                folder_name(which).c_str());
  show_message(text);
}

// --- the header block ---

bool show_message_header(MessageViewer& viewer, std::string* value) {
  RfcHeaderReader& rfc = viewer.rfc();
  // False tells the caller that no header was shown: the packet kind has none, or no block is
  // loaded for this message.
  if (!is_rfc_kind(viewer.packet_kind()) || !rfc.text()) return false;
  return show_rfc_header(rfc.text(), rfc.block_length(), value);
}

}  // namespace kelpo
