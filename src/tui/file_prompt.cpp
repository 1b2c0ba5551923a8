/*
 * Gets a file name from the user and has the caller's writer fill that file, undoing the work when
 * it fails. write_with_file_prompt() turns the answer into a path and passes it to create_new(),
 * append_to() or replace(). Each of these opens its file, runs the writer, counts the close as
 * part of the write, and shows its own error message, so the caller only has to turn false into an
 * empty path.
 */
#include "tui/file_prompt.h"

#include <cstring>

#include <algorithm>
#include "text/text_utils.h"
#include "tui/file_picker.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

// Wider than a DOS path: names on this system are longer.
constexpr int kNameSize = 255;

// "a.txt" with "out" or "out/" gives "out/a.txt"; "/tmp/a.txt" stays as it is.
std::string resolved(const std::string& typed, const std::string& relative_to) {
  if (typed.empty() || typed[0] == '/' || relative_to.empty()) return typed;
  return relative_to.back() == '/' ? relative_to + typed : relative_to + "/" + typed;
}

void say(const char* what, const std::string& name) {
  show_message((std::string(what) + name).c_str());
}

bool append_to(const std::string& name, const FileWriter& writer) {
  File out = File::open(name.c_str(), kOpenReadWrite);
  // Taken before the writer runs, because it is the point to cut back to.
  const int32_t old_length = out ? file_length(out.get()) : -1;
  if (old_length < 0 || file_seek(out.get(), 0, 2) < 0) {
    say("Error in opening file ", name);
    return false;
  }
  if (writer(out.get()) && out.close()) return true;
  // What was there before stays as it was.
  if (out || (out = File::open(name.c_str(), kOpenReadWrite))) {
    file_seek(out.get(), old_length, 0);
    file_truncate(out.get());
  }
  say("Error in writing file ", name);
  return false;
}

bool create_new(const std::string& name, const FileWriter& writer) {
  File out = File::create(name.c_str(), 0);
  if (!out) {
    say("Error in opening file ", name);
    return false;
  }
  if (writer(out.get()) && out.close()) return true;
  // A failing writer skips the close() in the test above, so the file is closed here before it is
  // deleted.
  out.close();
  file_delete(name.c_str());
  say("Error in writing file ", name);
  return false;
}

bool replace(const std::string& name, const FileWriter& writer) {
  const std::string fresh = replacement_path(name.c_str());
  File out = File::create(fresh.c_str(), 0);
  if (!out) {
    say("Error in opening file ", name);
    return false;
  }
  const bool written = writer(out.get()) && out.close();
  if (written && file_replace(fresh.c_str(), name.c_str()) == 0) return true;
  out.close();
  file_delete(fresh.c_str());
  // If `written` is true, the new text was complete and only the exchange of the files failed.
  say(written ? "Error in opening file " : "Error in writing file ", name);
  return false;
}

}  // namespace

// file_write() counts in int, so large blocks go out in pieces of at most 1,048,576 bytes:
// 2,500,000 bytes take two full pieces and one of 402,848. A count of 0 succeeds without a write.
bool write_bytes(Handle file, const void* bytes, std::size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    const int piece = static_cast<int>(std::min<std::size_t>(count, 1 << 20));
    if (file_write(file, p, piece) != piece) return false;
    p += piece;
    count -= static_cast<std::size_t>(piece);
  }
  return true;
}

std::string write_with_file_prompt(const FilePromptOptions& options, const FileWriter& writer) {
  char name[kNameSize + 1] = {};
  u4ncpy(name, options.start.c_str(), sizeof name);
  for (;;) {
    if (ask_file_name(name, sizeof name, 1) != key::kEnter) return {};
    trim_both(name, name);
    if (!name[0]) return {};
    const std::string path = resolved(name, options.relative_to);
    // The first test also finds directories and the second does not, so both together hold only
    // for a directory.
    if (file_exists(path.c_str(), kAttrDirectory) && !file_exists(path.c_str(), 0)) {
      say("Error in opening file ", path);
      return {};
    }
    bool ok;
    if (file_exists(path.c_str(), 0)) {
      const KeyCode answer = ask_key(
          prompt_row(), "File already exists, [Enter] to Append, O)verwrite", "", kAlertAttr);
      // `name` still holds the last answer, so the next prompt starts from it.
      if (answer == key::kEsc) continue;
      ok = answer == 'O' ? replace(path, writer) : append_to(path, writer);
    } else {
      ok = create_new(path, writer);
    }
    return ok ? path : std::string();
  }
}

}  // namespace kelpo
