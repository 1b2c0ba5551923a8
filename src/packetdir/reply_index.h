#pragma once
// The reply index of a host visit: the open file (NAME.upl in the reply work directory), its
// header, the current record and the marks of the records the user deleted. Every write goes
// to the disk at once, so a reply stored is a reply kept.

#include <cstdint>
#include <memory>
#include <string>

#include "packets/bluewave_records.h"
#include "packets/reply_index_layout.h"
#include "storage/file_layer.h"
#include "storage/qbitmap.h"

namespace kelpo {

// The most replies one host can hold: what a 16-bit count numbers.
inline constexpr int32_t kMaxRepliesPerHost = 65535;

// A new index's header: the shifted version text, the program id with the banner, the lengths
// of the kind, and the login and alias names of the host information.
ReplyIndexHeader new_reply_index_header(int kind, const InfHeader& host);

// What an existing index file looks like, before it is used.
enum class ReplyIndexState {
  kGood,
  kEmpty,          // no byte at all: as good as missing
  kShortHeader,    // shorter than its header
  kWrongLengths,   // a header or record length other than the kind's
  kPartialRecord,  // ends in part of a record
};
ReplyIndexState check_reply_index(const ReplyIndexHeader& header, int64_t file_length, int kind);

class ReplyIndex {
 public:
  ReplyIndex() = default;
  ReplyIndex(const ReplyIndex&) = delete;
  ReplyIndex& operator=(const ReplyIndex&) = delete;
  ~ReplyIndex();

  // Opens the file at `path` as it is (after check_reply_index said kGood), or creates it with
  // `header`. False when the file cannot be opened or the header not be written.
  bool open_existing(const std::string& path, int kind, const InfHeader& host);
  bool create(const std::string& path, int kind, const InfHeader& host);
  bool is_open() const { return file_.is_open(); }
  const std::string& path() const { return path_; }

  int32_t count() const { return count_; }
  int32_t current() const { return current_; }
  const ReplyIndexHeader& header() const { return header_; }

  // A new record at the end, which becomes current; false when the file refused it or the
  // host holds the most replies it can.
  bool append(const StoredReply& reply);
  // Rewrites the current record.
  bool write(const StoredReply& reply);
  // Makes record n current and reads it.
  bool read(int32_t n, StoredReply& reply);

  void mark(int32_t n, bool on);
  bool is_marked(int32_t n) const;

  // Rewrites the header's identity fields, deletes the text files of the marked records and,
  // when a record went or none is left, writes the remaining ones in order to `scratch_path`
  // and puts that in the index's place. Closes the file. True when nothing failed; the count
  // is then the number of records kept.
  bool close_compacting(const std::string& scratch_path);

 private:
  bool store(int32_t n, const StoredReply& reply);
  void limit_names(StoredReply& reply) const;

  File file_;
  std::string path_;
  int kind_ = 0;
  uint8_t name_limit_ = 35;
  ReplyIndexHeader header_{};
  int32_t count_ = 0;
  int32_t current_ = -1;
  std::unique_ptr<MarkBitmap> marks_;
};

}  // namespace kelpo
