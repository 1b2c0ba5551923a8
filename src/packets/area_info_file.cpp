/*
 * Loads an area file into a header, a number index and one selection word per area, and answers
 * lookups from them. load() resets the object, repairs the header, derives the record count from
 * the file's length, and then either copies the records or keeps the file open.
 * read_record_bytes() hides which of the two was chosen. Lookups by number bisect the index, so
 * its order must agree with compare_number(); tags and titles are found by scanning the records in
 * file order.
 */
#include "packets/area_info_file.h"

#include <cstring>

#include "external/archivers.h"
#include "packets/bluewave_repair.h"
#include "storage/fsort2.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

constexpr int kNumberField = 6;

// An area number as the numeric comparison sees it: blanks around it dropped, right-aligned
// in six columns with leading zeros. Longer texts stay as they are.
std::string padded_number(const char* text) {
  char trimmed[64];
  u4ncpy(trimmed, text ? text : "", sizeof trimmed);
  trim_both(trimmed, nullptr);
  std::string s = trimmed;
  // " 12 " becomes "000012", so that comparing two padded texts of equal length orders them by
  // value.
  if (s.size() < kNumberField) s.insert(0, kNumberField - s.size(), '0');
  return s;
}

// A number is one to six digits, blanks around them allowed; its value goes to `value`.
bool number_value(const char* text, long& value) {
  char trimmed[8];
  u4ncpy(trimmed, text, sizeof trimmed);
  trim_both(trimmed, nullptr);
  // A blank number is no number, so one area without a number is enough to make load() choose text
  // order.
  if (!trimmed[0]) return false;
  value = 0;
  for (const char* p = trimmed; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  return true;
}

int compare_index_text(const void* a, const void* b) {
  // IndexEntry begins with its number text
  return compare_nocase(static_cast<const char*>(a), static_cast<const char*>(b));
}

}  // namespace

AreaInfoFile::~AreaInfoFile() {
  close();
}

void AreaInfoFile::close() {
  file_.close();
  loaded_ = false;
  path_.clear();
  header_ = InfHeader{};
  records_.clear();
  index_.clear();
  selection_.clear();
  numeric_ = false;
}

int AreaInfoFile::load(const char* path) {
  close();
  if (!path) return 0;
  path_ = path;
  File h = File::open(path, kOpenReadShared);
  if (!h) {
    // The header is repaired on failure too, so that header() has usable lengths even when nothing
    // was loaded.
    repair_inf_header(header_);
    return 0;
  }
  int got = read_inf_header(h.get(), header_);
  repair_inf_header(header_);
  int32_t length = file_length(h.get());
  // A truncated header is no information file: nothing of it is used as areas.
  if (got != kInfHeaderSize || length < 0) return 0;
  // Slot 0 leaves the current default archiver as it is.
  if (header_.archiver_slot) archivers_take_slot(header_.archiver_slot);

  const int count = area_record_count(header_, length);
  // Both tables get their size before the loop below, because read_record_bytes() checks its index
  // against count(), which is the size of index_.
  index_.resize(count);
  selection_.resize(count);
  if (count > kAreaInfoMemoryLimit) {
    // From here on an open file_ is what tells read_record_bytes() to read from disk; close() ends
    // that state.
    file_ = std::move(h);
  } else {
    records_.assign(static_cast<size_t>(count) * kAreaInfoSize, 0);
    if (count > 0 && (file_seek(h.get(), area_record_offset(header_, 0), 0) < 0 ||
                      file_read(h.get(), records_.data(), static_cast<int>(records_.size())) !=
                          static_cast<int>(records_.size()))) {
      // The count came from the file's length, so a short read is a read error: keep no
      // records rather than half-read ones.
      records_.clear();
      index_.clear();
      selection_.clear();
      return 0;
    }
    h.close();
  }

  numeric_ = true;
  long previous = -1;
  uint8_t bytes[kAreaInfoSize];
  for (int i = 0; i < count; ++i) {
    // A record that cannot be read keeps its place as zeros, so record numbers still match file
    // positions. Its empty number also turns numeric_ off.
    if (!read_record_bytes(i, bytes)) std::memset(bytes, 0, sizeof bytes);
    AreaInfo area = area_info_from_bytes(bytes);
    IndexEntry& entry = index_[i];
    std::memset(entry.number, 0, sizeof entry.number);
    // Six bytes are copied into a cleared seven-byte array, so a number filling the whole field
    // still ends in a NUL.
    std::memcpy(entry.number, area.area_number, kNumberField);
    entry.record = i;
    selection_[i] = area.area_flags;
    long value = 0;
    // Numbers 1, 2, 10 keep numeric_ on; 1, 10, 2 turn it off at the 2, as 2 is below 10. Equal
    // neighbours are allowed, and the start value -1 lets a first area 0 pass.
    if (numeric_ && (!number_value(entry.number, value) || value < previous)) numeric_ = false;
    previous = value;
  }
  // A numeric index must stay unsorted: text order would put "10" before "2", and the bisection by
  // value would then miss entries.
  if (!numeric_ && count > 1)
    sort_in_memory(index_.data(), index_.size(), sizeof(IndexEntry), compare_index_text);
  loaded_ = true;
  return 1;
}

