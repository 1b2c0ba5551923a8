/*
 * Builds the configuration upload from an open area information file: one fixed-size head, then
 * one fixed-size tag per selected area. The head bytes are made separately from the writing, and
 * the path is worked out by its own function, so a caller joins the two. The file exists
 * afterwards only if at least one area was selected and every write succeeded.
 */
#include "reader/offline_config.h"

#include <cstring>
#include <string>

#include "packets/area_info_file.h"
#include "reader/area_config_list.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "tui/shell_hooks.h"

namespace kelpo {

void offline_config_header_bytes(const InfHeader& header, uint8_t out[kOfflineConfigHeaderSize]) {
  OfflineConfigHeader head;
  // The copies below take their size from the destination, so both layouts must agree or the read
  // would run past the source.
  static_assert(sizeof head.keywords == sizeof header.keywords);
  static_assert(sizeof head.filters == sizeof header.filters);
  std::memcpy(head.keywords, header.keywords, sizeof head.keywords);
  std::memcpy(head.filters, header.filters, sizeof head.filters);
  for (int i = 0; i < 3; ++i) std::memcpy(head.macros[i], header.macros[i], sizeof head.macros[i]);
  std::memcpy(head.password, header.password, sizeof head.password);
  head.password_type = header.password_type;
  head.user_flags = static_cast<uint16_t>(header.user_flags | kUserFlagAreaChanges);
  std::memset(out, 0, kOfflineConfigHeaderSize);
  write_record(head, out);
}

int write_offline_config(const char* path, AreaInfoFile& info) {
  if (!path || !path[0]) return -1;
  File h = File::create(path, 0);
  if (!h) return -1;
  bool ok = true;
  bool header_written = false;
  for (int i = 0; ok && i < info.count(); ++i) {
    if (!(info.selection(i) & kAreaScanned)) continue;
    AreaInfo area;
    if (!info.read_record(i, area)) {
      ok = false;
      break;
    }
    // The head waits for the first selected area, so header_written also tells at the end whether
    // there was one.
    if (!header_written) {
      uint8_t head[kOfflineConfigHeaderSize];
      offline_config_header_bytes(info.header(), head);
      ok = file_write(h.get(), head, sizeof head) == static_cast<int>(sizeof head);
      header_written = true;
    }
    uint8_t tag[kOfflineConfigAreaSize] = {};
    // The tag field may be full with no terminator, hence strnlen; the rest of the record stays
    // zero.
    std::memcpy(tag, area.echo_tag, strnlen(area.echo_tag, sizeof area.echo_tag));
    if (ok) ok = file_write(h.get(), tag, sizeof tag) == static_cast<int>(sizeof tag);
  }
  // A failed close counts as a failed write, and it comes before the delete below.
  if (!h.close()) ok = false;
  // A partial file would send the board a wrong area list: none is better.
  if (!ok || !header_written) file_delete(path);
  if (!ok) return -1;
  return header_written ? 1 : 0;
}

std::string offline_config_path(const char* packet_id, const char* host_id) {
  const char* id = packet_id && packet_id[0] ? packet_id : (host_id ? host_id : "");
  return program_files().reply_work_dir + "/" + id + ".pdq";
}

}  // namespace kelpo
