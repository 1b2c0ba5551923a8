#include "storage/record_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "storage/record_layout.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

constexpr RecordLayout kReceived = {
    .index_extension = "rdx",
    .text_extension = "rdt",
    .header_length = 242,
    .record_length = kReceivedRecordSize,
    .signature_at = 2,
    .header_length_at = 6,
    .record_length_at = 8,
    .record_count_at = 10,
    .description_at = 14,
    .text_offset_at = 170,
    .text_length_at = 174,
    .flags_at = 186,
    .number_at = 164,
};

constexpr RecordLayout kSent = {
    .index_extension = "idx",
    .text_extension = "dat",
    .header_length = 238,
    .record_length = kSentRecordSize,
    .signature_at = -1,
    .header_length_at = 2,
    .record_length_at = 4,
    .record_count_at = 6,
    .description_at = 10,
    .text_offset_at = 114,
    .text_length_at = 118,
    .flags_at = 124,
    .number_at = -1,
};

constexpr char kSignature[4] = {'K', 'P', 'E', '\0'};
constexpr int kMaxHeaderSize = 242;
// The pack's scratch files and the note that says they are complete and go in place.
constexpr const char kPackName[] = "$$$$$$$$";
constexpr const char kPackNote[] = "$$$$$$$$.pak";

std::string file_of(const std::string& name, const char* extension) {
  return name + "." + extension;
}

std::string dir_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string(".") : name.substr(0, slash);
}

bool write_at(Handle h, int32_t offset, const void* data, int count) {
  return file_seek(h, offset, 0) == offset && file_write(h, data, count) == count;
}

// The extra bytes a layout keeps in front of each text.
int32_t prefix_size(FolderLayout layout) {
  return layout == FolderLayout::kSent ? 4 : 0;
}

// Puts the scratch files of a committed pack in the folder's place, each renamed over its
// folder file in one step. A scratch file already moved is gone, so running this again after a
// kill part-way through finishes the same work.
bool move_pack_into_place(const std::string& dir, const std::string& name, const RecordLayout& f) {
  bool ok = true;
  for (const char* ext : {f.index_extension, f.text_extension}) {
    const std::string scratch = file_of(dir + "/" + kPackName, ext);
    const std::string target = file_of(name, ext);
    if (ok && file_exists(scratch.c_str(), 0) && file_replace(scratch.c_str(), target.c_str()) != 0)
      ok = false;
  }
  return ok;
}

// The folder and layout a committed pack's note names; false when there is no whole note (a
// kill while it was written leaves it without its last line end).
bool read_pack_note(const std::string& dir, std::string& name, const RecordLayout*& layout) {
  const File file = File::open((dir + "/" + kPackNote).c_str(), kOpenRead);
  if (!file) return false;
  char bytes[kPathBufferSize * 2 + 32];
  const int got = file_read(file.get(), bytes, static_cast<int>(sizeof bytes));
  if (got <= 0 || bytes[got - 1] != '\n') return false;
  const std::string text(bytes, static_cast<std::size_t>(got - 1));
  const std::size_t cut = text.find('\n');
  if (cut == std::string::npos || cut == 0) return false;
  name = text.substr(0, cut);
  const std::string ext = text.substr(cut + 1);
  layout = nullptr;
  for (const FolderLayout l : {FolderLayout::kReceived, FolderLayout::kSent})
    if (ext == record_layout(l).index_extension) layout = &record_layout(l);
  return layout != nullptr;
}

// Finishes the pack whose note lies in `dir`, when it is the pack of folder `only` (any folder
// when `only` is empty). True when no pack is left pending there afterwards. Notes of other
// folders sharing the directory are left to them.
bool finish_pending_pack(const std::string& dir, const std::string& only) {
  const std::string note = dir + "/" + kPackNote;
  if (!file_exists(note.c_str(), 0)) return true;
  std::string name;
  const RecordLayout* layout = nullptr;
  // A note cut short by a kill was never complete: its pack never began to move.
  if (!read_pack_note(dir, name, layout)) return file_delete(note.c_str()) == 0;
  if (!only.empty() && name != only) return false;
  return move_pack_into_place(dir, name, *layout) && file_delete(note.c_str()) == 0;
}

bool write_pack_note(const std::string& dir, const std::string& name, const RecordLayout& f) {
  const std::string note = dir + "/" + kPackNote;
  Handle h = file_create(note.c_str(), 0);
  if (h < 0) return false;
  const std::string text = name + "\n" + f.index_extension + "\n";
  const bool ok =
      file_write(h, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size()) &&
      file_commit(h) == 1;
  file_close(h);
  if (!ok) file_delete(note.c_str());
  return ok;
}

