#pragma once
// The message base of an opened packet: what the reading windows work on once the packet's
// files have been converted into the Bluewave layout in its work directory. It owns the
// area-information reader, the table of areas and, for the one area open at a time, the
// handles of its header, text and status files with the status table in memory.
//
// Callers go in this order: load_message_base; then for each area the user enters open_area,
// headers read at (entry.fti_offset + n * fti_record_length()) through fti_handle(), texts
// through text_handle(), status bytes through xti_entry(), and close_area; finally the base
// is destroyed (or close_message_base).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "storage/file_layer.h"

namespace kelpo {

struct MessageBaseOptions;

struct ConfigRecord;
class AreaInfoFile;

// One area of the packet as NAME.mix describes it: 33 bytes, the MixRecord in the first 14
// and, for SOUP, the area's own files and counts in the rest (zero for the other kinds).
constexpr int kAreaEntrySize = kMixRecordSize;

struct AreaEntry {
  char area_number[7] = {};    // 6 bytes on disk; the key into the AreaInfo records
  uint16_t total = 0;          // total messages
  uint16_t personal = 0;       // personal messages
  uint32_t fti_offset = 0;     // offset in the header file of the area's first header
  char prefix[10] = {};        // 9 bytes on disk: the SOUP message-file prefix
  char mode[5] = {};           // 4 bytes on disk: the SOUP encoding; its first letter decides
  uint16_t counted = 0;        // 1 once the SOUP area has been indexed
  uint8_t spare[2] = {};       // carried as they are
  uint16_t message_count = 0;  // messages found when the SOUP area was indexed
};

template <class V>
constexpr void describe(V& v, AreaEntry& r) {
  describe_mix_head(v, r.area_number, r.total, r.personal, r.fti_offset);
  v.text(14, 9, r.prefix);
  v.text(23, 4, r.mode);
  v.u16(27, r.counted);
  v.bytes(29, r.spare);
  v.u16(31, r.message_count);
}

// The first `length` bytes of a MIX record (at most 33 are looked at; the rest read as zero).
AreaEntry area_entry_from_bytes(const uint8_t* bytes, int length);
void area_entry_to_bytes(const AreaEntry& entry, uint8_t out[kAreaEntrySize]);

class MessageBase {
 public:
  MessageBase();
  ~MessageBase();  // closes the open area (writing its status back) and releases everything
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;

  const char* packet_name() const { return packet_name_; }  // as given to load_message_base
  const std::string& work_dir() const { return work_dir_; }
  const std::string& base_name() const { return base_name_; }  // NAME of the packet's files
  int kind() const { return kind_; }                           // PacketType it was loaded as

  AreaInfoFile* area_info() const { return area_info_.get(); }
  // The header of NAME.inf; an all-zero header (repaired lengths) when none was loaded.
  const InfHeader& header() const;
  int fti_record_length() const;  // the stride of the header file (186 or more)

  std::vector<AreaEntry>& areas() { return areas_; }
  const std::vector<AreaEntry>& areas() const { return areas_; }
  int area_count() const { return static_cast<int>(areas_.size()); }
  int message_count() const { return message_count_; }
  int personal_count() const { return personal_count_; }

  // The open area's files; 0 when none is open.
  Handle fti_handle() const { return handle_or_zero(fti_file_); }
  Handle text_handle() const { return handle_or_zero(text_file_); }
  Handle xti_handle() const { return handle_or_zero(xti_file_); }
  const AreaEntry* open_entry() const { return open_entry_; }

  // Two status bytes per message: of the whole packet, or for SOUP of the open area.
  uint8_t* xti_table() { return xti_table_.data(); }
  int xti_table_size() const { return static_cast<int>(xti_table_.size()); }

  // The status table differs from what NAME.xti held: the packet's reading status changed.
  bool xti_changed() const { return xti_changed_; }
  void set_xti_changed() { xti_changed_ = true; }

