/*
 * Turns a host and packet kind into a search text of the form "@directory/masks", and such a text
 * into a sorted list of the files it matches. packet_search_spec builds the text and load_packets
 * takes it apart through split_search_spec, so both must agree on the leading "@" and on the last
 * "/" as the divider. The search itself runs on bare masks, so load_packets moves the whole
 * process into the directory for its duration and then back. Each file found passes through
 * packet_entry_of, which prepares the texts to show and the stamp to sort by.
 */
#include "packetdir/packet_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

std::string PacketEntry::base_name() const {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

std::string PacketEntry::extension() const {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? std::string() : file_name.substr(dot + 1);
}

std::string packet_masks(const char* host_id, const char* extension_list) {
  const std::string host = host_id ? host_id : "";
  std::string masks;
  const char* p = extension_list ? extension_list : "";
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    // Nothing follows the blanks, so trailing blanks add no empty mask. Host "ABC" with "SU* MO* "
    // gives "ABC.SU*;ABC.MO*".
    if (p == start) break;
    if (!masks.empty()) masks += ';';
    masks += host + "." + std::string(start, p);
  }
  return masks.empty() ? host + ".*" : masks;
}

std::string packet_search_spec(const char* directory, const char* host_id, int kind) {
  const std::string dir = directory ? directory : "";
  if (compare_nocase(host_id ? host_id : "", "EUDORA") == 0) return "@" + dir + "/*.mbx";
  const ConfigRecord& c = config();
  // A kind other than Bluewave or QWK takes the Internet list, so an unknown kind still gets a
  // search.
  const char* extensions = kind == kPacketBluewave ? c.EXT_BW
                           : kind == kPacketQwk    ? c.EXT_qwk
                                                   : c.EXT_INTERNET;
  return "@" + dir + "/" + packet_masks(host_id, extensions);
}

void split_search_spec(const std::string& spec, std::string& directory, std::string& masks) {
  std::string text = spec.size() > 0 && spec[0] == '@' ? spec.substr(1) : spec;
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) {
    directory.clear();
    masks = text;
    return;
  }
  // "@/" + masks names the root directory, which keeps its one "/".
  directory = slash == 0 ? std::string("/") : text.substr(0, slash);
  masks = text.substr(slash + 1);
}

std::string size_with_commas(int64_t size) {
  // A negative size is shown as 0, which also keeps a minus sign out of the grouping below.
  std::string digits = std::to_string(size < 0 ? 0 : size);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: for 1234567 that is
    // before the 2 (six left) and before the 5 (three left), giving "1,234,567", then three blanks
    // in front to fill 12 columns.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  if (grouped.size() < 12) grouped.insert(0, 12 - grouped.size(), ' ');
  return grouped;
}

PacketEntry packet_entry_of(const std::string& file_name, uint16_t date, uint16_t time,
                            int64_t size, uint16_t today_date) {
  PacketEntry e;
  e.file_name = file_name;
  std::string base = e.base_name();
  std::string shown = base.size() < 8 ? base + std::string(8 - base.size(), ' ') : base;
  if (file_name.find('.') != std::string::npos) shown += "." + e.extension();
  u4ncpy(e.name, shown.c_str(), sizeof e.name);
  fixed_file_date_text(dos_year(date), dos_month(date), dos_day(date), e.date);
  fixed_time_text(dos_hours(time), dos_minutes(time), dos_seconds(time), e.time);
  u4ncpy(e.size, size_with_commas(size).c_str(), sizeof e.size);
  // The date takes the high 16 bits, so comparing two stamps compares dates first and times only
  // within one date.
  e.stamp = static_cast<uint32_t>(date) << 16 | time;
  e.today = date == today_date;
  return e;
}

std::vector<PacketEntry> load_packets(const std::string& spec) {
  std::string directory, masks;
  split_search_spec(spec, directory, masks);
  std::vector<PacketEntry> entries;
  std::string remembered;
  const bool have_remembered = get_current_dir(remembered);
  if (!directory.empty() && !change_dir(directory)) return entries;

  const LocalTime now = local_time_now();
  const uint16_t today = pack_dos_date(now.year, now.month, now.day);
  // The count only sizes the reservation. A negative one is raised to 0 first, as the cast would
  // turn it into a huge number.
  entries.reserve(static_cast<std::size_t>(std::max(count_files(masks.c_str(), 0), 0)) + 1);
  char name[kNameBufferSize];
  for (find_first(masks.c_str(), 0, name); name[0]; find_next(name)) {
    const FindRecord& f = found_entry();
    entries.push_back(packet_entry_of(name, f.date, f.time, f.size, today));
  }
  // The name decides between equal stamps, so the order does not depend on how the directory lists
  // its files.
  std::sort(entries.begin(), entries.end(), [](const PacketEntry& a, const PacketEntry& b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.file_name < b.file_name;
  });

  if (have_remembered) change_dir(remembered);
  return entries;
}

}  // namespace kelpo
