/*
 * Makes, reads, changes and edits the text file of a reply. The two functions that add lines read
 * the whole file into memory and write it back through file_replace_with, so both fail without
 * writing when the reading fails. Editing goes through an outside program, and the archive
 * attribute is the only sign of whether it saved.
 */
#include "writer/message_file.h"

#include <vector>

#include "external/runner.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

constexpr int kNameAttempts = 10000;
constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string with_slash(const std::string& dir) {
  return !dir.empty() && dir.back() == '/' ? dir : dir + "/";
}

bool write_whole(const std::string& path, const std::string& bytes) {
  return file_replace_with(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// Tries random names until one is free. After 10000 taken names, or when the creation itself
// fails, the result has no open file and empty names, so callers must test `file`.
MessageFile create_message_file(const std::string& dir) {
  MessageFile m;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = "KP";
    for (int i = 0; i < 6; ++i)
      name += kNameCharacters[random_number() % (sizeof kNameCharacters - 1)];
    const std::string path = with_slash(dir) + name;
    // Names are looked up without regard to case: "kpabc123" would be the same reply.
    if (file_exists(path.c_str(), 0)) continue;
    m.file = File::create(path.c_str(), 0);
    if (m.file) {
      m.name = name;
      m.path = path;
    }
    return m;
  }
  return m;
}

bool read_message_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  File f = File::open(path.c_str(), kOpenRead);
  if (!f) return false;
  const int32_t length = file_length(f.get());
  if (length < 0) return false;
  bytes.resize(static_cast<std::size_t>(length));
  // A short read counts as a failure, so a caller never gets part of a message. An empty file is a
  // success.
  if (length > 0 && file_read(f.get(), bytes.data(), length) != length) {
    bytes.clear();
    return false;
  }
  return true;
}

// One end mark is removed first so that no empty line comes before the tear line: "Hi" and
// "Hi\r\n" both become "Hi\r\n" and `tear`.
bool append_tear_line(const std::string& path, const char* tear) {
  std::string text;
  if (!read_message_file(path, text)) return false;
  if (!text.empty() && text.back() == '\x1A') {
    text.pop_back();
  } else if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  text += "\r\n";
  text += tear;
  return write_whole(path, text);
}

// Each call puts another "To:" block in front, so it belongs once to a message.
bool insert_gateway_lines(const std::string& path, const char* address) {
  std::string text;
  if (!read_message_file(path, text)) return false;
  return write_whole(path, std::string("To: ") + address + "\r\n\r\n" + text);
}

EditResult edit_message_file(const std::string& path, const EditOptions& options) {
  if (!options.command || is_blank(options.command)) {
    show_message("Editor not yet defined, pls update Kelpo.ini first");
    return EditResult::kNoEditor;
  }
  std::vector<char> program(kPathBufferSize), arguments(kPathBufferSize);
  expand_command(options.command, path.c_str(), program.data(), arguments.data(), program.size(),
                 1);
  // Cleared before the editor starts, because writing a file sets the attribute again. If the
  // editor never ran, it stays clear and the result is kNotSaved.
  set_attribute_bits(path.c_str(), kAttrArchive, false);
  {
    SavedScreen screen;
    show_cursor(1);
    run_program(program.data(), arguments.data(), {.swap = options.swap, .quiet = true});
    show_cursor(0);
  }
  return has_archive_bit(path.c_str()) ? EditResult::kSaved : EditResult::kNotSaved;
}

}  // namespace kelpo