  bool newfiles_seen() const { return newfiles_seen_; }
  void set_newfiles_seen(bool seen) { newfiles_seen_ = seen; }

  // The bulletin mask list of the packet ("blt*.*", the new-files list and the reader files,
  // each with the work directory's path), rebuilt whenever the base is loaded.
  const std::string& bulletin_masks() const { return bulletin_masks_; }

 private:
  friend int16_t load_message_base(MessageBase&, const char*, const char*,
                                   const MessageBaseOptions&);
  friend void close_message_base(MessageBase&);
  friend int open_area(MessageBase&, const char*, AreaEntry&);
  friend void close_area(MessageBase&);

  char packet_name_[70] = {};
  std::string work_dir_;
  std::string base_name_;
  int kind_ = 0;
  std::unique_ptr<AreaInfoFile> area_info_;
  std::vector<AreaEntry> areas_;
  std::vector<uint8_t> xti_table_;
  static Handle handle_or_zero(const File& f) { return f ? f.get() : 0; }

  File fti_file_;
  File text_file_;
  File xti_file_;
  std::string xti_path_;  // of the open area's status file
  const AreaEntry* open_entry_ = nullptr;
  int message_count_ = 0;
  int personal_count_ = 0;
  bool newfiles_seen_ = false;
  bool xti_changed_ = false;
  std::string bulletin_masks_;
};

// What loading takes from the settings.
struct MessageBaseOptions {
  int kind = 0;                   // the PacketType the files were converted from
  bool list_empty_areas = false;  // `List_Empty_Area`
  bool use_bookmark = false;      // `use_bookmark`: personal Bluewave mail is marked
};
MessageBaseOptions message_base_options(const ConfigRecord& c);

// Builds the base from the converted files in `work_dir` (`packet_file`: the packet's file
// name, which gives NAME). 1 on success; otherwise the base holds no areas.
int16_t load_message_base(MessageBase& base, const char* work_dir, const char* packet_file,
                          const MessageBaseOptions& options);
// Frees the area table and the area-information reader and clears every field.
void close_message_base(MessageBase& base);

// Opens the area's header, text and status files (`name`: the packet's base name; a SOUP area
// names its files after its prefix). 1 on success; 0 when a SOUP area's mode is not supported
// or its files cannot be opened. Only one area is open at a time: an open one is closed first.
int open_area(MessageBase& base, const char* name, AreaEntry& entry);
// Closes the area's files and writes the status table back to the status file.
void close_area(MessageBase& base);

// The two status bytes of the message whose header lies at `fti_offset`. An offset beyond the
// table (a damaged header file) gives two spare bytes that belong to no message, never memory
// outside the table.
uint8_t* xti_entry(MessageBase& base, uint32_t fti_offset);

// The AreaInfo of the entry's area number; an all-zero record when there is none.
AreaInfo area_info_of_entry(const MessageBase& base, const AreaEntry& entry);
// The AreaInfo of the area holding the header at `fti_offset`: the last entry whose first
// header is not beyond it; an all-zero record before the first entry or without entries.
AreaInfo area_of_header(const MessageBase& base, uint32_t fti_offset);

// Where the personal mail of the packet is looked for: the entry to open and the header
// records to scan from `first_offset`. A SOUP packet keeps its headers per area: its
// personal-mail area ("*****") when it has one, else the first area holding personal mail
// (a mail area split into lists shares one header file, scanned whole); the other kinds scan
// every header from the first. No entry when there is nothing to scan.
struct PersonalScope {
  AreaEntry* entry = nullptr;
  uint32_t first_offset = 0;
};
PersonalScope personal_scope(MessageBase& base);

// Whether `name` is the user: the header's login name (its first 39 characters), or one of the
// non-empty aliases Alias1 to Alias9 (at most 25 characters compared), ignoring letter case.
bool is_personal(const ConfigRecord& config, const InfHeader& header, const char* name);

}  // namespace kelpo
