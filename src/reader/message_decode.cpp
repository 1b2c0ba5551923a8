#include "reader/message_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "external/runner.h"
#include "packets/message_base.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/os_files.h"
#include "platform/process.h"
#include "reader/message_commands.h"
#include "reader/message_viewer.h"
#include "reader/rfc_header_reader.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "text/text_utils.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

constexpr char kMessageFile[] = "temp.$$$";
constexpr char kScratchDir[] = "decode.$$$";
// The box of the question holds this much; a Linux path is longer than a DOS one.
constexpr int kDirectoryWidth = 48;
// Names listed after a decoding; more are counted.
constexpr std::size_t kNamesShown = 8;

std::string with_slash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Empties and removes a scratch directory, whatever an outside program left in it.
void remove_scratch(const std::string& dir) {
  if (!file_exists(dir.c_str(), kAttrDirectory)) return;
  std::vector<std::string> removed;
  os_remove_non_plain(dir, removed);
  std::vector<DosEntry> entries;
  find_dos_entries(with_slash(dir) + "*.*", kAttrHidden, entries);
  for (const DosEntry& e : entries) file_delete((with_slash(dir) + e.name).c_str());
  remove_dir(dir);
}

// A name of the target directory that no file holds yet (letter case ignored, as every
// look-up is): `name`, else `name` with ".1", ".2", ...
std::string free_name(const std::string& target, const std::string& name) {
  auto taken = [&](const std::string& n) {
    DosEntry entry;  // any kind of entry, hidden ones included
    return dos_entry_of(target + n, entry) == 0;
  };
  if (!taken(name)) return name;
  for (int i = 1;; ++i) {
    const std::string numbered = name + "." + std::to_string(i);
    if (!taken(numbered)) return numbered;
  }
}

bool move_file(const std::string& from, const std::string& to) {
  if (file_rename(from.c_str(), to.c_str()) == 0) return true;
  // Another file system: copied, then the scratch copy goes.
  if (file_copy(from.c_str(), to.c_str()) < 0) {
    file_delete(to.c_str());
    return false;
  }
  file_delete(from.c_str());
  return true;
}

// Where the user's answer points: a relative path means the directory Kelpo was started
// from (the current directory is the work directory, which is wiped).
std::string answer_dir(const std::string& typed) {
  if (typed.empty() || typed[0] == '/' || start_dir().empty()) return typed;
  return with_slash(start_dir()) + typed;
}

void tell_decoded(const DecodeResult& r, const std::string& target) {
  if (r.no_scratch) {
    show_message("Can not create temporary file...");
    return;
  }
  if (!r.failed.empty()) {
    show_message(("Error in opening file " + target + r.failed).c_str());
    return;
  }
  if (r.files.empty()) {
    show_message("Nothing was decoded from this message");
    return;
  }
  std::string shown = target;
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  std::string text = "Decoded into " + shown + ":";
  for (std::size_t i = 0; i < r.files.size() && i < kNamesShown; ++i) text += ";" + r.files[i];
  if (r.files.size() > kNamesShown)
    text += ";... and " + std::to_string(r.files.size() - kNamesShown) + " more";
  show_message(text.c_str());
}

}  // namespace

std::string mime_unpacker_program() {
  const std::string& own = program_files().mime_unpacker;
  if (!own.empty() && file_exists(own.c_str(), 0)) return own;
  return find_program("munpack");
}

std::vector<std::string> move_decoded_files(const std::string& scratch, const std::string& target,
                                            std::string* failed) {
  std::vector<std::string> moved;
  // Links, devices and directories are never followed out of the scratch directory.
  std::vector<std::string> removed;
  os_remove_non_plain(scratch, removed);
  std::vector<DosEntry> entries;
  find_dos_entries(with_slash(scratch) + "*.*", kAttrHidden, entries);
  const std::string to = with_slash(target);
  for (const DosEntry& e : entries) {
    std::string name = e.name;
    if (name.empty() || name.find('/') != std::string::npos) continue;
    if (name[0] == '.') name[0] = '_';
    name = free_name(to, name);
    if (!move_file(with_slash(scratch) + e.name, to + name)) {
      if (failed) *failed = name;
      break;
    }
    moved.push_back(name);
  }
  return moved;
}

DecodeResult decode_file(const std::string& unpacker, const std::string& message_file,
                         const std::string& scratch, const std::string& target) {
  DecodeResult r;
  remove_scratch(scratch);
  if (!make_dir(scratch)) {
    r.no_scratch = true;
    return r;
  }
  const std::string message = absolute_path(message_file);
  std::string here;
  get_current_dir(here);
  if (change_dir(scratch)) {
    // The message's path is the only argument. A scratch directory just below the current
    // one reaches it relative to it, so that blanks or commas in the home's path cannot split
    // it into several words.
    std::string argument = message;
    const std::string prefix = with_slash(here);
    if (scratch.find('/') == std::string::npos && message.rfind(prefix, 0) == 0)
      argument = "../" + message.substr(prefix.size());
    r.ran = run_program(unpacker.c_str(), argument.c_str(),
                        {.redirect = true, .title = "Decoding", .quiet = true});
    change_dir(here);
    if (!r.ran) {
      status_line(" Press any key to continue", kAlertAttr);
      read_key();
    }
    r.files = move_decoded_files(scratch, target, &r.failed);
  }
  remove_scratch(scratch);
  return r;
}

void decode_message(MessageViewer& viewer) {
  const KeyCode how = ask_choice(" Choose : M) MIME, U) UUDecode, Q) Quit", "MUXQ", kAlertAttr);
  if (how != 'M' && how != 'U' && how != 'X') return;
  const FtiRecord& header = viewer.header();
  if (how == 'M' && !(header.origin_net & kRfcMime) &&
      ask_yes_no("This message does not seem to be MIME compliant;;Continue anyway", kAlertAttr) !=
          1)
    return;
  char typed[kDirectoryWidth + 1] = {};
  u4ncpy(typed, with_slash(start_dir().empty() ? "." : start_dir()).c_str(), sizeof typed);
  if (ask_line(prompt_row(), " Directory path to decode: ", typed, kDirectoryWidth, "@X") !=
      key::kEnter)
    return;
  trim_both(typed, typed);
  if (!typed[0]) return;

  MessageBase* base = viewer.base();
  {
    File out = File::create(kMessageFile, 0);
    const bool written =
        out && base &&
        copy_message_for_file(base->text_handle(), header, viewer.packet_kind(), out.get()) &&
        out.close();
    if (!written) {
      out.close();
      file_delete(kMessageFile);
      show_message("Can not create temporary file...");
      return;
    }
  }
  if (how == 'X') {
    show_message("XXDECODE still under development");
  } else {
    const std::string target = with_slash(answer_dir(typed));
    if (!file_exists(target.substr(0, std::max<std::size_t>(target.size() - 1, 1)).c_str(),
                     kAttrDirectory)) {
      char text[kDirectoryWidth + 40];
      std::snprintf(text, sizeof text, "%s does not seem to exists", typed);
      show_message(text);
    } else {
      const std::string unpacker = mime_unpacker_program();
      if (unpacker.empty()) {
        show_message("munpack not found...;It comes with the mpack package");
      } else {
        tell_decoded(decode_file(unpacker, kMessageFile, kScratchDir, target), target);
      }
    }
  }
  file_delete(kMessageFile);
}

}  // namespace kelpo