void delete_pack_files(const std::string& dir, const RecordLayout& f) {
  for (const char* ext : {f.index_extension, f.text_extension}) {
    const std::string scratch = file_of(dir + "/" + kPackName, ext);
    if (file_exists(scratch.c_str(), 0)) file_delete(scratch.c_str());
  }
}

// Reads a file through a window of 1 MB, for passes that go through it mostly in order.
class BlockReader {
 public:
  explicit BlockReader(Handle h) : h_(h) {}

  // `count` bytes at `at` into `out`; false when the file ends before them.
  bool read(int64_t at, int64_t count, uint8_t* out) {
    while (count > 0) {
      if (!fill(at)) return false;
      const int64_t n = std::min<int64_t>(count, start_ + size_ - at);
      std::memcpy(out, window_.data() + (at - start_), static_cast<std::size_t>(n));
      out += n;
      at += n;
      count -= n;
    }
    return true;
  }

  // `count` bytes at `at` appended to `out`.
  template <class Sink>
  bool copy_to(int64_t at, int64_t count, Sink& out) {
    while (count > 0) {
      if (!fill(at)) return false;
      const int64_t n = std::min<int64_t>(count, start_ + size_ - at);
      if (!out.append(window_.data() + (at - start_), static_cast<int>(n))) return false;
      at += n;
      count -= n;
    }
    return true;
  }

 private:
  static constexpr int kWindow = 1 << 20;

  // The window holds the byte at `at` afterwards; false at the end of the file.
  bool fill(int64_t at) {
    if (at >= start_ && at < start_ + size_) return true;
    if (at > INT32_MAX || file_seek(h_, static_cast<int32_t>(at), 0) != at) return false;
    window_.resize(kWindow);
    const int got = file_read(h_, window_.data(), kWindow);
    start_ = at;
    size_ = got > 0 ? got : 0;
    return size_ > 0;
  }

  Handle h_;
  std::vector<uint8_t> window_;
  int64_t start_ = 0;
  int64_t size_ = 0;
};

// Appends to a file from `start` on through a buffer of 1 MB.
class BufferedAppender {
 public:
  BufferedAppender(Handle h, int64_t start) : h_(h), written_(start) {}

