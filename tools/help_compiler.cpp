// kelpo-helpc SOURCE_DIR LIBRARY: compiles the help sources (every *.txt of SOURCE_DIR, one
// topic each) into the help library the program reads.
//
// A source file starts with its header lines, then a blank line, then the body:
//   Topic: HELPVIEW.001        the name the program asks for (1 to 12 characters)
//   Heading: The area list     optional; a topic without one shows "No Heading"
//
//   Body lines, at most 72 characters wide. A pair of "^" highlights the text between them.
// Sources are UTF-8; every character must exist in code page 437. The library is written to a
// temporary name and renamed over the old one, so a failed run leaves no half library behind.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tui/qbfile.h"

namespace fs = std::filesystem;
using namespace kelpo;

namespace {

// The help window's text width on an 80-column screen.
constexpr std::size_t kBodyWidth = 72;

struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string to_cp437(const std::string& utf8, const std::string& where) {
  const std::string bytes = utf8_to_cp437(utf8, '\0');
  if (bytes.find('\0') != std::string::npos)
    throw SourceError(where + ": a character that code page 437 cannot show");
  return bytes;
}

HelpSource read_source(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path.string() + ": cannot be read");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  HelpSource topic;
  std::string heading;
  bool has_heading = false;
  std::size_t i = 0;
  for (; i < lines.size() && !trim(lines[i]).empty(); ++i) {
    const std::string& line = lines[i];
    const auto colon = line.find(':');
    const std::string key = colon == std::string::npos ? "" : lower(trim(line.substr(0, colon)));
    const std::string value = colon == std::string::npos ? "" : trim(line.substr(colon + 1));
    if (key == "topic") {
      topic.name = value;
    } else if (key == "heading") {
      heading = to_cp437(value, path.string() + ":" + std::to_string(i + 1));
      has_heading = true;
    } else {
      throw SourceError(path.string() + ":" + std::to_string(i + 1) +
                        ": expected \"Topic:\" or \"Heading:\" before the blank line");
    }
  }
  if (topic.name.empty()) throw SourceError(path.string() + ": no \"Topic:\" line");
  if (i < lines.size()) ++i;  // the blank line
  while (lines.size() > i && trim(lines.back()).empty()) lines.pop_back();

  std::string text = has_heading ? heading + "//\r\n" : "";
  for (; i < lines.size(); ++i) {
    const std::string where = path.string() + ":" + std::to_string(i + 1);
    const std::string line = to_cp437(lines[i], where);
    const auto carets = static_cast<std::size_t>(std::count(line.begin(), line.end(), '^'));
    if (carets % 2 != 0) throw SourceError(where + ": a \"^\" highlight is not closed");
    if (line.size() - carets > kBodyWidth)
      throw SourceError(where + ": longer than " + std::to_string(kBodyWidth) + " characters");
    text += line + "\r\n";
  }
  topic.text = text;
  return topic;
}

int compile(const fs::path& source_dir, const fs::path& output) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(source_dir, ec))
    if (entry.is_regular_file() && lower(entry.path().extension().string()) == ".txt")
      files.push_back(entry.path());
  if (ec) throw SourceError(source_dir.string() + ": " + ec.message());
  std::sort(files.begin(), files.end());  // the same library from the same sources

  std::vector<HelpSource> topics;
  std::set<std::string> names;
  for (const fs::path& file : files) {
    HelpSource topic = read_source(file);
    // Topics are looked up without regard to case: two that differ only in case would hide
    // one another.
    if (!names.insert(lower(topic.name)).second)
      throw SourceError(file.string() + ": the topic " + topic.name + " is already defined");
    topics.push_back(std::move(topic));
  }
  if (topics.empty()) throw SourceError(source_dir.string() + ": no help sources (*.txt)");

  const std::string bytes = build_help_library(topics);
  fs::path temporary = output;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw SourceError(temporary.string() + ": cannot be written");
  }
  fs::rename(temporary, output, ec);
  if (ec) throw SourceError(output.string() + ": " + ec.message());
  return static_cast<int>(topics.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelpo-helpc SOURCE_DIR LIBRARY\n");
    return 1;
  }
  try {
    const int count = compile(argv[1], argv[2]);
    std::printf("kelpo-helpc: %d topics in %s\n", count, argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelpo-helpc: %s\n", e.what());
    return 1;
  }
  return 0;
}
