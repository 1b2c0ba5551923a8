#include "reader/packet_new_files.h"

#include <cstdio>
#include <cstring>

#include "packets/bluewave_repair.h"
#include "packets/file_requests.h"
#include "packets/open_packet.h"
#include "reader/area_config_list.h"
#include "shell/commands.h"
#include "shell/config_record.h"
#include "shell/host_visit.h"
#include "shell/hosts.h"
#include "shell/identity.h"
#include "shell/program_files.h"
#include "storage/file_layer.h"
#include "tui/text_utils.h"

namespace kelpo {

namespace {

constexpr int kSystemNameShown = 19;

std::string trimmed_field(const char* text, std::size_t size) {
  std::string s(text, strnlen(text, size));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::string request_file_path(const char* packet_id, const char* host_id) {
  // The id comes from the packet: only a plain name of it may name a file.
  char id[sizeof InfHeader{}.packet_id];
  u4ncpy(id, packet_id ? packet_id : "", sizeof id);
  repair_packet_id(id);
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
  if (host_made_by_other_door()) options.requests_offered = false;
  const int16_t colour = config().status_color;
  if (colour > 0 && colour <= 0xFF) options.status_attr = static_cast<Attribute>(colour);
  return show_new_files(options);
}

void show_new_files_once(MessageBase& base) {
  if (base.newfiles_seen()) return;
  base.set_newfiles_seen(true);
  if (has_new_files(new_files_list_path(base.work_dir(), base.kind()))) show_packet_new_files(base);
}

void edit_file_requests() {
  const ConfigRecord& c = config();
  if (c.packet_type == kPacketQwk) {
    show_message("Sorry, No file request option available for QWK");
    return;
  }
  if (c.packet_type == kPacketInternet || c.packet_type == kPacketSoup) {
    show_message("This option is not available in Internet");
    return;
  }
  if (host_made_by_other_door()) {
    const std::string text =
        std::string("Sorry, no file request option available for ") + kOtherDoorName + " packets";
    show_message(text.c_str());
    return;
  }
  if (!need_packet()) return;
  // The visit may not have opened the list yet (or still holds another host's).
  if (!host_area_list_current())
    open_host_area_list(host_info_path(c.host_id, c.packet_type).c_str());
  const InfHeader& header = host_area_list().header();
  const std::string system =
      trimmed_field(header.system_name, sizeof header.system_name).substr(0, kSystemNameShown);
  char message[200];
  if (header.max_file_requests == 0) {
    std::snprintf(message, sizeof message,
                  "The Freq limit in %s has been set to 0,;Ask your sysop %s first", system.c_str(),
                  trimmed_field(header.sysop_name, 40).c_str());
    show_message(message);
    return;
  }
  std::snprintf(message, sizeof message,
                "Please enter one file name per line, max freq for;%s is %d", system.c_str(),
                header.max_file_requests);
  show_message(message);

  const std::string request = request_file_path(header.packet_id, c.host_id);
  const std::string text = program_files().reply_work_dir + "/freq.txt";
  if (!request_file_to_text(request, text)) {
    show_message(("Can not write " + text).c_str());
    return;
  }
  edit_with_editor(text.c_str());
  if (!text_to_request_file(text, request))
    show_message(("The file request list could not be written to;" + request).c_str());
  file_delete(text.c_str());
  if (file_size(request.c_str()) == 0) file_delete(request.c_str());
}

}  // namespace kelpo