  int64_t position() const { return written_ + static_cast<int64_t>(buffer_.size()); }
  bool append(const void* data, int count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    return buffer_.size() < kFlushAt || flush();
  }
  bool flush() {
    if (buffer_.empty()) return true;
    const int n = static_cast<int>(buffer_.size());
    if (!write_at(h_, static_cast<int32_t>(written_), buffer_.data(), n)) return false;
    written_ += n;
    buffer_.clear();
    return true;
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  Handle h_;
  int64_t written_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

const RecordLayout& record_layout(FolderLayout layout) {
  return layout == FolderLayout::kReceived ? kReceived : kSent;
}

RecordFile::RecordFile(FolderLayout layout) : layout_(layout) {}

RecordFile::~RecordFile() {
  rf_close(*this);
}

bool RecordFile::current_unsound() const {
  return std::binary_search(unsound_list_.begin(), unsound_list_.end(), current_);
}

uint32_t RecordFile::text_offset() const {
  return get_le32(record_.data() + format().text_offset_at);
}
uint32_t RecordFile::text_length() const {
  return get_le32(record_.data() + format().text_length_at);
}
bool RecordFile::deleted() const {
  return (get_le16(record_.data() + format().flags_at) & 1) != 0;
}
void RecordFile::set_deleted(bool on) {
  uint8_t* at = record_.data() + format().flags_at;
  put_le16(at, static_cast<uint16_t>(on ? get_le16(at) | 1 : get_le16(at) & ~1u));
}
void RecordFile::set_text(uint32_t offset, uint32_t length) {
  put_le32(record_.data() + format().text_offset_at, offset);
  put_le32(record_.data() + format().text_length_at, length);
}

bool RecordFile::write_header() {
  const RecordLayout& f = format();
  uint8_t header[kMaxHeaderSize] = {};
  if (f.signature_at >= 0) std::memcpy(header + f.signature_at, kSignature, sizeof kSignature);
  put_le16(header + f.header_length_at, static_cast<uint16_t>(f.header_length));
  put_le16(header + f.record_length_at, static_cast<uint16_t>(f.record_length));
  put_le32(header + f.record_count_at, record_count_);
  u4ncpy(reinterpret_cast<char*>(header + f.description_at), description_, kRecordDescriptionSize);
  return write_at(index_.get(), 0, header, f.header_length);
}

bool RecordFile::write_record(uint32_t n) {
  const RecordLayout& f = format();
  const int64_t at = f.header_length + static_cast<int64_t>(n) * f.record_length;
  if (at > INT32_MAX - f.record_length) return false;
  changed_ = true;
  return write_at(index_.get(), static_cast<int32_t>(at), record_.data(), f.record_length);
}

int rf_create(RecordFile& rf, const std::string& name, const char* description) {
  if (rf.is_open()) return 0;
  const RecordLayout& f = rf.format();
  rf.name_ = name;
  rf.record_count_ = rf.unsound_ = rf.recovered_ = 0;
  rf.unsound_list_.clear();
  rf.current_ = UINT32_MAX;
  std::memset(rf.description_, 0, sizeof rf.description_);
  u4ncpy(rf.description_, description ? description : "", sizeof rf.description_);
  rf.record_.fill(0);
  const std::string index = file_of(name, f.index_extension);
  const std::string text = file_of(name, f.text_extension);
  rf.index_ = File::create(index.c_str(), 0);
  if (!rf.index_) return 0;
  if (!rf.write_header() || file_commit(rf.index_.get()) != 1) {
    rf.index_.close();
    return 0;
  }
  // Texts a killed run appended to a received folder whose index was lost are kept.
  if (rf.layout_ == FolderLayout::kReceived && file_exists(text.c_str(), 0))
    rf.text_ = File::open(text.c_str(), kOpenReadWrite);
  else
    rf.text_ = File::create(text.c_str(), 0);
  if (!rf.text_) {
    rf.index_.close();
    return 0;
  }
  rf.changed_ = true;
  return 1;
}

int rf_open(RecordFile& rf, const std::string& name, EntryCheck check) {
  if (rf.is_open()) return 0;
  if (check) rf.entry_check_ = check;
  const RecordLayout& f = rf.format();
  // A pack of this folder that a killed run left committed is finished first.
  finish_pending_pack(dir_of(name), name);
  rf.name_ = name;
  rf.record_count_ = rf.unsound_ = rf.recovered_ = 0;
  rf.unsound_list_.clear();
  rf.current_ = UINT32_MAX;
  rf.record_.fill(0);
  const std::string index = file_of(name, f.index_extension);
  const std::string text = file_of(name, f.text_extension);
  rf.index_ = File::open(index.c_str(), kOpenReadWrite);
  if (!rf.index_) return 0;
  uint8_t header[kMaxHeaderSize] = {};
  const bool whole = file_read(rf.index_.get(), header, f.header_length) == f.header_length;
  const bool signed_ok =
      f.signature_at < 0 || std::memcmp(header + f.signature_at, kSignature, 4) == 0;
  // A record length other than the layout's would put every field in the wrong place.
  const bool lengths_ok = get_le16(header + f.header_length_at) == f.header_length &&
                          get_le16(header + f.record_length_at) == f.record_length;
  if (!whole || !signed_ok || !lengths_ok) {
    rf.index_.close();
    return 0;
  }
  rf.text_ = File::open(text.c_str(), kOpenReadWrite);
  if (!rf.text_) {
    rf.index_.close();
    return 0;
  }
  std::memcpy(rf.description_, header + f.description_at, kRecordDescriptionSize);
  rf.description_[kRecordDescriptionSize - 1] = '\0';

  // The index says what is there: the count on disk is only written at close, so records a
  // killed run appended come back when their texts are whole; a count beyond the index's
  // records is cut to them.
  const uint32_t stated = get_le32(header + f.record_count_at);
  const int32_t index_length = file_length(rf.index_.get());
  const int32_t text_length = file_length(rf.text_.get());
  const uint32_t present =
      index_length > f.header_length
          ? static_cast<uint32_t>((index_length - f.header_length) / f.record_length)
          : 0;
  uint32_t count = std::min(stated, present);
  if (stated > present) rf.unsound_ += stated - present;
  const auto text_fits = [&](const RecordFile& r) {
    const int64_t end = static_cast<int64_t>(r.text_offset()) + prefix_size(r.layout_) +
                        static_cast<int64_t>(r.text_length());
    return r.text_length() > 0 && end <= text_length &&
           (!r.entry_check_ || r.entry_check_(r.text_.get(), r.text_offset(), r.text_length()));
  };
  rf.record_count_ = count;
  for (uint32_t n = count; n < present; ++n) {
    const int64_t at = f.header_length + static_cast<int64_t>(n) * f.record_length;
    if (file_seek(rf.index_.get(), static_cast<int32_t>(at), 0) != at ||
        file_read(rf.index_.get(), rf.record_.data(), f.record_length) != f.record_length ||
        !text_fits(rf))
      break;
    ++rf.recovered_;
    rf.record_count_ = n + 1;
  }
  for (uint32_t n = 0; n < count; ++n) {
    if (rf_read(rf, n) > 0 && !text_fits(rf)) {
      ++rf.unsound_;
      rf.unsound_list_.push_back(n);
    }
  }
  // What lies past the records in use (an uncounted record whose text is not there, a part of
  // one) belongs to no message: it goes, or the texts of later appends would make it look whole
  // at the next open.
  const int64_t used = f.header_length + static_cast<int64_t>(rf.record_count_) * f.record_length;
  bool cut = false;
  if (index_length > used && file_seek(rf.index_.get(), static_cast<int32_t>(used), 0) == used) {
    file_truncate(rf.index_.get());
    cut = true;
  }
  rf.record_.fill(0);
  rf.current_ = UINT32_MAX;
  // A count taken back or cut, and an index cut to its records, go to the disk at close.
  rf.changed_ = cut || rf.record_count_ != stated;
  return 1;
}

void rf_close(RecordFile& rf) {
  if (!rf.is_open()) return;
  if (rf.changed_) {
    if (rf.write_header()) file_commit(rf.index_.get());
    if (rf.text_) file_commit(rf.text_.get());
  }
  rf.changed_ = false;
  rf.index_.close();
  rf.text_.close();
}

int rf_commit(RecordFile& rf) {
  if (!rf.is_open()) return 0;
  // The texts first: the count on disk never covers a text that is not there.
  const bool texts = file_commit(rf.text_.get()) == 1;
  const bool done = texts && rf.write_header() && file_commit(rf.index_.get()) == 1;
  if (done) rf.changed_ = false;
  return done ? 1 : 0;
}

int rf_read(RecordFile& rf, uint32_t n) {
  const RecordLayout& f = rf.format();
  rf.record_.fill(0);
  rf.current_ = UINT32_MAX;
  if (!rf.is_open() || n >= rf.record_count_) return 0;
  const int64_t at = f.header_length + static_cast<int64_t>(n) * f.record_length;
  if (at > INT32_MAX || file_seek(rf.index_.get(), static_cast<int32_t>(at), 0) != at) return 0;
  const int got = file_read(rf.index_.get(), rf.record_.data(), f.record_length);
  if (got < f.record_length) {
    rf.record_.fill(0);
    return 0;
  }
  rf.current_ = n;
  return got;
}

int rf_update(RecordFile& rf, uint32_t n) {
  if (!rf.is_open() || n >= rf.record_count_) return 0;
  return rf.write_record(n) ? 1 : 0;
}

int rf_append(RecordFile& rf, std::string_view entry, std::string_view after,
              const AppendOptions& options) {
  if (!rf.is_open() || entry.empty()) return 0;
  const int32_t end = file_seek(rf.text_.get(), 0, 2);
  if (end < 0) return 0;
  const int64_t total = static_cast<int64_t>(end) + prefix_size(rf.layout_) +
                        static_cast<int64_t>(entry.size()) + static_cast<int64_t>(after.size());
  if (total > INT32_MAX) return 0;
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(total - end));
  if (rf.layout_ == FolderLayout::kSent) {
    const uint32_t n = static_cast<uint32_t>(entry.size());
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(n >> shift));
  }
  bytes.insert(bytes.end(), entry.begin(), entry.end());
  bytes.insert(bytes.end(), after.begin(), after.end());
  rf.changed_ = true;
  // The text reaches the disk before the record that points at it (or, left to a commit,
  // before the count that covers it).
  if (file_write(rf.text_.get(), bytes.data(), static_cast<int>(bytes.size())) !=
          static_cast<int>(bytes.size()) ||
      (options.commit && file_commit(rf.text_.get()) != 1))
    return 0;
  rf.set_text(static_cast<uint32_t>(end), static_cast<uint32_t>(entry.size()));
  if (!rf.write_record(rf.record_count_)) return 0;
  rf.current_ = rf.record_count_++;
  return 1;
}

