/*
 * Works out where a packet's file requests go and shows its new-files list with options taken from
 * the packet header and the configuration. The one-time display and the display on request share
 * the same function, and a flag kept in the message base stops the first from repeating.
 */
#include "reader/packet_new_files.h"

#include <cstdio>
#include <cstring>

#include "packets/bluewave_repair.h"
#include "packets/convert_packet.h"
#include "packets/door_names.h"
#include "packets/file_requests.h"
#include "reader/area_config_list.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {}  // namespace

std::string request_file_path(const char* packet_id, const char* host_id) {
  // The id comes from the packet: only a plain name of it may name a file.
  char id[sizeof InfHeader{}.packet_id];
  // Works on a local copy because the repair edits the id in place.
  u4ncpy(id, packet_id ? packet_id : "", sizeof id);
  repair_packet_id(id);
  // Tested after the repair, so an id that the repair leaves empty falls back to the host id too.
  const std::string name = id[0] ? id : (host_id ? host_id : "");
  return program_files().reply_work_dir + "/" + name + ".req";
}

std::string packet_request_file(const MessageBase& base) {
  return request_file_path(base.header().packet_id, config().host_id);
}

NewFilesEnd show_packet_new_files(const MessageBase& base) {
  NewFilesOptions options = new_files_options(base.header(), base.kind(),
                                              new_files_list_path(base.work_dir(), base.kind()),
                                              packet_request_file(base));
  // Packets of the other door take no file requests.
  char creator[sizeof base.header().creator + 1] = {};
  // The extra zero byte ends the string even when the creator field is completely filled.
  std::memcpy(creator, base.header().creator, sizeof base.header().creator);
  if (names_other_door(creator)) options.requests_offered = false;
  const int16_t colour = config().status_color;
  // A colour outside 1 to 255 leaves the default attribute: 0 and 256 are both ignored.
  if (colour > 0 && colour <= 0xFF) options.status_attr = static_cast<Attribute>(colour);
  return show_new_files(options);
}

// The flag is set before the list is looked at, so a packet without new files is not checked again
// either.
void show_new_files_once(MessageBase& base) {
  if (base.newfiles_seen()) return;
  base.set_newfiles_seen(true);
  if (has_new_files(new_files_list_path(base.work_dir(), base.kind()))) show_packet_new_files(base);
}

}  // namespace kelpo
