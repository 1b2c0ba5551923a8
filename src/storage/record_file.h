#pragma once
// The folders' indexed record file: an index file of fixed-length records behind a fixed-length
// header, and a text file the message texts are appended to. Records are numbered from 0, only
// ever flagged as deleted, and go when the folder is packed. Two layouts, one per folder:
//
//               received           sent
//   files       NAME.rdx/.rdt      NAME.idx/.dat
//   header      242 bytes          238 bytes
//   record      265 bytes          126 bytes
//
// A folder is the only mail a user keeps for years, so no operation may leave it half written:
// an append writes the text first and the record after it, and the next open takes back records
// that a killed run wrote but never counted; a pack writes the new files beside the old ones and
// renames them into place only after a commit note says both are complete, and the next open
// finishes (or drops) a pack that was interrupted.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_layer.h"

namespace kelpo {

enum class FolderLayout { kReceived, kSent };

// Where each layout keeps its lengths and the fields every record has.
struct RecordLayout {
  const char* index_extension;
  const char* text_extension;
  int header_length;
  int record_length;
  int signature_at;  // "KPE\0"; -1 where the layout has none
  int header_length_at;
  int record_length_at;
  int record_count_at;
  int description_at;
  int text_offset_at;  // in a record: u32 offset of the entry in the text file
  int text_length_at;  // u32 length of the entry (sent: without the 4-byte prefix)
  int flags_at;        // u16, bit 0 deleted
  int number_at;       // u16 message number from 1; -1 where the layout has none
};
const RecordLayout& record_layout(FolderLayout layout);

inline constexpr int kRecordDescriptionSize = 100;
inline constexpr int kReceivedRecordSize = 265;
inline constexpr int kSentRecordSize = 126;
inline constexpr int kMaxRecordSize = kReceivedRecordSize;

// Whether the entry at `offset` of the text file is the one a record of `length` describes
// (the entry carries its own length); records whose entries fail it are unsound.
using EntryCheck = bool (*)(Handle text, uint32_t offset, uint32_t length);

struct PackResult {
  uint32_t retained = 0;
  uint32_t removed = 0;
  bool replaced = false;  // the folder's files are the packed ones now
  // Unsound records the folder holds: a pack would lose them, so it is not done.
  uint32_t unreadable = 0;
};

// How an append reaches the disk, named at the call: rf_append(f, text, "\n", {.commit = false}).
struct AppendOptions {
  // The text is committed before its record is written. A run of appends that ends in
  // rf_commit may leave it to that commit, which writes the texts before the count: a record
  // past the count on disk is only taken back at opening when its text is whole.
  bool commit = true;
};

class RecordFile {
 public:
  explicit RecordFile(FolderLayout layout);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  FolderLayout layout() const { return layout_; }
  const RecordLayout& format() const { return record_layout(layout_); }
  bool is_open() const { return index_.is_open(); }
  const std::string& name() const { return name_; }  // NAME, without extension

  uint32_t record_count() const { return record_count_; }
  const char* description() const { return description_; }
  // Records of the index that open() found unsound (their text lies beyond the text file, or
  // is not the entry their length says): they stay in the folder, untouched, and read back
  // with no text. The count includes records a cut index lost.
  uint32_t unsound_records() const { return unsound_; }
  // Whether the record last read (rf_read) is one of them.
  bool current_unsound() const;
  // Records a killed run had written without counting them, taken back by open().
  uint32_t recovered_records() const { return recovered_; }

  // The current record.
  uint8_t* record() { return record_.data(); }
  const uint8_t* record() const { return record_.data(); }
  uint32_t text_offset() const;
  uint32_t text_length() const;
  bool deleted() const;
  void set_deleted(bool on);
  Handle text_handle() const { return text_.get(); }

 private:
  friend int rf_create(RecordFile&, const std::string&, const char*);
  friend int rf_open(RecordFile&, const std::string&, EntryCheck);
  friend void rf_close(RecordFile&);
  friend int rf_commit(RecordFile&);
  friend int rf_read(RecordFile&, uint32_t);
  friend int rf_update(RecordFile&, uint32_t);
  friend int rf_append(RecordFile&, std::string_view, std::string_view, const AppendOptions&);
  friend int rf_copy_in(RecordFile&, Handle, const uint8_t*);
  friend int rf_read_text(RecordFile&, char*, int);
  friend PackResult rf_pack(RecordFile&, const std::string&);

  bool write_header();
  bool write_record(uint32_t n);
  void set_text(uint32_t offset, uint32_t length);

  FolderLayout layout_;
  File index_;
  File text_;
  std::string name_;
  uint32_t record_count_ = 0;
  uint32_t unsound_ = 0;
  uint32_t recovered_ = 0;
  // Written since it was made, opened or committed: only then does closing write the count
  // and commit the files, so that looking into a folder costs no wait for the disk.
  bool changed_ = false;
  std::vector<uint32_t> unsound_list_;  // ascending
  uint32_t current_ = UINT32_MAX;       // the record in record_, when read from the index
  EntryCheck entry_check_ = nullptr;    // kept for the reopen after a pack
  char description_[kRecordDescriptionSize] = {};
  std::array<uint8_t, kMaxRecordSize> record_{};
};

// Creates both files (an existing received-layout text file is kept and opened) with an empty
// index. Only when closed. 1 on success, 0 otherwise (nothing is left open).
int rf_create(RecordFile& rf, const std::string& name, const char* description);
// Opens both files and reads the header. First finishes a pack that a killed run left
// committed, or drops one it left unfinished. The received layout checks the signature.
// 1 on success, 0 otherwise. With `check` (kept for later opens of the object) a record also
// counts as sound only when its entry passes it.
int rf_open(RecordFile& rf, const std::string& name, EntryCheck check = nullptr);
// Writes the header (with the count) and closes both files.
void rf_close(RecordFile& rf);
// Writes the header (with the count) and commits both files; the folder stays open. 1 on
// success.
int rf_commit(RecordFile& rf);
// Reads record n into the current record: the bytes read, or 0 (record zeroed) past the end.
int rf_read(RecordFile& rf, uint32_t n);
// Writes the current record as record n (n < record_count). 1 on success.
int rf_update(RecordFile& rf, uint32_t n);
// Appends `entry` to the text file (the sent layout puts its 4-byte big-endian length before
// it), points the current record at it, and writes and counts the record. `after` is written
// after the entry without being counted in its length. 1 on success; 0 for an empty entry or a
// failed write (the records before stay as they were).
int rf_append(RecordFile& rf, std::string_view entry, std::string_view after = {},
              const AppendOptions& options = {});
// Appends a copy of another folder's record and its text (same layout). 1 on success.
int rf_copy_in(RecordFile& rf, Handle source_text, const uint8_t* source_record);
// The current record's text into `buffer` (zeroed first), at most `size` bytes; the bytes read.
int rf_read_text(RecordFile& rf, char* buffer, int size);

// Copies every record not flagged deleted into new files "$$$$$$$$" in `folder_dir` and puts
// them in the folder's place (received layout: only when something was removed and every copy
// succeeded; sent layout: whenever every copy succeeded). The folder is open again afterwards.
// A folder holding unsound records is left as it is. A pack another folder of the directory
// left committed is finished first: the scratch names are shared.
PackResult rf_pack(RecordFile& rf, const std::string& folder_dir);

}  // namespace kelpo