int rf_copy_in(RecordFile& rf, Handle source_text, const uint8_t* source_record) {
  if (!rf.is_open() || source_text < 0 || !source_record) return 0;
  const RecordLayout& f = rf.format();
  std::memcpy(rf.record_.data(), source_record, f.record_length);
  const uint32_t offset = rf.text_offset();
  const uint32_t length = rf.text_length();
  const int64_t copied = static_cast<int64_t>(length) + prefix_size(rf.layout_);
  if (offset > INT32_MAX || copied > INT32_MAX) return 0;
  if (file_seek(source_text, static_cast<int32_t>(offset), 0) != static_cast<int32_t>(offset))
    return 0;
  const int32_t end = file_seek(rf.text_.get(), 0, 2);
  if (end < 0) return 0;
  rf.changed_ = true;
  if (file_copy_bytes(source_text, rf.text_.get(), static_cast<int32_t>(copied)) != copied)
    return 0;
  if (rf.layout_ == FolderLayout::kReceived) {
    const char line_feed = '\n';
    if (file_write(rf.text_.get(), &line_feed, 1) != 1) return 0;
  }
  rf.set_text(static_cast<uint32_t>(end), length);
  if (!rf.write_record(rf.record_count_)) return 0;
  rf.current_ = rf.record_count_++;
  return 1;
}

