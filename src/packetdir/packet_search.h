#pragma once
// Finding a host's mail packets in the download directory: the search specification built
// from the host id and the kind's extension list, and the entries of the files it matches,
// newest first.

#include <cstdint>
#include <string>
#include <vector>

namespace kelpo {

// One packet file found in the download directory.
struct PacketEntry {
  std::string file_name;  // the name on disk, for opening, renaming and deleting it
  // Shown: the base name padded to 8 characters, then the extension. Names are not limited to
  // 8.3 here (a mailbox of any name), so the file name is kept apart and this is cut to 16.
  char name[17] = {};
  char date[9] = {};     // "MM-DD-YY"
  char time[7] = {};     // "hh:mma"
  char size[16] = {};    // decimal with commas, right-aligned in 12 columns
  uint32_t stamp = 0;    // DOS date and time as one number, for sorting
  std::string open_dir;  // where the packet is unpacked while it is open; "" when closed
  bool changed = false;  // the packet was read while open and its reading status changed
  bool kill_mark = false;
  bool today = false;

  bool is_open() const { return !open_dir.empty(); }
  std::string base_name() const;  // the file name without its extension
  std::string extension() const;  // without the dot; "" when none
};

// The masks of a host's packets: each blank-separated word w of the extension list gives
// host_id + "." + w, joined with ";"; an empty list gives host_id + ".*".
std::string packet_masks(const char* host_id, const char* extension_list);

// "@" + directory + "/" + masks, the masks from the kind's extension list (`EXT_BW`, `EXT_qwk`,
// or `EXT_INTERNET` for Internet and SOUP); for the host "EUDORA" (any case) every "*.mbx".
std::string packet_search_spec(const char* directory, const char* host_id, int kind);

// The directory and mask parts of a search specification.
void split_search_spec(const std::string& spec, std::string& directory, std::string& masks);

// The entries of every plain file the search matches, newest first (equal stamps by
// name). The current directory is the same afterwards.
std::vector<PacketEntry> load_packets(const std::string& spec);

// The entry of one file, as load_packets makes it; `today_date` is a DOS date.
PacketEntry packet_entry_of(const std::string& file_name, uint16_t date, uint16_t time,
                            int64_t size, uint16_t today_date);

// The size text: groups of three digits separated by commas, right-aligned in 12 columns.
std::string size_with_commas(int64_t size);

}  // namespace kelpo
