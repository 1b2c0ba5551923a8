// Splitting and joining path texts. Paths use '/'; a leading letter and colon still reads as
// a drive, as texts from DOS systems may carry one.
#include <cstring>
#include <string>

#include "platform/environment.h"
#include "storage/file_layer.h"
#include "storage/file_layer_internal.h"

namespace kelpo {

using namespace file_layer_detail;

namespace {

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first test keeps an empty text from being read past its end. Any character before the colon
// counts here, while drive_of insists on a letter.
bool has_drive(const char* path) {
  return path[0] && path[1] == ':';
}

// Gives the index just past the last '/' or ':', or 0 without one, so the text before it is the
// directory and the rest the file: "a/b.txt" gives 2.
std::size_t last_separator(const std::string& text) {
  std::size_t slash = text.find_last_of("/:");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

void split_path(const char* path, char* drive, char* dir, char* name, char* ext) {
  std::string text = path ? path : "";
  std::string drive_text;
  if (has_drive(text.c_str())) {
    drive_text = text.substr(0, 2);
    // The drive comes off first, or last_separator would count its colon as the end of a
    // directory.
    text.erase(0, 2);
  }
  std::size_t start = last_separator(text);
  std::string dir_text = text.substr(0, start);
  std::string file = text.substr(start);
  // The directory loses its trailing '/', except a root, which keeps its one.
  while (dir_text.size() > 1 && dir_text.back() == '/') dir_text.pop_back();

  std::string ext_text;
  std::size_t dot = file.rfind('.');
  if (dot != std::string::npos) {
    ext_text = ".";
    // At most three characters follow the dot, so "notes.html" gives ".htm".
    for (std::size_t i = dot + 1; i < file.size() && i <= dot + 3 && file[i] != ' '; ++i)
      ext_text += file[i];
  }
  std::string name_text;
  // The name ends at the first dot but the extension starts at the last: "a.tar.gz" splits into
  // "a" and ".gz", and "tar" is dropped.
  for (std::size_t i = 0; i < file.size() && name_text.size() < 8; ++i) {
    if (file[i] == ' ' || file[i] == '.') break;
    name_text += file[i];
  }
  if (drive) copy_out(drive, drive_text.c_str(), 3);
  if (dir) copy_out(dir, dir_text.c_str(), kPathBufferSize);
  if (name) copy_out(name, name_text.c_str(), 9);
  if (ext) copy_out(ext, ext_text.c_str(), 5);
}

char* merge_path(const char* drive, const char* dir, const char* name, const char* ext, char* out) {
  if (!out) return out;
  std::string text = drive ? drive : "";
  std::string d = dir ? dir : "";
  text += d;
  // split_path strips the trailing '/', so it is put back here.
  if (!d.empty() && d.back() != '/') text += '/';
  text += name ? name : "";
  std::string e = ext ? ext : "";
  if (!e.empty() && e[0] != '.') text += '.';
  text += e;
  copy_out(out, text.c_str(), kPathBufferSize);
  return out;
}

char* file_name_of(const char* path, char* out) {
  if (!out) return out;
  std::string text = path ? path : "";
  std::string file;
  for (char c : text.substr(last_separator(text)))
    if (c != ' ') file += c;
  std::size_t first_dot = file.find('.');
  std::size_t last_dot = file.rfind('.');
  std::string result = file.substr(0, std::min<std::size_t>(first_dot, 8));
  // Without a dot last_dot + 1 wraps to 0, hence the test of first_dot. A trailing dot adds
  // nothing.
  if (first_dot != std::string::npos && last_dot + 1 < file.size())
    result += "." + file.substr(last_dot + 1, 3);
  // 13 is eight characters, a dot, three more and the NUL.
  copy_out(out, result.c_str(), 13);
  return out;
}

int drive_of(const char* path) {
  clear_error();
  if (!path) return current_drive();
  while (*path == ' ' || *path == '\t') ++path;
  // Without drives, anything but a letter and a colon is on the current one.
  if (is_letter(path[0]) && path[1] == ':') return (path[0] | 0x20) - 'a' + 1;
  return current_drive();
}

}  // namespace kelpo