int rf_read_text(RecordFile& rf, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  if (!rf.is_open() || rf.current_unsound()) return 0;
  const int64_t at = static_cast<int64_t>(rf.text_offset()) + prefix_size(rf.layout_);
  if (at > INT32_MAX || file_seek(rf.text_.get(), static_cast<int32_t>(at), 0) != at) return 0;
  const int wanted =
      static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(size), rf.text_length()));
  const int got = file_read(rf.text_.get(), buffer, wanted);
  return got > 0 ? got : 0;
}

PackResult rf_pack(RecordFile& rf, const std::string& folder_dir) {
  PackResult result;
  if (!rf.is_open()) return result;
  const RecordLayout& f = rf.format();
  const std::string scratch = folder_dir + "/" + kPackName;
  if (rf.unsound_ > 0) {
    result.unreadable = rf.unsound_;
    return result;
  }
  // Scratch files left without a note never began to move and go; a committed pack of another
  // folder is finished, or this one waits.
  if (!finish_pending_pack(folder_dir, "")) return result;
  delete_pack_files(folder_dir, f);

  bool copied_all = true;
  {
    RecordFile packed(rf.layout_);
    const char* description = rf.layout_ == FolderLayout::kSent ? "Default" : rf.description_;
    if (!rf_create(packed, scratch, description)) return result;
    // One sequential pass: the index read in blocks, the texts through a window, the new
    // files written through buffers.
    BlockReader index(rf.index_.get());
    BlockReader texts(rf.text_.get());
    BufferedAppender index_out(packed.index_.get(), f.header_length);
    const int32_t text_start = file_seek(packed.text_.get(), 0, 2);
    BufferedAppender text_out(packed.text_.get(), text_start < 0 ? 0 : text_start);
    uint8_t* record = rf.record_.data();
    for (uint32_t n = 0; n < rf.record_count_ && copied_all; ++n) {
      const int64_t at = f.header_length + static_cast<int64_t>(n) * f.record_length;
      if (!index.read(at, f.record_length, record)) {
        copied_all = false;
        break;
      }
      if (rf.deleted()) {
        ++result.removed;
        continue;
      }
      if (f.number_at >= 0)
        put_le16(record + f.number_at, static_cast<uint16_t>(packed.record_count_ + 1));
      const int64_t length = static_cast<int64_t>(rf.text_length()) + prefix_size(rf.layout_);
      const int64_t offset = text_out.position();
      if (offset + length + 1 > INT32_MAX || !texts.copy_to(rf.text_offset(), length, text_out) ||
          (rf.layout_ == FolderLayout::kReceived && !text_out.append("\n", 1))) {
        copied_all = false;
        break;
      }
      put_le32(record + f.text_offset_at, static_cast<uint32_t>(offset));
      if (!index_out.append(record, f.record_length)) {
        copied_all = false;
        break;
      }
      ++packed.record_count_;
      ++result.retained;
    }
    if (!index_out.flush() || !text_out.flush()) copied_all = false;
    rf_close(packed);
  }

  // A folder loses nothing to a failed copy: then the old files stay (the sent layout would
  // otherwise be replaced by whatever was copied so far).
  const bool replace = copied_all && (rf.layout_ == FolderLayout::kSent || result.removed > 0);
  const std::string name = rf.name_;
  if (replace && write_pack_note(folder_dir, name, f)) {
    rf_close(rf);
    result.replaced = finish_pending_pack(folder_dir, name);
    rf_open(rf, name);
  } else {
    delete_pack_files(folder_dir, f);
  }
  rf.record_.fill(0);
  return result;
}

}  // namespace kelpo
