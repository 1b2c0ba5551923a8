#pragma once
// The one door to files: DOS-style handles, one shared error record, a retry hook for opens
// and creates, a line reader, mask-list searches and path helpers. Operations never show
// messages; they return -1 (or 0) and leave the error in the record.

#include <cstdint>
#include <string>

namespace kelpo {

using Handle = int16_t;  // -1 means failure

// Buffers that receive a path or a file name (search results, path helpers) hold this many
// bytes; longer texts are cut to fit. Names on this system are not limited to 8.3.
constexpr int kPathBufferSize = 512;
constexpr int kNameBufferSize = 256;

enum OpenMode : int { kOpenRead = 0, kOpenReadWrite = 2, kOpenReadShared = 64 };

// Search flags: bits 0-6 attribute mask, plus these. Plain constants, so that flags and
// attributes combine without enum-to-enum arithmetic.
inline constexpr int kFindAcceptAll = 128;
inline constexpr int kFindSkipDots = 256;
inline constexpr int kAttrReadOnly = 1;
inline constexpr int kAttrHidden = 2;
inline constexpr int kAttrSystem = 4;
inline constexpr int kAttrVolume = 8;
inline constexpr int kAttrDirectory = 16;
inline constexpr int kAttrArchive = 32;

struct FileError {
  int16_t code;
  int16_t error_class;
  int16_t action;
  int16_t locus;
};

int16_t file_error_code();
int16_t file_error_class();
int16_t file_error_action();
int16_t file_error_locus();
const FileError& file_error();

// operation 0 = open, 1 = create; non-zero asks for another attempt
using RetryHook = int16_t (*)(int operation, int16_t error_code, const char* path);
RetryHook set_retry_hook(RetryHook hook);

Handle file_open(const char* path, int mode);
Handle file_create(const char* path, int attributes);
int file_close(Handle h);
int file_read(Handle h, void* buffer, int count);
int file_write(Handle h, const void* buffer, int count);
int file_truncate(Handle h);
int32_t file_seek(Handle h, int32_t offset, int origin);
int32_t file_tell(Handle h);
int32_t file_length(Handle h);
int file_at_end(Handle h);
int32_t file_size(const char* path);
int file_delete(const char* path);
int file_rename(const char* old_path, const char* new_path);
// Puts the finished file `new_path` in the place of `target` in one step, replacing it: a
// kept file is written complete under another name first, so that a crash at any moment
// leaves the old file or the new one, never a part of either.
int file_replace(const char* new_path, const char* target);
// The name a new copy of `target` is written under before it replaces it.
std::string replacement_path(const char* target);
// Writes `count` bytes as the whole new content of `target`, through a replacement. False
// (with `target` as it was) when any step fails.
bool file_replace_with(const char* target, const void* bytes, int count);
int file_commit(Handle h);
int32_t file_copy(const char* source, const char* destination);
int32_t file_copy_bytes(Handle source, Handle destination, int32_t count);

// How the line reader splits a file: a line ends at `end` (CR and LF bytes are dropped
// whatever it is), and a longer run than `limit` bytes (taken as 1..2048) comes in pieces.
// Passed by each reader, so that one file's rules never leak into another's.
struct LineRules {
  unsigned char end = 10;
  int limit = 512;
};

// The buffer must hold min(rules.limit, 2048) + 1 bytes.
char* read_line(Handle h, char* buffer, LineRules rules = {});
// The same line taken from `available` bytes in memory; returns the bytes it used (the line
// and its terminator).
std::size_t take_line(const char* bytes, std::size_t available, char* buffer, LineRules rules = {});
int write_line(Handle h, const char* text);
int write_text(Handle h, const char* text);
// Counts the lines that read_line with the same rules would return from the position on.
int32_t count_lines(Handle h, LineRules rules = {});

int file_exists(const char* name_or_mask, int attribute_mask);
int files_exist(const char* mask_list, int attribute_mask);
char* find_first(const char* mask_list, int flags, char* name_out);
char* find_next(char* name_out);
char* found_path(char* out);

// The find record of the entry last found by find_first or find_next (empty name: none).
struct FindRecord {
  char name[kNameBufferSize];
  uint8_t attribute;
  uint16_t date;  // DOS date field
  uint16_t time;  // DOS time field
  int32_t size;
};
const FindRecord& found_entry();
int count_files(const char* mask_list, int flags);
int delete_files(const char* mask_list);

char* search_path(const char* name, char* result);
char* search_dirs(const char* name, const char* dir_list, char* result);

// Any output may be nullptr.
void split_path(const char* path, char* drive, char* dir, char* name, char* ext);
char* merge_path(const char* drive, const char* dir, const char* name, const char* ext, char* out);
char* file_name_of(const char* path, char* out);
int drive_of(const char* path);

char* file_date_text(const char* path, char* out);
char* file_time_text(const char* path, char* out);
// The DOS date and time fields of a file, as one number that grows with the time; -1 when
// the file cannot be found.
int64_t file_date_stamp(const char* path);
int set_file_date(const char* path, int year, int month, int day);
int set_file_time(const char* path, int hours, int minutes, int seconds);
int set_attribute_bits(const char* path, int bits, bool on);
int has_archive_bit(const char* path);
int raise_handle_limit(int wanted);
int system_file_count();

// An open file that closes itself: on leaving the scope, or earlier through close() to learn
// the result (a full disk may show only there). Move-only, so exactly one owner closes a handle.
class File {
 public:
  File() = default;
  explicit File(Handle h) : h_(h) {}
  static File open(const char* path, int mode) { return File(file_open(path, mode)); }
  static File create(const char* path, int attributes) {
    return File(file_create(path, attributes));
  }
  File(File&& other) noexcept : h_(other.release()) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      close();
      h_ = other.release();
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  Handle get() const { return h_; }
  bool is_open() const { return h_ >= 0; }
  explicit operator bool() const { return is_open(); }
  // True when an open file was closed without an error.
  bool close() {
    const bool ok = h_ >= 0 && file_close(h_) == 1;
    h_ = -1;
    return ok;
  }

 private:
  Handle release() {
    const Handle h = h_;
    h_ = -1;
    return h;
  }
  Handle h_ = -1;
};

}  // namespace kelpo
