#include "writer/kept_text_file.h"

#include <climits>

#include "storage/file_layer.h"

namespace kelpo {

namespace {

constexpr char kCtrlZ = 0x1A;

bool replace_with(const std::string& path, const std::string& bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  return file_replace_with(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

bool read_text_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  File f = File::open(path.c_str(), kOpenRead);
  if (!f) return false;
  char block[16384];
  for (;;) {
    const int got = file_read(f.get(), block, sizeof block);
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
    if (bytes.size() >= static_cast<std::size_t>(INT_MAX / 2)) return false;
  }
  return true;
}

std::vector<std::string> text_file_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  // Only the marks at the very end end the text: a mark with lines after it is a byte of its
  // line, as the lists show it, so that rewriting the file keeps those lines.
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == kCtrlZ) --end;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < end && bytes[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

bool add_line_to_kept_file(const std::string& path, const std::string& line) {
  std::string bytes;
  if (file_exists(path.c_str(), 0) && !read_text_file(path, bytes)) return false;
  while (!bytes.empty() && bytes.back() == kCtrlZ) bytes.pop_back();
  // A last line ended by a lone CR gets its LF, no empty line after it.
  if (!bytes.empty() && bytes.back() == '\r')
    bytes += '\n';
  else if (!bytes.empty() && bytes.back() != '\n')
    bytes += "\r\n";
  bytes += line;
  bytes += "\r\n";
  return replace_with(path, bytes);
}

bool write_kept_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) {
    bytes += l;
    bytes += "\r\n";
  }
  return replace_with(path, bytes);
}

}  // namespace kelpo