// On failure the contents of `out` are not to be used; load() and read_record() each put zeros in
// their place.
bool AreaInfoFile::read_record_bytes(int index, uint8_t* out) {
  if (index < 0 || index >= count()) return false;
  if (!file_) {
    if (records_.size() < static_cast<size_t>(index + 1) * kAreaInfoSize) return false;
    std::memcpy(out, records_.data() + static_cast<size_t>(index) * kAreaInfoSize, kAreaInfoSize);
    return true;
  }
  return file_seek(file_.get(), area_record_offset(header_, index), 0) >= 0 &&
         file_read(file_.get(), out, kAreaInfoSize) == kAreaInfoSize;
}

bool AreaInfoFile::read_record(int index, AreaInfo& out) {
  uint8_t bytes[kAreaInfoSize];
  if (!read_record_bytes(index, bytes)) {
    out = AreaInfo{};
    return false;
  }
  out = area_info_from_bytes(bytes);
  return true;
}

AreaInfo AreaInfoFile::record(int index) {
  AreaInfo area;
  read_record(index, area);
  return area;
}

// Must order numbers as the index is ordered. In numeric mode "7" finds "007"; in text mode the
// two differ, and only case is ignored.
int AreaInfoFile::compare_number(const char* wanted, const char* key) const {
  if (numeric_) return std::strcmp(padded_number(wanted).c_str(), padded_number(key).c_str());
  return compare_nocase(wanted, key);
}

// With index 1, 2, 10 and "10" wanted, the middle entry 2 is smaller, so low moves to 2 and the
// match is found there. Among duplicate numbers the one the bisection meets first is returned, not
// necessarily the first in the file.
int AreaInfoFile::find_number(const char* number) const {
  if (!number) return -1;
  int low = 0, high = count() - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    int c = compare_number(number, index_[mid].number);
    if (c == 0) return index_[mid].record;
    if (c < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return -1;
}

// The first match in file order wins. For an on-demand file each step reads a record from disk, so
// a search can cost count() reads.
int AreaInfoFile::find_tag(const char* tag) {
  if (!tag) return -1;
  for (int i = 0; i < count(); ++i) {
    if (std::strcmp(record(i).echo_tag, tag) == 0) return i;
  }
  return -1;
}

int AreaInfoFile::find_title(const char* title) {
  if (!title) return -1;
  for (int i = 0; i < count(); ++i) {
    if (std::strcmp(record(i).title, title) == 0) return i;
  }
  return -1;
}

bool AreaInfoFile::record_by_number(const char* number, AreaInfo& out) {
  int i = find_number(number);
  // The result tells whether the number is in the index; if the record itself then cannot be read,
  // `out` is all zeros.
  out = i >= 0 ? record(i) : AreaInfo{};
  return i >= 0;
}

bool AreaInfoFile::record_by_tag(const char* tag, AreaInfo& out) {
  int i = find_tag(tag);
  out = i >= 0 ? record(i) : AreaInfo{};
  return i >= 0;
}

uint16_t AreaInfoFile::selection(int index) const {
  return index >= 0 && index < static_cast<int>(selection_.size()) ? selection_[index] : 0;
}

// Changes only the word in memory; the area's own flags in the record stay as loaded. An index out
// of range is ignored.
void AreaInfoFile::set_selection(int index, uint16_t value) {
  if (index >= 0 && index < static_cast<int>(selection_.size())) selection_[index] = value;
}

}  // namespace kelpo
