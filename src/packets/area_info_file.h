#pragma once
// The area-information file of a packet or of a host (NAME.INF): its header, repaired on
// loading, and its area records, looked up by area number and by tag. Files of up to 100
// records are held in memory; larger ones stay open and a record is read when it is asked for.

#include <cstdint>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "storage/file_layer.h"

namespace kelpo {

// More records than this are read from the file on demand.
inline constexpr int kAreaInfoMemoryLimit = 100;

// Bits of an area's flag word (and of its selection word).
inline constexpr uint16_t kAreaScanned = 1;   // bit 0: the board sends this area
inline constexpr uint16_t kAreaAlias = 2;     // bit 1: replies go out under the alias
inline constexpr uint16_t kAreaEcho = 8;      // bit 3
inline constexpr uint16_t kAreaNetmail = 16;  // bit 4

class AreaInfoFile {
 public:
  AreaInfoFile() = default;
  ~AreaInfoFile();
  AreaInfoFile(const AreaInfoFile&) = delete;
  AreaInfoFile& operator=(const AreaInfoFile&) = delete;

  // Reads `path` (header, records, index, selection); a non-zero archiver slot in the header
  // becomes the current default archiver. 1 on success; 0 when the file cannot be opened or
  // holds no whole header, the object then having no records. Loading again replaces
  // everything.
  int load(const char* path);
  // Forgets everything and closes the file of an on-demand load.
  void close();

  bool loaded() const { return loaded_; }
  const std::string& path() const { return path_; }
  int count() const { return static_cast<int>(index_.size()); }
  bool on_demand() const { return file_.is_open(); }
  // Every area number is a number and none is smaller than the one before: the index is in
  // file order and numbers are compared right-aligned.
  bool numeric_area_numbers() const { return numeric_; }

  // The repaired header (lengths raised to their minimums; an all-zero header before a load).
  const InfHeader& header() const { return header_; }
  InfHeader& header() { return header_; }

  // The record at `index` in file order; an all-zero record outside 0..count()-1 or when it
  // cannot be read from the file (read_record then answers false).
  AreaInfo record(int index);
  bool read_record(int index, AreaInfo& out);

  // Record numbers (file order), or -1 when there is none.
  int find_number(const char* number) const;  // bisection over the index
  int find_tag(const char* tag);              // exact comparison
  int find_title(const char* title);          // exact comparison

  // The record of that area number (or tag); false, with an all-zero record, when none.
  bool record_by_number(const char* number, AreaInfo& out);
  bool record_by_tag(const char* tag, AreaInfo& out);

  // One word per area, starting as the area's flags; bit 0 marks the areas to be sent.
  uint16_t selection(int index) const;
  void set_selection(int index, uint16_t value);

 private:
  struct IndexEntry {
    char number[7];  // 6 bytes on disk, NUL-terminated here
    int record;
  };

  bool read_record_bytes(int index, uint8_t* out);
  int compare_number(const char* wanted, const char* key) const;

  bool loaded_ = false;
  std::string path_;
  InfHeader header_;
  File file_;                      // open while records are read on demand
  std::vector<uint8_t> records_;   // count() * 80 bytes for a file held in memory
  std::vector<IndexEntry> index_;  // sorted by number unless numeric_ (then in file order)
  std::vector<uint16_t> selection_;
  bool numeric_ = false;
};

}  // namespace kelpo
