/*
 * Converts requested file names between three forms: a list in memory, fixed-size binary records
 * and an editable text file. Names go into records through encode_request_record() and come back
 * through decode_request_record(). Appending writes into the existing request file, while both
 * conversions build the whole result in memory and then replace the target in one step.
 */
#include "packets/file_requests.h"

#include <cstring>

#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

constexpr int kMarkedLineLength = 49;

// Removes leading and trailing blanks (and tabs) of `text`.
std::string trimmed(const std::string& text) {
  std::string copy = text;
  trim_both(copy.data(), nullptr);
  // Trimming works on the characters in place, so the copy's size() does not follow it; rebuilding
  // from c_str() ends the result at the first NUL.
  return std::string(copy.c_str());
}

bool write_records(Handle h, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string record = encode_request_record(name);
    // A short write stops the loop; the records written before it stay in the file.
    if (file_write(h, record.data(), kRequestRecordSize) != kRequestRecordSize) return false;
  }
  return true;
}

// The lines of a text file; none when it cannot be opened.
std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  const Handle h = file_open(path.c_str(), kOpenRead);
  if (h < 0) return lines;
  char buffer[2049];
  while (!file_at_end(h)) lines.emplace_back(read_line(h, buffer));
  file_close(h);
  return lines;
}

// The whole new file, renamed over the old one: a crash leaves the old or the new file.
bool replace_file(const std::string& path, const std::string& bytes) {
  return file_replace_with(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

std::string encode_request_record(const std::string& name) {
  std::string record(kRequestRecordSize, '\0');
  // At most 12 of the 13 bytes are filled, so the last one stays NUL. "README.TXT" gives 10
  // characters and 3 NULs.
  std::memcpy(record.data(), name.data(), std::min<std::size_t>(name.size(), kRequestNameLength));
  return record;
}

std::string decode_request_record(const char* record) {
  // The bound keeps a record without a NUL from being read past its 13 bytes.
  return std::string(record, strnlen(record, kRequestRecordSize));
}

std::string file_request_name(const char* line) {
  // A null line counts as empty. The cut comes before the trimming, so text after the 49th
  // character never gets into the name.
  const std::string start = std::string(line ? line : "").substr(0, kMarkedLineLength);
  return trimmed(start).substr(0, kRequestNameLength);
}

bool append_file_requests(const std::string& request_file, const std::vector<std::string>& names) {
  Handle h = file_open(request_file.c_str(), kOpenReadWrite);
  if (h < 0) h = file_create(request_file.c_str(), 0);
  if (h < 0) return false;
  file_seek(h, 0, 2);
  const bool ok = write_records(h, names);
  file_close(h);
  return ok;
}

bool request_file_to_text(const std::string& request_file, const std::string& text_file) {
  std::string text;
  const Handle h = file_open(request_file.c_str(), kOpenRead);
  if (h >= 0) {
    char record[kRequestRecordSize];
    // An incomplete record at the end stops the loop and is dropped: 30 bytes give two lines, and
    // the last 4 bytes are ignored.
    while (file_read(h, record, kRequestRecordSize) == kRequestRecordSize)
      text += decode_request_record(record) + "\r\n";
    file_close(h);
  }
  return replace_file(text_file, text);
}

bool text_to_request_file(const std::string& text_file, const std::string& request_file) {
  std::string bytes;
  for (const std::string& line : read_lines(text_file)) {
    const std::string name = trimmed(line);
    // Without this test a blank line would become a record of 13 NULs.
    if (!name.empty()) bytes += encode_request_record(name);
  }
  return replace_file(request_file, bytes);
}

}  // namespace kelpo
