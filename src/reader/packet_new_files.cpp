#include "reader/packet_new_files.h"

#include "packets/bluewave_repair.h"
#include "packets/open_packet.h"
#include "shell/config_record.h"
#include "shell/program_files.h"
#include "tui/text_utils.h"

namespace kelpo {

std::string packet_request_file(const MessageBase& base) {
  // The id comes from the packet: only a plain name of it may name a file.
  char id[sizeof base.header().packet_id];
  u4ncpy(id, base.header().packet_id, sizeof id);
  repair_packet_id(id);
  const std::string name = id[0] ? id : config().host_id;
  return program_files().reply_work_dir + "/" + name + ".req";
}

NewFilesEnd show_packet_new_files(const MessageBase& base) {
  NewFilesOptions options = new_files_options(base.header(), base.kind(),
                                              new_files_list_path(base.work_dir(), base.kind()),
                                              packet_request_file(base));
  const int16_t colour = config().status_color;
  if (colour > 0 && colour <= 0xFF) options.status_attr = static_cast<Attribute>(colour);
  return show_new_files(options);
}

void show_new_files_once(MessageBase& base) {
  if (base.newfiles_seen()) return;
  base.set_newfiles_seen(true);
  if (has_new_files(new_files_list_path(base.work_dir(), base.kind()))) show_packet_new_files(base);
}

}  // namespace kelpo
